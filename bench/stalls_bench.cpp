// What the window thread waits for around the family store, at 1, 10 and 30 years of
// plan: the longest stall of the window thread during a search, during the first edit
// after it and during that edit's publication; the first frame of a start with an empty
// store and with a store an older version filled with every thing of the plan, and the
// longest stall after that frame until the older rows are withdrawn; the same for a
// start over a store with 100,000 rows another app marked deleted more than a week ago,
// until they are purged; and the whole process's memory after a search (resident now and
// at its peak) beside the model's heap.
// Each run is a process of its own with the real window (offscreen unless said), started
// from here, so the figures are what a person meets.
//
//   stalls_bench [years…]
// With STALLS_KEEP set, the folders stay and their place is said (to profile a run).
#include "appearance.h"
#include "appmodel.h"
#include "benchmark.h"
#include "familystore.h"
#include "familystoresession.h"
#include "launch.h"
#include "mainview.h"
#include "pembyfont.h"
#include "plannerapp.h"
#include "plannercontent.h"
#include "plansearch.h"
#include "searchview.h"
#include "familypaths.h"
#include "sqlite.h"
#include "tenyears.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>

namespace {

// VmRSS and VmHWM of this process, in KiB.
std::pair<long, long> residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    long rss = -1;
    long hwm = -1;
    if (!status.open(QIODevice::ReadOnly))
        return {rss, hwm};
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            rss = line.mid(6).trimmed().split(' ').first().toLong();
        else if (line.startsWith("VmHWM:"))
            hwm = line.mid(6).trimmed().split(' ').first().toLong();
    }
    return {rss, hwm};
}

