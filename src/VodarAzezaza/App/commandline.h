#pragma once
// What the command line asks before anything else starts: run, print the usage or the
// version, or refuse an option nobody knows. Read from the raw arguments, before the
// application object exists, so `--help` works without a display; the toolkit's own
// options (`-platform offscreen`, `-style fusion`, …) pass, since the toolkit takes them.
//
// API
//   const CommandLine line = CommandLine::read(arguments);   arguments[0] is the program
//   line.ask, line.option                                    what was asked; the unknown option
//   CommandLine::usage(program), CommandLine::version()      the texts printed

#include <QString>
#include <QStringList>

struct CommandLine {
    enum class Ask { Run, Help, Version, Unknown };

    Ask ask = Ask::Run;
    // The option that was not understood.
    QString option;

    static CommandLine read(const QStringList& arguments);
    static QString usage(const QString& program);
    // "Pemby Planner 0.1".
    static QString version();

    // The exit code of a run refused for its command line, as getopt tools have it.
    static constexpr int usageError = 2;
};
