/*
 * Turns the plan's things that carry reminders into notification requests and keeps the
 * scheduler's pending requests in line with them. sync and syncDays use want() to build a map from
 * identifier to request for the weeks or days given, together with a list of identifier prefixes
 * (scopes) that cover them. reconcile then, on a later turn of the event loop, removes pending
 * requests under those prefixes that are not in the map and adds wanted ones that are not yet
 * pending. follow keeps a copy of the plan it last saw, so that only the days whose reminding
 * things changed are synced again.
 */
#include "remindercenter.h"

#include "launch.h"
#include "logcategories.h"
#include "wallclock.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMap>
#include <QTimer>

#include <algorithm>

namespace {

// The bus name both availability checks look for.
const QString notificationService = QString::fromLatin1(DBusDesktopNotifier::service);

QString requestBody()
{
    return QStringLiteral("You asked. No pressure.");
}

// What begins the identifiers of a week's requests, and those of one of its days.
QString weekScope(Day weekStart)
{
    // The trailing bar ends the week part, so a day scope built on it matches only identifiers of
    // that one day.
    return weekStart.iso() + QLatin1Char('|');
}

QString dayScope(Day weekStart, Day day)
{
    return weekScope(weekStart) + day.iso() + QLatin1Char('|');
}

// "<week start>|<day>|<hh:mm>|<title>", nothing trimmed or escaped: a change of title,
// day or time makes a new identifier, so the old request goes as stale.
QString requestIdentifier(Day weekStart, Day day, TimeOfDay time, const QString& title)
{
    return dayScope(weekStart, day) + time.toString() + QLatin1Char('|') + title;
}

// The things whose reminders are wanted; want() and remindsAlike() look at these alone.
bool reminds(const Thing& thing)
{
    // A done thing, or one whose reminder is empty, asks for no request.
    return !thing.done && thing.remind;
}

// Asks the bus daemon itself, without blocking; the caller watches the pending call that comes
// back.
QDBusPendingCall askBus(const QDBusConnection& bus, const QString& member, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), member);
    call.setArguments(arguments);
    return bus.asyncCall(call);
}

} // namespace

// Builds a scheduler on the desktop notifier and parents it to this center, so it is deleted with
// the center; the other constructor leaves ownership with the caller.
ReminderCenter::ReminderCenter(QObject* parent)
    : ReminderCenter(new NotificationScheduler(std::make_unique<DBusDesktopNotifier>()), isAvailable(),
                     QTimeZone::systemTimeZone(), parent)
{
    scheduler_->setParent(this);
}

ReminderCenter::ReminderCenter(NotificationScheduler* scheduler, bool available, QTimeZone zone, QObject* parent)
    : QObject(parent)
    , scheduler_(scheduler)
    , available_(available)
    , zone_(std::move(zone))
{
}

bool ReminderCenter::isAvailable()
{
    // A static local, so the bus is asked only on the first call, and only when this is neither a
    // demo run nor a render run; later changes go unseen.
    static const bool available = !Launch::isDemo() && !qEnvironmentVariableIsSet("PLANNER_RENDER")
        && serviceIsOffered(QDBusConnection::sessionBus());
    return available;
}

bool ReminderCenter::serviceIsOffered(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    // A running service is enough; otherwise a service the bus can start on demand counts too.
    const QDBusReply<bool> running = bus.interface()->isServiceRegistered(notificationService);
    if (running.isValid() && running.value())
        return true;
    const QDBusReply<QStringList> startable = bus.interface()->activatableServiceNames();
    return startable.isValid() && startable.value().contains(notificationService);
}

void ReminderCenter::requestAuthorization(QObject* context, std::function<void(bool granted)> done,
                                          const QDBusConnection& bus)
{
    // Without a bus the answer is still false, but it comes through a zero timer on `context`, so
    // `done` never runs inside this call.
    if (!bus.isConnected()) {
        QTimer::singleShot(0, context, [done] { done(false); });
        return;
    }
    // The watchers are children of `context` and connect with it as receiver, so if `context` is
    // destroyed first, `done` is never called.
    auto* running = new QDBusPendingCallWatcher(askBus(bus, QStringLiteral("NameHasOwner"), {notificationService}),
                                                context);
    connect(running, &QDBusPendingCallWatcher::finished, context, [bus, context, done](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<bool> reply = *w;
        // An error reply counts as not running and leads to the second query, which asks for the
        // activatable names.
        if (!reply.isError() && reply.value()) {
            done(true);
            return;
        }
        auto* startable = new QDBusPendingCallWatcher(askBus(bus, QStringLiteral("ListActivatableNames"), {}),
                                                      context);
        connect(startable, &QDBusPendingCallWatcher::finished, context, [done](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<QStringList> names = *w;
            done(!names.isError() && names.value().contains(notificationService));
        });
    });
}

