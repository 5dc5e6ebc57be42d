// How the planner folder behaves after years of heavy use: 1, 10 and 30 years of the
// benchmark folder (52 week files, 12 month files and about 5,000 things a year, with
// steps, notes, marks and tags). The app saves after every change, so a save after one
// edit must cost about one file's write at any size; search must cost about a scan of
// the fields it looks at. Each figure is printed beside its floor, the least the same
// work can take on this machine, measured in the same run (in turns, which goes first
// alternating, the medians), and the ratio. A load is set beside reading the same files
// on as many threads as it uses, in wall time and in CPU time. Reading one file, through
// the application model over a plan loaded at that size, must cost about decoding it.
// Run on demand: build/<dir>/bench/plannerstore_bench [years…]
#include "appmodel.h"
#include "plansearch.h"
#include "benchmark.h"
#include "benchmodel.h"
#include "markdown.h"
#include "planread.h"
#include "plannerstore.h"
#include "tenyears.h"
#include "textfile.h"
#include "textutil.h"

#include <QGuiApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

namespace {

// Says what went wrong where the run's output shows it, and ends the run.
[[noreturn]] void fail(const char* what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "plannerstore_bench: %s\n", what);
    std::exit(134);
}

void age(const QString& folder, const QDateTime& when)
{
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile f(folder + u'/' + name);
        if (f.open(QIODevice::ReadWrite))
            f.setFileTime(when, QFileDevice::FileModificationTime);
    }
}

int writtenSince(const QString& folder, const QDateTime& when)
{
    int n = 0;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files))
        n += info.lastModified() > when;
    return n;
}

