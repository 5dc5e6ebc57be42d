/*
 * Decides from the raw argument list whether the program runs, prints its usage or version, or
 * stops on an option it does not know. read() walks the arguments once and steps over the
 * toolkit's own options and their values. The first help, version or unknown option ends the walk.
 * usage() and version() build the texts printed for those answers.
 */
#include "commandline.h"

#include <QFileInfo>

#include <array>

#ifndef PEMBY_VERSION
// Used when the build defines no version, so version() then gives "Pemby Planner 0".
#define PEMBY_VERSION "0"
#endif

namespace {

// The toolkit's own options, which it takes off the command line itself; those in the
// first list are followed by a value (or carry it after "=").
constexpr std::array toolkitWithValue{
    "platform", "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry", "qwindowtitle",
    "qwindowicon", "session",         "display",       "geometry", "title",          "name",
    "style",    "stylesheet",          "qmljsdebugger", "visual",  "cmap",           "im",
};
constexpr std::array toolkitFlags{"reverse", "testability", "widgetcount", "nograb", "dograb", "sync"};

// Compares `name` with each entry in turn. An empty name, left by a lone "-" or "--", matches none
// and so is refused.
template <std::size_t N>
bool listed(const std::array<const char*, N>& names, const QString& name)
{
    for (const char* each : names) {
        if (name == QLatin1String(each))
            return true;
    }
    return false;
}

} // namespace

CommandLine CommandLine::read(const QStringList& arguments)
{
    CommandLine line;
    // Index 0 is the program itself. Arguments are read in order, and the first help, version or
    // unknown option decides the answer; nothing after it is looked at.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == u"--help" || argument == u"-h") {
            line.ask = Ask::Help;
            return line;
        }
        if (argument == u"--version") {
            line.ask = Ask::Version;
            return line;
        }
        // A link the desktop hands over, and the demo.
        if (!argument.startsWith(u'-') || argument == u"-demo")
            continue;
        // The toolkit reads "-name" and "--name" alike.
        QString name = argument.mid(argument.startsWith(u"--") ? 2 : 1);
        // For "--style=fusion" the name becomes "style" and the value stays attached, so the next
        // argument is not taken. "--help=x" becomes "help", which is in neither list, so it is
        // refused.
        const qsizetype equals = name.indexOf(u'=');
        const bool valueGiven = equals >= 0;
        if (valueGiven)
            name.truncate(equals);
        if (listed(toolkitWithValue, name)) {
            // For "-platform offscreen" the value is the next argument and is skipped. When the
            // option comes last, i passes the end and the loop stops.
            if (!valueGiven)
                ++i;
            continue;
        }
        // A flag given a value, as "-sync=1", falls through and is refused.
        if (!valueGiven && listed(toolkitFlags, name))
            continue;
        // Keeps the argument as typed, dashes and value included, for the message.
        line.ask = Ask::Unknown;
        line.option = argument;
        return line;
    }
    return line;
}

QString CommandLine::usage(const QString& program)
{
    // An empty program name falls back to a fixed one. Otherwise only the last path component is
    // shown: "/usr/bin/planner" gives "planner".
    const QString name = program.isEmpty() ? QStringLiteral("VodarAzezaza") : QFileInfo(program).fileName();
    return QStringLiteral(
               "Usage: %1 [-demo] [vodarazezaza://add?...]\n"
               "A weekly planner kept as plain Markdown files, one per week.\n"
               "\n"
               "  -demo            start on demo data in a private temporary folder; today is 2026-11-10\n"
               "  vodarazezaza:... a link that adds things (handed to the planner already running)\n"
               "  --help           print this and exit\n"
               "  --version        print the version and exit\n"
               "\n"
               "Environment:\n"
               "  PLANNER_DIR          the planner folder, over everything else\n"
               "  PLANNER_TODAY        a fixed today, as 2026-03-02\n"
               "  PLANNER_MODE         \"month\" or \"notes\" to start there\n"
               "  PLANNER_OPEN         the exact title of a thing of this week, to open its detail\n"
               "  PLANNER_RENDER       draw the board off screen into this PNG file, then exit\n"
               "  PLANNER_NOTE         with PLANNER_RENDER: the title of a thing whose note is drawn\n"
               "  PLANNER_APPEARANCE   \"dark\" or \"light\"\n"
               "  PEMBY_FAMILY_DB      the scratch family store of demo and render runs\n"
               "  PEMBY_NOTES_DIR      the scratch thing notes of demo and render runs\n"
               "  PEMBY_NOTES_APP_DIR  the folder of the sibling notes app\n"
               "  PEMBY_CALENDAR_DIR   calendar folders to read events from, separated by ':'\n"
               "\n"
               "Without PLANNER_DIR the plan lives in the folder chosen in the settings, else in\n"
               "\"Pemby Planner\" in Documents. Closing the window leaves the planner running;\n"
               "quit it from the File menu (Ctrl+Q), or launch it again to bring the window back.\n")
        .arg(name);
}

QString CommandLine::version()
{
    return QStringLiteral("Pemby Planner ") + QLatin1String(PEMBY_VERSION);
}