void ReminderCenter::sync(const Planner& planner, const QSet<Day>& weeks, const QDateTime& now)
{
    if (!available_ || !scheduler_)
        return;
    QMap<QString, NotificationRequest> wanted;
    QStringList scopes;
    const Day today = Day::fromDateTime(now, zone_);
    // Every week's scope is listed, even a week that has wholly passed and is skipped below, so
    // reconcile withdraws all of that week's pending requests as unwanted.
    for (const Day& weekStart : weeks) {
        scopes.append(weekScope(weekStart));
        // Days before today can hold no time still to come; skipping them keeps a save
        // cheap when years of weeks are loaded.
        if (weekStart.adding(6) < today)
            continue;
        for (int offset = 0; offset < 7; ++offset)
            want(planner, weekStart, weekStart.adding(offset), today, now, wanted);
    }
    reconcile(std::move(wanted), std::move(scopes));
}

// Reminders are wanted per day, so a day whose things remind as they did wants what it
// wanted: only the days whose reminders changed are worked out again.
void ReminderCenter::follow(const Planner& planner, const QSet<Day>& loaded, const QDateTime& now)
{
    // This runs on the first call or after followAnew: the plan is recorded, and every loaded week
    // is synced; with nothing loaded, the plan is only recorded.
    if (!followed_) {
        followed_ = planner;
        if (!loaded.isEmpty())
            sync(planner, loaded, now);
        return;
    }
    QSet<Day> days;
    const DayMap& before = followed_->days;
    // A changed day is synced again only when its week is loaded and its reminding things differ;
    // a day whose only change is a note stays as it is.
    for (const Day day : planner.days.changedDays(before)) {
        if (loaded.contains(day.monday()) && !remindsAlike(before.value(day), planner.days.value(day)))
            days.insert(day);
    }
    // The plan is recorded even when there is nothing to sync, so the next call compares against
    // this one.
    followed_ = planner;
    if (!days.isEmpty())
        syncDays(planner, days, now);
}

void ReminderCenter::syncDays(const Planner& planner, const QSet<Day>& days, const QDateTime& now)
{
    if (!available_ || !scheduler_)
        return;
    QMap<QString, NotificationRequest> wanted;
    QStringList scopes;
    const Day today = Day::fromDateTime(now, zone_);
    // Each day gets its own day scope, so the pending requests of the other days of the same week
    // fall outside the reconciliation.
    for (const Day& day : days) {
        const Day weekStart = day.monday();
        scopes.append(dayScope(weekStart, day));
        want(planner, weekStart, day, today, now, wanted);
    }
    reconcile(std::move(wanted), std::move(scopes));
}

bool ReminderCenter::remindsAlike(const QList<Thing>& before, const QList<Thing>& after)
{
    // Walks both lists in step, skipping things that do not remind, and compares the n-th
    // reminding thing on each side. Order matters: two reminding things that swap places count as
    // a change. Example: before [A at 9:00, B done] and after [A at 9:00] are alike.
    auto a = before.cbegin();
    auto b = after.cbegin();
    for (;; ++a, ++b) {
        a = std::find_if(a, before.cend(), reminds);
        b = std::find_if(b, after.cend(), reminds);
        if (a == before.cend() || b == after.cend())
            return a == before.cend() && b == after.cend();
        if (a->title != b->title || !(a->remind == b->remind))
            return false;
    }
}

void ReminderCenter::want(const Planner& planner, Day weekStart, Day day, Day today, const QDateTime& now,
                          QMap<QString, NotificationRequest>& wanted) const
{
    if (day < today)
        return;
    for (const Thing& thing : planner.days.value(day)) {
        if (!reminds(thing))
            continue;
        // The night the clocks skip its time, a reminder comes as late as it has to.
        const QDateTime at =
            pemby::atWallClock(day.date(), QTime(thing.remind->hour, thing.remind->minute), zone_).instant;
        // A time that is invalid, or not later than `now`, is skipped, so a reminder set for
        // exactly now is dropped.
        if (!at.isValid() || at <= now)
            continue;
        // The same title at the same time on the same day is one request.
        wanted.insert(requestIdentifier(weekStart, day, *thing.remind, thing.title),
                      {thing.title, requestBody(), day, *thing.remind});
    }
}

void ReminderCenter::reconcile(QMap<QString, NotificationRequest> wanted, QStringList scopes)
{
    // The zero timer on `this` defers the work until sync has returned; if the center is destroyed
    // first, the queued call never runs.
    QTimer::singleShot(0, this, [this, wanted = std::move(wanted), scopes = std::move(scopes)] {
        if (!scheduler_)
            return;
        // Requests outside the scopes synced now, and any others, are left alone.
        QStringList stale;
        for (const QString& scope : scopes) {
            for (const QString& id : scheduler_->pendingIdentifiers(scope)) {
                if (!wanted.contains(id))
                    stale.append(id);
            }
        }
        if (!stale.isEmpty())
            scheduler_->remove(stale);
        // Only the wanted requests that are not pending are added, so a repeated sync of an
        // unchanged plan neither removes nor adds anything.
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            if (!scheduler_->pending(it.key()))
                scheduler_->add(it.key(), it.value());
    });
}
