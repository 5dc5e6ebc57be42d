// What the window thread pays for the most one way in takes at once: a "things" link
// payload at its bound (1,000 things, 1 MiB) and a hand-off file at its bound (1,000
// things with notes and rich text, 8 MiB), each added through the model as a link is,
// and the family sync that publishes them; beside adding the same number of things
// through the model's own add in one change. The hand-off's rich notes are written off
// the window thread: for it, the longest the window thread went without a turn of its
// event loop until the things were there, which is what the window waits for.
// Run on demand: build/<dir>/bench/addlink_bench
#include "addlink.h"
#include "appmodel.h"
#include "appmodelservices.h"
#include "benchmark.h"
#include "desktopnotifier.h"
#include "familystore.h"
#include "notificationscheduler.h"
#include "pembythings.h"
#include "remindercenter.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

class NoDesktop final : public DesktopNotifier {
public:
    void show(const QString&, const QString&) override {}
};

// A model over a fresh folder whose hand-off file is `handoffFolder`'s.
struct Run {
    Run(const QTemporaryDir& dir, const QString& name, const QString& handoffFolder)
        : settings(dir.filePath(name + ".ini"), QSettings::IniFormat)
        , family(dir.filePath(name + ".db"))
        , scheduler(std::make_unique<NoDesktop>())
    {
        AppModel::Services s;
        s.bus = QDBusConnection(QStringLiteral("no-bus"));
        s.readEvents = [](const QList<Day>&, QObject*, std::function<void(const CalendarEvents&)>) {};
        s.reminders = std::make_unique<ReminderCenter>(&scheduler, true, QTimeZone::systemTimeZone());
        s.syncDelay = std::chrono::hours(1);
        s.takeHandoff = [handoffFolder] { return PembyThings::takeHandoff(handoffFolder); };
        model = std::make_unique<AppModel>(dir.filePath(name), Day{2026, 3, 4}, &settings, family,
                                           dir.filePath(name + "-notes"), dir.filePath(name + "-Notes"), std::move(s));
    }
    QSettings settings;
    FamilyStore family;
    NotificationScheduler scheduler;
    std::unique_ptr<AppModel> model;
};

QList<PembyThing> things(int count, int titleLength, int noteLength, bool rich)
{
    QList<PembyThing> out;
    for (int i = 0; i < count; ++i) {
        PembyThing t;
        t.title = QStringLiteral("thing %1 ").arg(i) + QString(titleLength - 12, u'x');
        t.note = QString(noteLength, u'n');
        t.steps = {{QStringLiteral("a step"), false}, {QStringLiteral("another"), true}};
        if (rich)
            t.rtf = "{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0\\fs26 " + QByteArray(noteLength / 2, 'r')
                + "\\par\\b bold\\b0\\par}";
        out.append(t);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString handoff = dir.filePath("family");
    QDir().mkpath(handoff);

    // A link payload at its bound.
    const QList<PembyThing> linked = things(int(AddLink::maxThings), 650, 0, false);
    const QByteArray json = *PembyThings::encode(linked);
    const QString payload =
        QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    std::printf("payload: %lld things, %.2f MiB of link\n", qlonglong(linked.size()), double(payload.size()) / 1048576);
    {
        Run run(dir, "payload", handoff);
        const double open = msOf([&] { run.model->open("vodarazezaza://add?things=" + payload); });
        const double sync = msOf([&] { run.model->flushPublication(); });
        std::printf("  open %.1f ms, then the sync %.1f ms\n", open, sync);
    }

    // A hand-off file at its bound, rich text and all.
    const QList<PembyThing> handed = things(int(AddLink::maxThings), 200, 3000, true);
    const QByteArray file = *PembyThings::encode(handed);
    std::printf("hand-off: %lld things, %.2f MiB of file\n", qlonglong(handed.size()), double(file.size()) / 1048576);
    {
        Run run(dir, "handoff", handoff);
        QFile out(handoff + "/handoff.json");
        if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
            return 1;
        out.close();
        // The rich notes go to disk off the window thread: the window's longest wait
        // between two turns of its event loop, until the things are there.
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        double longest = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(2);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, double(clock.nsecsElapsed() - last) / 1e6);
            last = clock.nsecsElapsed();
        });
        tick.start();
        const double open = msOf([&] { run.model->open("vodarazezaza://add?handoff=1"); });
        longest = std::max(longest, open);
        last = clock.nsecsElapsed();
        while (run.model->planner().things(Place::onDay(Day{2026, 3, 4})).size() < handed.size())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double there = double(clock.nsecsElapsed()) / 1e6;
        tick.stop();
        const double sync = msOf([&] { run.model->flushPublication(); });
        std::printf("  open %.1f ms; the things there after %.0f ms, the window's longest wait %.1f ms; "
                    "then the sync %.1f ms\n",
                    open, there, longest, sync);
    }

    // The floor: the same number of things added through the model, in one change.
    {
        Run run(dir, "typed", handoff);
        const double add = msOf([&] {
            run.model->commit([&](Planner& p) {
                for (const PembyThing& t : linked)
                    p.add(t.toThing(), Place::onDay(Day{2026, 3, 4}));
            });
        });
        const double sync = msOf([&] { run.model->flushPublication(); });
        std::printf("floor: %lld things added in one change %.1f ms, then the sync %.1f ms\n",
                    qlonglong(linked.size()), add, sync);
    }
    return 0;
}
