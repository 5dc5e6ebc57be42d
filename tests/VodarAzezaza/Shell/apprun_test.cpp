// The program itself, run as the desktop runs it: render runs that write their picture
// and nothing else, a failing render that says so, and a second launch that hands its
// link to the planner already running on the session bus.
#include "privatebus.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Holds what one run of the program left behind. exitCode stays -1 when the run timed out or did
// not end normally, so a timeout or a crash never reads as a clean exit.
struct Ran {
    int exitCode = -1;
    QString errors;
    QString output;
};

// Each test gets its own temporary folder. Every path the helpers build, and every place the
// program is sent to, resolves inside it.
class AppRun : public ::testing::Test {
protected:
    // Every path and environment below depends on the temporary folder, so a folder that could not
    // be made stops the test before any process starts.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name) const { return dir.filePath(name); }

    // The user's places (settings, caches, the family store) all inside the test's
    // folder, headless, on the given bus or on none.
    QProcessEnvironment environment(const QString& bus = QString()) const
    {
        // Starting from the system environment keeps whatever the program needs to find its
        // libraries; only the user's places, the platform and the bus are overridden.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", path("home"));
        env.insert("XDG_CONFIG_HOME", path("home/config"));
        env.insert("XDG_DATA_HOME", path("home/data"));
        env.insert("XDG_CACHE_HOME", path("home/cache"));
        env.insert("TMPDIR", path("tmp"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The bus address is always overwritten, so a run without a private bus can never reach
        // the session bus the test itself runs under.
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.isEmpty() ? QStringLiteral("unix:path=/nonexistent") : bus);
        // Planner variables inherited from the shell that runs the suite are dropped, so each test
        // sets exactly the ones it means.
        for (const char* name : {"PLANNER_DIR", "PLANNER_TODAY", "PLANNER_MODE", "PLANNER_OPEN", "PLANNER_RENDER",
                                 "PLANNER_NOTE", "PLANNER_APPEARANCE", "PEMBY_FAMILY_DB", "PEMBY_NOTES_DIR",
                                 "PEMBY_NOTES_APP_DIR"})
            env.remove(name);
        return env;
    }

    // Starts the program and waits up to a minute. On a timeout it kills the process, waits for it
    // and returns the untouched Ran, whose exitCode is -1 and whose streams are empty.
    Ran run(const QProcessEnvironment& env, const QStringList& arguments = {}) const
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(PEMBY_APP, arguments);
        Ran ran;
        if (!process.waitForFinished(60'000)) {
            process.kill();
            process.waitForFinished();
            return ran;
        }
        ran.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // The streams are read only after the process ended; QProcess buffered them meanwhile, so
        // nothing written before the end is lost.
        ran.errors = QString::fromUtf8(process.readAllStandardError());
        ran.output = QString::fromUtf8(process.readAllStandardOutput());
        return ran;
    }

    // Every file under a folder with a digest of its bytes.
    static QMap<QString, QByteArray> snapshot(const QString& folder)
    {
        // Keys are paths relative to the folder, so two snapshots of the same folder compare equal
        // only when no entry was added, removed or rewritten.
        QMap<QString, QByteArray> files;
        // Hidden entries are included, so a lock or temporary file left beside the plan also shows
        // up as a difference.
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile f(file);
            QByteArray digest = "folder";
            // Folders, and files that cannot be opened, keep the marker "folder" in place of a
            // digest.
            if (it.fileInfo().isFile() && f.open(QIODevice::ReadOnly))
                digest = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
            files.insert(QDir(folder).relativeFilePath(file), digest);
        }
        return files;
    }

    // An ASSERT inside this void helper returns only from the helper, so a test that calls it goes
    // on even when the week file could not be written.
    void putPlan() const
    {
        QDir().mkpath(path("plan"));
        QFile week(path("plan/2026-W10.md"));
        ASSERT_TRUE(week.open(QIODevice::WriteOnly));
        // Monday's open thing would roll over to today in a run that writes.
        week.write("# 2026 week 10\n\n## mon 2026-03-02\n- [ ] left over\n\n## wed 2026-03-04\n- [ ] call the dentist\n");
    }

