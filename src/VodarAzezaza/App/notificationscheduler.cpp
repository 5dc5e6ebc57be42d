/*
 * Keeps pending notification requests in a map sorted by identifier, each with its due instant in
 * epoch milliseconds, worked out once in add from the request's wall-clock day and time in the
 * scheduler's zone. Every add and remove calls rearm, which finds the earliest due instant and
 * starts a single-shot timer for the wait, capped at the check interval so the wall clock is
 * looked at again. When the timer fires, deliverDue takes out everything due, rearms, then shows
 * each through the notifier. An entry whose day and time the zone cannot place has no due instant,
 * so deliverDue never picks it.
 */
#include "notificationscheduler.h"

#include "logcategories.h"
#include "wallclock.h"

#include <algorithm>

NotificationScheduler::NotificationScheduler(std::unique_ptr<DesktopNotifier> notifier, QObject* parent)
    : NotificationScheduler(std::move(notifier), &QDateTime::currentDateTimeUtc, defaultCheckInterval,
                            QTimeZone::systemTimeZone(), parent)
{
}

NotificationScheduler::NotificationScheduler(std::unique_ptr<DesktopNotifier> notifier, Clock clock,
                                             std::chrono::milliseconds checkInterval, QTimeZone zone,
                                             QObject* parent)
    : QObject(parent)
    , notifier_(std::move(notifier))
    , clock_(std::move(clock))
    , checkInterval_(std::max(checkInterval, std::chrono::milliseconds(1)))
    , zone_(std::move(zone))
{
    // Single-shot: each rearm starts it anew for the next wait, and nothing fires in between.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &NotificationScheduler::deliverDue);
}

NotificationScheduler::~NotificationScheduler() = default;

QStringList NotificationScheduler::pendingIdentifiers() const
{
    return pending_.keys();
}

QStringList NotificationScheduler::pendingIdentifiers(const QString& prefix) const
{
    QStringList ids;
    // Keys that begin with prefix follow one another in sorted order from lowerBound, so the scan
    // stops at the first that does not; an empty prefix yields every key.
    for (auto it = pending_.lowerBound(prefix); it != pending_.cend() && it.key().startsWith(prefix); ++it)
        ids.append(it.key());
    return ids;
}

std::optional<NotificationRequest> NotificationScheduler::pending(const QString& id) const
{
    const auto it = pending_.constFind(id);
    return it == pending_.cend() ? std::nullopt : std::optional(it->request);
}

void NotificationScheduler::add(const QString& id, const NotificationRequest& request)
{
    const QDateTime at =
        pemby::atWallClock(request.day.date(), QTime(request.time.hour, request.time.minute), zone_).instant;
    // insert replaces any entry with the same id, and a past time gives a due instant at or below
    // now.
    pending_.insert(id, Pending{request, at.isValid() ? std::optional(at.toMSecsSinceEpoch()) : std::nullopt});
    rearm();
}

void NotificationScheduler::remove(const QStringList& ids)
{
    for (const QString& id : ids)
        pending_.remove(id);
    rearm();
}

void NotificationScheduler::deliverDue()
{
    const qint64 now = clock_().toMSecsSinceEpoch();
    struct Due {
        qint64 at;
        QString id;
        NotificationRequest request;
    };
    QList<Due> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->due && *it->due <= now) {
            due.append({*it->due, it.key(), it->request});
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    // Rearmed for what is left before any notifier call.
    rearm();
    // Stable, so equal due times keep identifier order; e.g. "b" due at 500 shows before "a" due
    // at 1000.
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
    for (const Due& d : std::as_const(due)) {
        qCInfo(lcReminders) << "showing reminder" << d.id;
        notifier_->show(d.request.title, d.request.body);
    }
}

void NotificationScheduler::rearm()
{
    std::optional<qint64> next;
    for (const Pending& pending : std::as_const(pending_)) {
        if (pending.due && (!next || *pending.due < *next))
            next = pending.due;
    }
    if (!next) {
        timer_.stop();
        return;
    }
    // E.g. next due in 90 s with a 30 s interval waits 30000 ms; an overdue entry gives a negative
    // wait, clamped to 0, so it fires at once.
    const qint64 wait = std::clamp<qint64>(*next - clock_().toMSecsSinceEpoch(), 0, checkInterval_.count());
    timer_.start(std::chrono::milliseconds(wait));
}
