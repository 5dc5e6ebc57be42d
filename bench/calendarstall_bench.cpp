// Whether the window waits for the calendar: the longest the window thread goes
// without a turn of its event loop while the week board asks for events from a
// calendar file made to be expensive (rules that step through every minute and second
// of the weeks shown, as large as a calendar file is read), beside the same board over
// no calendar. A tick every 2 ms on the window thread measures the turns: the stall is
// the longest gap between two ticks, from the start-up read through moving a week on
// and back, to the board with the events shown. The read's own time on the reader's
// thread is given too, and how long closing the model waits for a read under way.
// Run on demand: build/<dir>/bench/calendarstall_bench [events]
#include "appmodel.h"
#include "appmodelservices.h"
#include "benchmark.h"
#include "boardevents.h"
#include "desktopnotifier.h"
#include "familystore.h"
#include "notificationscheduler.h"
#include "remindercenter.h"
#include "weekview.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

class NoDesktop final : public DesktopNotifier {
public:
    void show(const QString&, const QString&) override {}
};

// Rules begun years ago that step through each minute or second of the days shown to
// find a few instances: each asks the reader for a great deal of work.
QByteArray expensiveCalendar(int events)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
    for (int e = 0; e < events; ++e) {
        text += "BEGIN:VEVENT\r\nUID:stall-" + QByteArray::number(e) + "\r\nSUMMARY:Rule " + QByteArray::number(e)
            + " of a calendar that asks a great deal of the reader\r\n";
        switch (e % 3) {
        case 0:
            text += "DTSTART:20150105T090000Z\r\nRRULE:FREQ=MINUTELY;BYHOUR=9;BYMINUTE=0,30\r\n";
            break;
        case 1:
            text += "DTSTART:20180302T000000Z\r\nRRULE:FREQ=SECONDLY;BYMINUTE=15;BYSECOND=0\r\n";
            break;
        default:
            text += "DTSTART;TZID=Europe/Berlin:20200101T120000\r\nRRULE:FREQ=MINUTELY;INTERVAL=7;BYDAY=MO\r\n"
                    "EXDATE;TZID=Europe/Berlin:20260302T120000\r\n";
            break;
        }
        text += "DESCRIPTION:" + QByteArray(300, 'd') + "\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

struct Stall {
    double longestGap = 0;  // ms
    double answeredAfter = -1;  // ms from the start until the events came, -1: never
};

// Runs the window thread's event loop for `ms` with a tick every 2 ms, doing `step` at
// the start; the longest gap between ticks.
Stall watch(AppModel& m, int ms, const std::function<void()>& step)
{
    Stall stall;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        stall.longestGap = std::max(stall.longestGap, double(now - last) / 1e6);
        last = now;
    });
    const QMetaObject::Connection answered = QObject::connect(&m.boardEvents(), &BoardEvents::eventsChanged, [&] {
        if (stall.answeredAfter < 0)
            stall.answeredAfter = double(clock.nsecsElapsed()) / 1e6;
    });
    tick.start();
    last = clock.nsecsElapsed();
    step();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(answered);
    return stall;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int events = args.size() > 1 ? args[1].toInt() : 2400;
    QTemporaryDir dir;
    const QString calendars = dir.filePath("calendars");
    QDir().mkpath(calendars);
    const QByteArray ics = expensiveCalendar(events);
    {
        QFile file(calendars + "/expensive.ics");
        if (!file.open(QIODevice::WriteOnly) || file.write(ics) != ics.size())
            return 1;
    }
    std::printf("one calendar file of %d events, %.0f KB\n", events, double(ics.size()) / 1024);

    for (const bool withCalendar : {false, true}) {
        qputenv("PEMBY_CALENDAR_DIR", (withCalendar ? calendars : dir.filePath("none")).toUtf8());
        QSettings settings(dir.filePath(QStringLiteral("settings-%1.ini").arg(withCalendar)), QSettings::IniFormat);
        settings.setValue("showCalendar", "true");
        FamilyStore family(dir.filePath(QStringLiteral("family-%1.db").arg(withCalendar)));
        NotificationScheduler scheduler(std::make_unique<NoDesktop>());
        AppModel::Services s;
        s.bus = QDBusConnection(QStringLiteral("no-bus"));
        s.reminders = std::make_unique<ReminderCenter>(&scheduler, true, QTimeZone::systemTimeZone());
        s.syncDelay = std::chrono::hours(1);
        std::unique_ptr<AppModel> model;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(1100, 700);

        std::printf("%s:\n", withCalendar ? "the expensive calendar" : "no calendar (the floor)");
        const double made = msOf([&] {
            model = std::make_unique<AppModel>(dir.filePath(QStringLiteral("plan-%1").arg(withCalendar)),
                                               Day{2026, 3, 4}, &settings, family, dir.filePath("notes"),
                                               dir.filePath("Notes"), std::move(s));
            layout->addWidget(new WeekView(*model, &window));
            window.show();
        });
        const Stall started = watch(*model, 12000, [] {});
        std::printf("  the model and board made in %.0f ms; the start-up read's events after %.0f ms more; the "
                    "window's longest wait %.1f ms\n",
                    made, started.answeredAfter, started.longestGap);
        const Stall next = watch(*model, 12000, [&] { model->go(1); });
        std::printf("  the next week: events after %.0f ms; the window's longest wait %.1f ms\n", next.answeredAfter,
                    next.longestGap);
        const Stall back = watch(*model, 1500, [&] { model->go(-1); });
        std::printf("  back again (kept): events after %.0f ms; the window's longest wait %.1f ms\n",
                    back.answeredAfter, back.longestGap);
        // Closing while a read is under way: a week not read yet.
        model->go(3);
        const double closing = msOf([&] {
            delete layout->itemAt(0)->widget();
            model.reset();
        });
        std::printf("  closing the model during a read %.1f ms\n", closing);
    }
    return 0;
}