    // Removed with everything in it when the fixture is destroyed, which also clears the home and
    // tmp folders the runs made.
    QTemporaryDir dir;
};

// A demo render needs no plan folder; the picture must come out at the window size the other
// renders use.
TEST_F(AppRun, ADemoRenderWritesTheDemoWeekAndExitsCleanly)
{
    QProcessEnvironment env = environment();
    env.insert("PLANNER_RENDER", path("demo.png"));
    const Ran ran = run(env, {"-demo"});
    EXPECT_EQ(ran.exitCode, 0) << ran.errors.toStdString();
    EXPECT_EQ(QImage(path("demo.png")).size(), QSize(1100, 640));
}

TEST_F(AppRun, TheCommandLineAnswersHelpAndVersionAndRefusesWhatItDoesNotKnow)
{
    // The strings in output and errors are substrings that each stream must contain, not the whole
    // stream.
    struct Case {
        QStringList arguments;
        int exitCode;
        QStringList output;  // what standard output holds
        QStringList errors;  // what standard error holds
    };
    const Case cases[] = {
        {{"--help"}, 0, {"Usage:", "-demo", "PLANNER_DIR", "PLANNER_RENDER", "PEMBY_NOTES_APP_DIR", "Ctrl+Q"}, {}},
        {{"-h"}, 0, {"Usage:"}, {}},
        {{"--version"}, 0, {"Pemby Planner " PEMBY_PROJECT_VERSION}, {}},
        // Asked before anything starts: the demo beside it does not run.
        {{"-demo", "--help"}, 0, {"Usage:"}, {}},
        {{"--frobnicate"}, 2, {}, {"unknown option --frobnicate", "--help"}},
        {{"-demo", "-x"}, 2, {}, {"unknown option -x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        // No display at all: neither answer needs one.
        QProcessEnvironment env = environment();
        // With no platform and no display variables there is nowhere to show a window, so each
        // case is answered without the program opening one.
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        const Ran ran = run(env, c.arguments);
        EXPECT_EQ(ran.exitCode, c.exitCode) << ran.errors.toStdString();
        for (const QString& text : c.output)
            EXPECT_TRUE(ran.output.contains(text)) << text.toStdString() << " not in " << ran.output.toStdString();
        for (const QString& text : c.errors)
            EXPECT_TRUE(ran.errors.contains(text)) << text.toStdString() << " not in " << ran.errors.toStdString();
        // Where no output is expected, standard output must be wholly empty, not just free of some
        // text.
        if (c.output.isEmpty()) {
            EXPECT_EQ(ran.output, QString());
        }
    }
    // All six cases share one home folder, so this checks that none of them created it.
    EXPECT_FALSE(QDir(path("home")).exists()) << "a run that only answered wrote into the user's places";
}

TEST_F(AppRun, RenderRunsLeaveThePlannerFolderByteForByte)
{
    putPlan();
    const auto before = snapshot(path("plan"));
    struct Case {
        const char* mode;
        const char* note;
        QSize size;
    };
    const Case cases[] = {
        {"week", nullptr, {1100, 640}},
        {"month", nullptr, {1100, 640}},
        {"notes", nullptr, {1100, 640}},
        {"week", "call the dentist", {640, 520}},
    };
    for (const Case& c : cases) {
        // Makes one picture name per case, for example "month.png" for the second case and
        // "week-note.png" for the last.
        const QString name = QString::fromLatin1(c.mode) + (c.note ? "-note" : "") + ".png";
        SCOPED_TRACE(name.toStdString());
        QProcessEnvironment env = environment();
        env.insert("PLANNER_DIR", path("plan"));
        // Today is pinned to the later day in the plan, so the earlier open item is one that a run
        // that writes would roll over.
        env.insert("PLANNER_TODAY", "2026-03-04");
        env.insert("PLANNER_MODE", c.mode);
        if (c.note)
            env.insert("PLANNER_NOTE", c.note);
        env.insert("PLANNER_RENDER", path(name));
        const Ran ran = run(env);
        EXPECT_EQ(ran.exitCode, 0) << ran.errors.toStdString();
        // A picture that was never written loads as a null image, whose size fails the comparison.
        EXPECT_EQ(QImage(path(name)).size(), c.size);
        // Compared after every case, so the case that first writes into the plan is the one that
        // fails.
        EXPECT_EQ(snapshot(path("plan")), before);
    }
}

TEST_F(AppRun, ARenderThatCannotBeMadeExitsNonZeroAndSaysWhy)
{
    putPlan();
    struct Case {
        const char* name;
        const char* variable;
        const char* value;
        QString out;
        const char* says;
    };
    // In the first case the folder "nowhere" is never made; in the second the picture's path is
    // the plan folder itself.
    const Case cases[] = {
        {"unwritable place", "PLANNER_MODE", "week", path("nowhere/week.png"), "couldn't write"},
        {"a folder in the picture's place", "PLANNER_NOTE", "call the dentist", path("plan"), "couldn't write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = environment();
        env.insert("PLANNER_DIR", path("plan"));
        env.insert("PLANNER_TODAY", "2026-03-04");
        env.insert(c.variable, c.value);
        env.insert("PLANNER_RENDER", c.out);
        const Ran ran = run(env);
        EXPECT_NE(ran.exitCode, 0);
        EXPECT_TRUE(ran.errors.contains(QString::fromUtf8(c.says))) << ran.errors.toStdString();
        // isFile rather than exists: in the second case the path exists as a folder, so only a
        // file there would mean a picture was written.
        EXPECT_FALSE(QFileInfo(c.out).isFile());
    }
}

TEST_F(AppRun, ASecondLaunchHandsItsLinkToThePlannerThatRunsAndARenderBesideItStillDraws)
{
    // Both launches and the render get this bus's address, so they find each other without the
    // session bus the test runs under.
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    putPlan();
    QProcessEnvironment env = environment(bus.address());
    env.insert("PLANNER_DIR", path("plan"));
    env.insert("PLANNER_TODAY", "2026-03-04");

    // The first launch has no PLANNER_RENDER, so it stays up as the running planner until the test
    // ends it.
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(PEMBY_APP, {});
    ASSERT_TRUE(first.waitForStarted());
    QDBusConnection watcher = bus.connect("watcher");
    // Asks the bus whether the planner's name is taken; polled up to 300 times at 20 ms, about 6
    // s, before the test gives up.
    const auto holdsName = [&] { return watcher.interface()->isServiceRegistered("app.pemby.Planner").value(); };
    for (int i = 0; i < 300 && !holdsName(); ++i)
        QTest::qWait(20);
    ASSERT_TRUE(holdsName());

    // The second launch gets only a link. Exit code 0 means it handed the link over and ended.
    const Ran second = run(env, {"vodarazezaza://add?title=buy%20milk&day=2026-03-04"});
    EXPECT_EQ(second.exitCode, 0) << second.errors.toStdString();
    const auto weekHolds = [&](const char* text) {
        QFile week(path("plan/2026-W10.md"));
        return week.open(QIODevice::ReadOnly) && week.readAll().contains(text);
    };
    // The first process writes the new item on its own time, so the week file is polled for up to
    // about 6 s.
    for (int i = 0; i < 300 && !weekHolds("buy milk"); ++i)
        QTest::qWait(20);
    EXPECT_TRUE(weekHolds("buy milk"));

    QProcessEnvironment render = env;
    render.insert("PLANNER_RENDER", path("beside.png"));
    // A render started beside the running planner draws its own picture rather than handing over,
    // and the first process must still be running afterwards.
    const Ran beside = run(render);
    EXPECT_EQ(beside.exitCode, 0) << beside.errors.toStdString();
    EXPECT_EQ(QImage(path("beside.png")).size(), QSize(1100, 640));
    EXPECT_EQ(first.state(), QProcess::Running);

    // Terminate first; kill only if it has not ended within 5 s, so no planner outlives the test.
    first.terminate();
    if (!first.waitForFinished(5000)) {
        first.kill();
        first.waitForFinished();
    }
}

// The folders a run makes for itself in the temporary folder, by name.
QStringList runFolders(const QString& tmp)
{
    // Matches by name prefix. Hidden and system entries are included, so sockets and dot folders
    // of a run count too.
    return QDir(tmp).entryList({QStringLiteral("pemby-planner-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

TEST_F(AppRun, EveryRunRemovesItsPrivateFoldersWhenItEndsSignalsIncluded)
{
    struct Case {
        const char* name;
        std::optional<int> signal;  // else a render, which ends by itself
        bool demo;
        bool render = false;  // with a signal: sent while the render settles
        bool starting = false;  // with a signal: sent while the planner is still being built
    };
    const Case cases[] = {
        {"a demo render", std::nullopt, true},
        {"a render of the plan", std::nullopt, false},
        {"a demo ended by SIGTERM", SIGTERM, true},
        {"a demo ended by SIGINT", SIGINT, true},
        {"a demo ended by SIGHUP", SIGHUP, true},
        {"a demo render ended by SIGTERM", SIGTERM, true, true},
        {"a demo ended by SIGTERM as it starts", SIGTERM, true, false, true},
    };
    // One plan serves every case; only the plan render reads it, the demo cases bring their own
    // week.
    putPlan();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = environment();
        // TMPDIR points here and environment() does not create it, so it is made before each run.
        QDir().mkpath(path("tmp"));
        if (!c.demo) {
            env.insert("PLANNER_DIR", path("plan"));
            env.insert("PLANNER_TODAY", "2026-03-04");
        }
        const QStringList arguments = c.demo ? QStringList{"-demo"} : QStringList{};
        // With no signal the run is a render that ends by itself; afterwards no run folder may
        // remain in tmp.
        if (!c.signal) {
            env.insert("PLANNER_RENDER", path("run.png"));
            const Ran ran = run(env, arguments);
            EXPECT_EQ(ran.exitCode, 0) << ran.errors.toStdString();
            EXPECT_EQ(runFolders(path("tmp")), QStringList());
            continue;
        }
        if (c.render)
            env.insert("PLANNER_RENDER", path("run.png"));
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(PEMBY_APP, arguments);
        ASSERT_TRUE(app.waitForStarted());
        // Up once its demo folder holds the plan and its scratch folder the family store.
        const QString pid = QString::number(app.processId());
        // For a render or a signal sent while starting, the demo folder is enough; the other cases
        // also wait for the family store in the scratch folder.
        const auto up = [&] {
            return QFileInfo::exists(path("tmp/pemby-planner-demo-" + pid + "/repeats.md"))
                && (c.render || c.starting
                    || QFileInfo::exists(path("tmp/pemby-planner-scratch-" + pid + "/family.db")));
        };
        // Polls up to 600 times at 20 ms, about 12 s, and stops early if the app has already
        // ended.
        for (int i = 0; i < 600 && !up() && app.state() == QProcess::Running; ++i)
            QTest::qWait(20);
        if (c.render) {
            // The render settles for most of a second; the signal comes in the middle
            // of it (or, on a machine that lags, just after it drew and ended).
            ::kill(pid_t(app.processId()), *c.signal);
            ASSERT_TRUE(app.waitForFinished(30'000));
            EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << "not the signal's default end";
            // Either the app ended because of the signal, with 128 plus its number (143 for
            // SIGTERM), or the render had already finished with 0.
            EXPECT_TRUE(app.exitCode() == 128 + *c.signal || app.exitCode() == 0) << app.exitCode();
            EXPECT_EQ(runFolders(path("tmp")), QStringList());
            continue;
        }
        // The folder listing is printed on failure, to show how far the run got.
        ASSERT_TRUE(up()) << runFolders(path("tmp")).join(", ").toStdString();
        // The starting case sends the signal at once; the others wait 300 ms more so the planner
        // is fully built.
        if (!c.starting)
            QTest::qWait(300);
        ASSERT_EQ(::kill(pid_t(app.processId()), *c.signal), 0);
        ASSERT_TRUE(app.waitForFinished(30'000));
        // A normal exit means the app caught the signal and quit on its own; a crash or the
        // signal's default end would be CrashExit.
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << "the signal quits as Quit does";
        EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
        EXPECT_EQ(runFolders(path("tmp")), QStringList());
    }
}

} // namespace