double median(QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// One line per figure, beside its floor where it has one.
void row(const char* name, int years, double ms, std::optional<double> floor = std::nullopt, const QString& note = {})
{
    const QByteArray operation = QStringLiteral("%1 %2 y").arg(QString::fromUtf8(name), -30).arg(years, 3).toUtf8();
    if (floor)
        printBesideFloor(operation.constData(), ms, *floor, note.toUtf8().constData());
    else
        std::printf("%-44s %10.3f ms   %s\n", operation.constData(), ms, note.toUtf8().constData());
}

// Reads and decodes one file as the store would, without keeping anything.
qsizetype decodeFile(const QString& folder, const QString& name)
{
    const pemby::TextFile file = pemby::readTextFile(folder + u'/' + name);
    if (name == Markdown::listsFileName())
        return Markdown::decodeLists(file.text).size();
    if (name == Markdown::repeatsFileName())
        return Markdown::decodeRepeats(file.text).size();
    return file.text.size();
}

qsizetype decodeWeekFile(const QString& folder, Day monday)
{
    const pemby::TextFile file = pemby::readTextFile(folder + u'/' + Markdown::weekFileName(monday));
    return Markdown::decodeWeek(file.text, monday).days.size();
}

qsizetype decodeMonthFile(const QString& folder, MonthKey month)
{
    const pemby::TextFile file = pemby::readTextFile(folder + u'/' + Markdown::monthFileName(month));
    return Markdown::decodeMonth(file.text).size();
}

// Every file of the plan read and decoded into things, keeping nothing.
qsizetype decodeEverything(const QString& folder, const Shape& shape)
{
    qsizetype n = decodeFile(folder, Markdown::listsFileName()) + decodeFile(folder, Markdown::repeatsFileName());
    for (int w = 0; w < shape.weeks; ++w)
        n += decodeWeekFile(folder, shape.firstMonday.adding(7 * w));
    for (int m = 0; m < shape.months; ++m)
        n += decodeMonthFile(folder, shape.firstMonth.adding(m));
    return n;
}

// The operation and its floor, taken in turns so that both see the same machine, which
// goes first alternating; `prepare` runs untimed before each operation.
std::pair<double, double> paired(int rounds, const std::function<void()>& operation, const std::function<void()>& floor,
                                 const std::function<void()>& prepare = {})
{
    QList<double> op, fl;
    for (int i = 0; i < rounds; ++i) {
        if (i % 2)
            fl.append(msOf(floor));
        if (prepare)
            prepare();
        op.append(msOf(operation));
        if (i % 2 == 0)
            fl.append(msOf(floor));
    }
    return {median(op), median(fl)};
}

// How many things of the plan have a title, note or step title that `isIn` finds the
// query in: what every search looks at, collecting nothing.
template <typename Contains>
qsizetype countMatching(const Planner& plan, Contains isIn)
{
    qsizetype n = 0;
    const auto scan = [&](const QList<Thing>& things) {
        for (const Thing& t : things) {
            bool hit = isIn(t.title) || isIn(t.note);
            for (const Step& s : t.steps)
                hit = hit || isIn(s.title);
            n += hit;
        }
    };
    for (const auto& things : plan.days)
        scan(things);
    for (const auto& things : plan.months)
        scan(things);
    for (const auto& list : plan.lists)
        scan(list.things);
    return n;
}

// The query made ready once as the search makes it: the floor of any search.
qsizetype scanFields(const Planner& plan, const QString& query)
{
    const pemby::CaselessNeedle needle(query);
    return countMatching(plan, [&](const QString& text) { return needle.isIn(text); });
}

// The same fields looked through by Qt's own case-insensitive search, which folds
// case only (no accents, no canonical forms): what a plain scan of them costs.
qsizetype plainScan(const Planner& plan, const QString& query)
{
    return countMatching(plan, [&](const QString& text) { return text.contains(query, Qt::CaseInsensitive); });
}

// Reading one file through the application model. A month step while browsing back
// through the years: the steps taken once most of the plan is loaded, each beside
// decoding exactly the files that step read (the month's and those of its weeks not
// loaded before, as the store's record of what it loaded says). Then, everything
// loaded by a search, one week file changed outside and seen at the next heartbeat,
// beside decoding that file.
void readOneFileAt(const Shape& shape, int years, Day today)
{
    QTemporaryDir dir;
    BenchModel bench(dir, QStringLiteral("model"), today);
    const QString folder = bench.folder();
    qsizetype made = 0;
    if (!writeTenYearsOrSay(bench.folder(), shape, made))
        std::exit(1);
    {
        const std::unique_ptr<AppModel> model = bench.makeModel();
        AppModel& m = *model;
        m.setMode(Mode::Month);
        const int measured = std::min(12, shape.months - 6);
        QList<double> steps, floors, monthFloors;
        qsizetype filesRead = 0;
        for (int i = 1; i < shape.months - 6; ++i) {
            const MonthKey into = today.monthKey().adding(-i);
            const bool timed = i >= shape.months - 6 - measured;
            const QSet<Day> weeksBefore = m.store().loadedWeeks();
            const bool monthBefore = m.store().loadedMonths().contains(into);
            const double step = msOf([&] { m.go(-1); });
            if (!timed)
                continue;
            // What the step had to read, found after it and decoded in the same round:
            // the floor always goes second here, which favours it.
            QList<Day> read;
            for (const Day monday : m.store().loadedWeeks()) {
                if (!weeksBefore.contains(monday))
                    read.append(monday);
            }
            const double floor = msOf([&] {
                for (const Day monday : std::as_const(read))
                    (void)decodeWeekFile(folder, monday);
                if (!monthBefore)
                    (void)decodeMonthFile(folder, into);
            });
            steps.append(step);
            floors.append(floor);
            monthFloors.append(msOf([&] { (void)decodeMonthFile(folder, into); }));
            filesRead += read.size() + (monthBefore ? 0 : 1);
        }
        row("month step, plan loaded", years, median(steps), median(floors),
            QStringLiteral("the last %1 steps browsing back through every month, %2 files each on average; floor: "
                           "decoding the files the step read (the month's file alone: %3 ms)")
                .arg(measured)
                .arg(double(filesRead) / measured, 0, 'f', 1)
                .arg(median(monthFloors), 0, 'f', 3));
    }
    {
        // A real plan's files were written long before; the store trusts a file's look
        // only once its last write is a few seconds old.
        QThread::sleep(4);
        const std::unique_ptr<AppModel> model = bench.makeModel();
        AppModel& m = *model;
        m.search().beginSearch();
        m.search().setSearching(false);
        const Day monday = today.monday().adding(-7 * 20);
        const QString path = folder + u'/' + Markdown::weekFileName(monday);
        const QString original = pemby::readTextFile(path).text;
        QDateTime stamp = QDateTime::currentDateTimeUtc().addSecs(-3600);
        QList<double> reads, floors;
        for (int i = 0; i < 15; ++i) {
            const QString text = original + QStringLiteral("\n- [ ] changed outside %1\n").arg(i);
            {
                QFile f(path);
                if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
                    fail("can't write the file changed outside");
                stamp = stamp.addSecs(7);
                f.setFileTime(stamp, QFileDevice::FileModificationTime);
            }
            // Which goes first alternates: the first pays for reading the file from the
            // page cache into a cold buffer.
            if (i % 2)
                floors.append(msOf([&] { (void)decodeWeekFile(folder, monday); }));
            reads.append(msOf([&] { m.refresh(QDateTime::currentDateTime()); }));
            if (i % 2 == 0)
                floors.append(msOf([&] { (void)decodeWeekFile(folder, monday); }));
        }
        row("one file changed outside", years, median(reads), median(floors),
            QStringLiteral("everything loaded by a search; floor: decoding that file"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(original.toUtf8());
    }
}

// A first search's load in a process of its own, as the app's first search is: start-up's
// read of the lists and repeats files, then the load and its floor, which of them first
// as the parent says. Prints the load and its floor.
int firstLoadHere(const QString& folder, const Shape& shape, bool floorFirst)
{
    const QStringList paths = planFiles(folder, shape, false);
    PlannerStore store(folder);
    Planner plan;
    store.loadBase(plan);
    double floor = 0;
    const auto takeFloor = [&] {
        ThreadedRead threaded(loadThreads());
        floor = msOf([&] { (void)threaded.run(paths); });
    };
    if (floorFirst)
        takeFloor();
    const double load = msOf([&] { store.loadEverything(plan); });
    if (!floorFirst)
        takeFloor();
    std::printf("%f %f\n", load, floor);
    return 0;
}

// Each round a process of its own, which loads the folder once; every other round its
// floor goes first.
void measureFirstLoad(const QString& folder, int years)
{
    QList<double> loads, floors;
    for (int i = 0; i < 8; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-load"), folder,
                                                              QString::number(years), QString::number(i % 2)});
        if (!child.waitForFinished(120'000) || child.exitCode() != 0)
            continue;
        const QStringList figures = QString::fromLocal8Bit(child.readAllStandardOutput()).split(u' ');
        if (figures.size() != 2)
            continue;
        loads.append(figures[0].toDouble());
        floors.append(figures[1].trimmed().toDouble());
    }
    if (loads.isEmpty())
        return;
    row("first search, new process", years, median(loads), median(floors),
        QStringLiteral("floor: the same files read and decoded as text on %1 threads in that process, with a pool "
                       "of its own made there; the ratio is the load in a process whose heaps and threads are "
                       "new, against the least reading those files takes there")
            .arg(loadThreads()));
}

// Returns the number of files one edit wrote.
int measureYears(int years)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Pemby Planner"));
    const Day today = Day::today();
    const Shape shape = Shape::around(today, years);
    qsizetype made = 0;
    if (!writeTenYearsOrSay(folder, shape, made))
        std::exit(1);

    // A load's plan lives on in the app: taking it apart is no part of loading. It is
    // taken apart between the timings, and the heap it leaves tidied, so that neither
    // this figure nor the next one pays for freeing what the last round made.
    // Nine rounds at every size: on a shared machine one round in a few takes half as
    // long again, and the median of five moved with it.
    const int loadRounds = 9;
    const QStringList everyFile = planFiles(folder, shape);
    const QStringList searchFiles = planFiles(folder, shape, false);
    ThreadedRead threaded(loadThreads());
    QList<WallAndCpu> readAll, loadAll, readRest, searchLoad;
    Rounds decodeAll, readOne, fresh;
    qint64 held = 0;
    Resident afterLoad;
    const auto loadEverything = [&] {
        PlannerStore store(folder);
        Planner plan;
        const qint64 before = heapInUse();
        loadAll.append(wallAndCpuOf([&] { store.loadEverything(plan); }));
        held = heapInUse() - before;
        afterLoad = residentMemory();
    };
    const auto searchLoadOnce = [&] {
        PlannerStore store(folder);
        Planner plan;
        store.loadBase(plan);
        searchLoad.append(wallAndCpuOf([&] { store.loadEverything(plan); }));
    };
    for (int i = 0; i < loadRounds; ++i) {
        // Which goes first alternates: the one after meets the page cache and the
        // heap the first left.
        const bool floorFirst = i % 2 == 0;
        if (floorFirst)
            readAll.append(wallAndCpuOf([&] { (void)threaded.run(everyFile); }));
        loadEverything();
        malloc_trim(0);
        if (!floorFirst)
            readAll.append(wallAndCpuOf([&] { (void)threaded.run(everyFile); }));
        // A search loads what start-up did not: every file but the lists and repeats.
        if (floorFirst)
            readRest.append(wallAndCpuOf([&] { (void)threaded.run(searchFiles); }));
        searchLoadOnce();
        malloc_trim(0);
        if (!floorFirst)
            readRest.append(wallAndCpuOf([&] { (void)threaded.run(searchFiles); }));
        fresh.ms.append(msToTouchFresh(held, loadThreads()));
        malloc_trim(0);
        if (floorFirst)
            readOne.ms.append(msOf([&] { (void)readEverything(everyFile); }));
        decodeAll.ms.append(msOf([&] { (void)decodeEverything(folder, shape); }));
        malloc_trim(0);
        if (!floorFirst)
            readOne.ms.append(msOf([&] { (void)readEverything(everyFile); }));
    }
    const auto wall = [](const QList<WallAndCpu>& runs) {
        QList<double> ms;
        for (const WallAndCpu& r : runs)
            ms.append(r.wallMs);
        return median(ms);
    };
    const auto cpu = [](const QList<WallAndCpu>& runs) {
        QList<double> ms;
        for (const WallAndCpu& r : runs)
            ms.append(r.cpuMs);
        return median(ms);
    };
    const int threads = loadThreads();
    row("first search's load", years, wall(searchLoad), wall(readRest),
        QStringLiteral("%1 things, %2 weeks; every file but the lists and repeats, which start-up read; floor: those "
                       "files read and decoded as text on %3 threads")
            .arg(made)
            .arg(shape.weeks)
            .arg(threads));
    row("first search's load, CPU", years, cpu(searchLoad), cpu(readRest),
        QStringLiteral("CPU time over every thread; floor: the same threaded read's CPU time"));
    row("load everything", years, wall(loadAll), wall(readAll),
        QStringLiteral("a store that read nothing yet, the lists and repeats files too; floor: every file read and "
                       "decoded as text on %1 threads")
            .arg(threads));
    row("load everything, CPU", years, cpu(loadAll), cpu(readAll),
        QStringLiteral("CPU time over every thread; floor: the same threaded read's CPU time"));
    // Most of a load's own cost is the memory the plan it makes holds, on pages the
    // process never had: how long this machine takes for those alone.
    row("fresh pages of the plan", years, fresh.median(), std::nullopt,
        QStringLiteral("the plan's heap %1 MiB (%2 after the load), one write to each new page on %3 threads")
            .arg(double(held) / (1024.0 * 1024.0), 0, 'f', 1)
            .arg(QStringLiteral("process RSS %1 MiB, peak %2 MiB")
                     .arg(afterLoad.nowMiB, 0, 'f', 1)
                     .arg(afterLoad.peakMiB, 0, 'f', 1))
            .arg(threads));
    row("decode every file", years, decodeAll.median(), readOne.median(),
        QStringLiteral("the Markdown decoders alone on one thread, reading included; floor: the same files read and "
                       "decoded as text on one thread; the ratio is what making things of the text costs beside "
                       "reading it"));
    measureFirstLoad(folder, years);

    readOneFileAt(shape, years, today);

    PlannerStore store(folder);
    Planner plan;
    store.loadBase(plan);
    store.loadEverything(plan);
    if (!store.save(plan))
        fail("the first save failed");
    const Day edited = today.adding(-2);
    const QUuid id = plan.days.value(edited).first().id;
    const QString name = Markdown::weekFileName(edited.monday());
    const QString path = folder + u'/' + name;

    // Which files one edit writes: every file is moved into the past first.
    const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-400);
    age(folder, past);
    plan.toggle(id);
    if (!store.save(plan))
        fail("the save of one edit failed");
    const int written = writtenSince(folder, past);

    // The floor: the same bytes written once, atomically, as the store writes, to a
    // file of their own beside it. Written over the week file itself, they would be a
    // change made outside, which the store's next save takes in instead of writing.
    const QString text = Markdown::encodeWeek(edited.monday(), plan);
    const QString floorPath = folder + QStringLiteral("/floor-write.txt");
    const auto [save, write] = paired(
        40,
        [&] {
            if (const Status saved = store.save(plan); !saved)
                fail(qPrintable(QStringLiteral("a save failed: ") + saved.errorText()));
        },
        [&] {
            if (!pemby::writeTextFileAtomic(floorPath, text))
                fail("the floor's write failed");
        },
        [&] { plan.toggle(id); });
    // Every save above wrote its file: the week file holds what the plan says.
    if (pemby::readTextFile(path).text != Markdown::encodeWeek(edited.monday(), plan))
        fail("a save did not write its file");
    row("save after one edit", years, save, write,
        QStringLiteral("writes %1 file; floor: the same bytes written once, atomically and flushed to the disk as the "
                       "store writes, to a file beside it")
            .arg(written));
    row("save with nothing changed", years, median({msOf([&] { (void)store.save(plan); })}));

    qsizetype hits = 0, scanned = 0;
    const int searchRounds = years >= 30 ? 9 : 21;
    const auto [search, scan] = paired(
        searchRounds, [&] { hits = plan.search(QStringLiteral("milk")).size(); },
        [&] { scanned = scanFields(plan, QStringLiteral("milk")); });
    if (hits != scanned)
        fail("the search and its floor found different hits");
    row("search \"milk\"", years, search, scan,
        QStringLiteral("%1 hits; floor: the same fields looked through with the search's own matcher, made once")
            .arg(hits));
    qsizetype plainHits = 0;
    const auto [again, plain] = paired(
        searchRounds, [&] { hits = plan.search(QStringLiteral("milk")).size(); },
        [&] { plainHits = plainScan(plan, QStringLiteral("milk")); });
    row("search \"milk\", plain scan", years, again, plain,
        QStringLiteral("floor: the same fields looked through by Qt's case-insensitive contains (%1 hits), which "
                       "folds case only; the ratio is what matching as a reader compares costs beyond that")
            .arg(plainHits));
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    headlessUnlessSet();
    QGuiApplication app(argc, argv);
    if (argc == 5 && QByteArray(argv[1]) == "--first-load") {
        const int years = QString::fromLocal8Bit(argv[3]).toInt();
        return firstLoadHere(QString::fromLocal8Bit(argv[2]), Shape::around(Day::today(), years),
                             QByteArray(argv[4]) == "1");
    }
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.append(QString::fromLocal8Bit(argv[i]).toInt());
    if (sizes.isEmpty())
        sizes = {1, 10, 30};
    std::printf("medians; each operation and its floor taken in turns, which goes first alternating\n");
    bool oneFile = true;
    for (const int years : sizes)
        oneFile = measureYears(std::max(1, years)) == 1 && oneFile;
    std::printf("\none edit writes exactly one file: %s\n", oneFile ? "yes" : "NO");
    return oneFile ? 0 : 1;
}
