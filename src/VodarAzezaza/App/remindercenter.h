#pragma once
// Turns the reminder times of unfinished dated things into one-shot desktop
// notifications, and withdraws those that are no longer wanted. It keeps no state of
// its own: every sync works out the wanted requests from the plan and reconciles them
// with the scheduler's pending ones.

#include "notificationscheduler.h"
#include "planner.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimeZone>

#include <functional>
#include <optional>

class ReminderCenter : public QObject {
    Q_OBJECT
public:
    // Reminders on the session bus's notification service, if this run may use it.
    explicit ReminderCenter(QObject* parent = nullptr);
    // Reminders through `scheduler` (not owned); `available` stands for isAvailable().
    // The wanted requests' days and times are wall-clock times in `zone`.
    ReminderCenter(NotificationScheduler* scheduler, bool available, QTimeZone zone, QObject* parent = nullptr);

    // Decided once per process: the session bus offers the notification service and
    // this is neither a demo run nor a render run (those never touch the user's
    // notifications).
    static bool isAvailable();
    // Whether `bus` has the notification service running or can start it.
    static bool serviceIsOffered(const QDBusConnection& bus);
    // The desktop asks no permission; "granted" means the service is there to show
    // notifications. `done` runs later on `context`'s thread, never once it is gone.
    static void requestAuthorization(QObject* context, std::function<void(bool granted)> done,
                                     const QDBusConnection& bus = QDBusConnection::sessionBus());

    bool available() const { return available_; }

    // Schedules a request for each unfinished thing with a reminder on the days of the
    // weeks starting at `weeks` whose time is later than `now`, and removes pending
    // requests of those weeks that are no longer wanted. Returns at once; the
    // reconciliation follows from the event loop. Does nothing when not available.
    void sync(const Planner& planner, const QSet<Day>& weeks, const QDateTime& now);
    // The same for these days alone, the requests of the other days of their weeks left
    // as they are: what a day wants rests on its own things.
    void syncDays(const Planner& planner, const QSet<Day>& days, const QDateTime& now);
    // Brings the requests up to date with `planner` after a save: the first time, and
    // after followAnew(), those of every week in `loaded`; else only those of the days of
    // loaded weeks whose reminders changed since the last time.
    void follow(const Planner& planner, const QSet<Day>& loaded, const QDateTime& now);
    // The next follow looks at every loaded week again (a new day began).
    void followAnew() { followed_.reset(); }

    // Whether a day that held `before` and holds `after` wants the same requests, at any
    // time: its unfinished things with a reminder have the same titles and times.
    static bool remindsAlike(const QList<Thing>& before, const QList<Thing>& after);

private:
    // Adds what `day` of the week starting at `weekStart` wants to `wanted`; `today` is
    // the day of `now`.
    void want(const Planner& planner, Day weekStart, Day day, Day today, const QDateTime& now,
              QMap<QString, NotificationRequest>& wanted) const;
    // Once the event loop comes back: the pending requests whose identifiers begin with
    // one of `scopes` and are not wanted go, and the wanted ones not pending come.
    void reconcile(QMap<QString, NotificationRequest> wanted, QStringList scopes);

    // A scheduler gone before a queued reconciliation runs just ends it.
    QPointer<NotificationScheduler> scheduler_;
    bool available_;
    QTimeZone zone_;
    // The plan as follow() last saw it.
    std::optional<Planner> followed_;
};