// The longest time the window thread went without turning its event loop, told by a
// timer that asks to run every millisecond.
class Heartbeat : public QObject {
public:
    Heartbeat()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    // The longest gap since the last call, in milliseconds, counting the one running now.
    double take()
    {
        const qint64 now = clock_.nsecsElapsed();
        const double ms = double(std::max(longest_, now - last_)) / 1e6;
        longest_ = 0;
        last_ = now;
        return ms;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// Counts the store's live rows of the planner, and the rows marked deleted more than a
// week ago, on a thread of its own, so the window thread is not asked to read them.
class LiveRows : public QThread {
public:
    explicit LiveRows(QString path) : path_(std::move(path)) {}
    std::atomic<qint64> count{-1};
    std::atomic<qint64> oldTombstones{-1};
    std::atomic<bool> stop{false};

protected:
    void run() override
    {
        SqliteConnection db = SqliteConnection::open(path_).connection;
        while (!stop) {
            SqliteStatement query(db, "SELECT count(*) FROM things WHERE source_app = 'planner' AND deleted = 0;");
            if (query.step() == SqliteStatement::Step::Row)
                count = query.int64(0);
            SqliteStatement old(db, "SELECT count(*) FROM things WHERE deleted = 1 AND updated_at < ?;");
            old.bindDouble(1, double(QDateTime::currentSecsSinceEpoch()) - FamilyStore::tombstoneAge);
            if (old.step() == SqliteStatement::Step::Row)
                oldTombstones = old.int64(0);
            QThread::msleep(200);
        }
    }

private:
    QString path_;
};

// The family store of a run with this environment.
QString storePathIn(const QProcessEnvironment& env)
{
    return env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Pemby/family.db");
}

// Waits (the event loop turning) until `done`, at most `ms`.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Prints "painted <ms to the first frame from the process's start>" once the window has
// painted, then follows the kind of run: "start" waits until the store holds no more
// live rows of the planner than the loaded plan publishes; "search" searches, edits and
// waits for the publication.
int appChild(int argc, char** argv, const QByteArray& kind)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    const Launch& launch = Launch::current();
    PembyFont::registerFont();
    auto* appearance = new Appearance(Appearance::Sources::fromDesktop(launch), &app);
    appearance->makeAppWide();
    QElapsedTimer opening;
    opening.start();
    (void)FamilyPaths::store();
    std::fprintf(stderr, "the store opened in %.1f ms\n", double(opening.nsecsElapsed()) / 1e6);
    std::unique_ptr<AppModel> made = launch.makeModel();
    AppModel& m = *made;
    PlannerApp::Options options;
    options.launch = launch;
    PlannerApp planner(std::move(made), std::move(options));
    const QString storePath = m.familyStore().path();

    bool painted = false;
    double firstFrame = 0;
    struct Painted : QObject {
        std::function<void()> said;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && said)
                std::exchange(said, nullptr)();
            return QObject::eventFilter(watched, event);
        }
    } filter;
    filter.said = [&] {
        painted = true;
        firstFrame = double(sinceStart.nsecsElapsed()) / 1e6;
    };
    planner.mainWindow().content()->installEventFilter(&filter);
    planner.showMainWindow();
    Heartbeat heartbeat;
    if (!waitFor([&] { return painted; }, 60'000))
        return 1;
    heartbeat.take();

    // What the loaded plan publishes, in rows.
    qsizetype loadedRows = 0;
    m.planner().forEachThing([&](const Place&, int, const Thing&) { ++loadedRows; });
    LiveRows live(storePath);
    live.start();
    const auto settled = [&] {
        return !m.publicationPending() && live.count >= 0 && live.count <= loadedRows + 2;
    };

    if (kind == "start") {
        const bool done = waitFor([&] { return settled() && live.oldTombstones == 0; }, 120'000);
        const double stall = heartbeat.take();
        live.stop = true;
        live.wait();
        std::printf("start %.2f %.2f %d\n", firstFrame, stall, done ? 1 : 0);
        return 0;
    }

    // Once the start's own sync is done, as a person would search a moment later.
    waitFor(settled, 120'000);
    waitFor([] { return false; }, 300);
    heartbeat.take();
    QElapsedTimer timer;
    timer.start();
    m.search().beginSearch();
    const double readMs = double(timer.nsecsElapsed()) / 1e6;
    // The hits the sheet shows; how many there are in all is counted apart.
    m.search().setSearchText(QStringLiteral("milk"));
    (void)m.search().hits(SearchView::maxHits);
    const double searchMs = double(timer.nsecsElapsed()) / 1e6;
    std::fprintf(stderr, "read for the search %.1f ms, then the hits %.1f ms\n", readMs, searchMs - readMs);
    QCoreApplication::processEvents();
    const double searchStall = heartbeat.take();
    const qsizetype hits = m.search().hits().size();
    const auto [rss, hwm] = residentKiB();
    m.search().setSearching(false);
    waitFor([] { return false; }, 100);

    heartbeat.take();
    m.add(QStringLiteral("call the dentist"), Place::onDay(m.today()));
    QCoreApplication::processEvents();
    const double editStall = heartbeat.take();
    const bool published = waitFor([&] { return !m.publicationPending(); }, 120'000) && waitFor(settled, 120'000);
    waitFor([] { return false; }, 100);
    const double publishStall = heartbeat.take();
    const auto [rssAfter, hwmAfter] = residentKiB();
    live.stop = true;
    live.wait();
    std::printf("search %.2f %.2f %lld %.2f %.2f %ld %ld %ld %d\n", searchMs, searchStall, qlonglong(hits), editStall,
                publishStall, rss, hwm, rssAfter, published ? 1 : 0);
    return 0;
}

QList<QByteArray> runChild(const QString& self, const QByteArray& kind, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(self, {QStringLiteral("--child"), QString::fromLatin1(kind)});
    process.waitForFinished(600'000);
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith(kind + ' '))
            return line.split(' ');
    }
    std::fprintf(stderr, "a %s run did not finish\n", kind.constData());
    return {};
}

// A home of its own for a run: settings, the family store and its base.
QProcessEnvironment homeIn(const QDir& dir, const QString& name, const QString& folder, Day today)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = dir.filePath(name);
    for (const char* sub : {"config", "data", "cache"})
        QDir().mkpath(home + u'/' + QLatin1String(sub));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")));
    // Nobody else's planner on the bus: this one runs alone.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    env.insert(QStringLiteral("PLANNER_DIR"), folder);
    env.insert(QStringLiteral("PLANNER_TODAY"), today.iso());
    return env;
}

// The store as an older planner left it after a search: every thing of the plan
// published, and the base of each kept beside the settings.
void fillAsAnOlderVersion(const Planner& plan, const QProcessEnvironment& env)
{
    QDir().mkpath(QFileInfo(storePathIn(env)).absolutePath());
    FamilyStore store(storePathIn(env), {}, std::chrono::seconds(10));
    const QString base = env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Pemby/family-base.db");
    FamilyStoreSession sync(store, QStringLiteral("planner"), base);
    (void)sync.publish(plan, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

// The store after years of another app's deletions: `count` of its rows marked deleted
// more than a week ago, waiting to be purged.
void fillWithOldTombstones(const QProcessEnvironment& env, int count)
{
    QDir().mkpath(QFileInfo(storePathIn(env)).absolutePath());
    { FamilyStore made(storePathIn(env)); }
    SqliteConnection todo = SqliteConnection::open(storePathIn(env)).connection;
    const double old = double(QDateTime::currentSecsSinceEpoch()) - FamilyStore::tombstoneAge - 3600;
    todo.exec("BEGIN;");
    SqliteStatement insert(todo, "INSERT INTO things (id, title, source_app, updated_at, deleted) "
                                 "VALUES (?, 'gone', 'todo', ?, 1);");
    for (int i = 0; i < count; ++i) {
        insert.bindText(1, QStringLiteral("todo-%1").arg(i));
        insert.bindDouble(2, old);
        insert.run();
        insert.reset();
    }
    todo.exec("COMMIT;");
}

} // namespace

int main(int argc, char** argv)
{
    headlessUnlessSet();
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return appChild(argc, argv, QByteArray(argv[2]));
    QCoreApplication app(argc, argv);
    QList<int> spans;
    for (int i = 1; i < argc; ++i)
        spans.append(std::max(1, QByteArray(argv[i]).toInt()));
    if (spans.isEmpty())
        spans = {1, 10, 30};
    const QString self = QCoreApplication::applicationFilePath();
    const Day today{2026, 3, 4};

    std::printf("%-6s %9s %9s %9s %9s %9s | %11s %11s %11s | %11s %11s | %9s %9s %9s\n", "years", "search", "stall",
                "edit", "publish", "hits", "frame empty", "frame older", "then stall", "frame tombs", "then stall",
                "RSS MiB", "peak MiB", "RSS end");
    for (const int years : spans) {
        QTemporaryDir dir;
        if (qEnvironmentVariableIsSet("STALLS_KEEP")) {
            dir.setAutoRemove(false);
            std::fprintf(stderr, "%d years in %s\n", years, qPrintable(dir.path()));
        }
        const Shape shape = Shape::around(today, years);
        const QString folder = dir.filePath(QStringLiteral("plan"));
        qsizetype things = 0;
        if (!writeTenYearsOrSay(folder, shape, things))
            return 1;
        const QProcessEnvironment empty = homeIn(QDir(dir.path()), QStringLiteral("empty"), folder, today);
        const QProcessEnvironment older = homeIn(QDir(dir.path()), QStringLiteral("older"), folder, today);
        const QProcessEnvironment searching = homeIn(QDir(dir.path()), QStringLiteral("search"), folder, today);
        const QProcessEnvironment purging = homeIn(QDir(dir.path()), QStringLiteral("tombstones"), folder, today);
        qsizetype made = 0;
        fillAsAnOlderVersion(tenYears(shape, made), older);
        fillWithOldTombstones(purging, 100'000);

        const QList<QByteArray> fresh = runChild(self, "start", empty);
        const QList<QByteArray> filled = runChild(self, "start", older);
        const QList<QByteArray> search = runChild(self, "search", searching);
        const QList<QByteArray> purged = runChild(self, "start", purging);
        if (fresh.size() < 4 || filled.size() < 4 || search.size() < 10 || purged.size() < 4)
            return 1;
        std::printf("%-6d %7.1fms %7.1fms %7.1fms %7.1fms %9s | %9.1fms %9.1fms %9.1fms | %9.1fms %9.1fms | %9.1f %9.1f "
                    "%9.1f%s\n",
                    years, search[1].toDouble(), search[2].toDouble(), search[4].toDouble(), search[5].toDouble(),
                    search[3].constData(), fresh[1].toDouble(), filled[1].toDouble(), filled[2].toDouble(),
                    purged[1].toDouble(), purged[2].toDouble(), search[6].toDouble() / 1024.0,
                    search[7].toDouble() / 1024.0, search[8].toDouble() / 1024.0,
                    filled[3] == "1" && search[9] == "1" && purged[3] == "1" ? "" : "  (the store did not settle)");
        std::fflush(stdout);
    }
    std::printf("\nsearch: the search's own time; stall: the window thread's longest wait around it; edit and\n"
                "publish: the longest wait during the first edit after it and during its publication; frame: the\n"
                "first frame of a start with an empty store and with one an older version filled with every thing,\n"
                "and the longest wait after that frame until its rows of weeks not loaded were withdrawn; tombs: the\n"
                "same with 100,000 rows marked deleted over a week ago, until they are purged; RSS after\n"
                "the search (resident, then the peak so far) and after the publication.\n");
    return 0;
}
