/*
 * Tests that ReminderCenter turns the unfinished things with a reminder, on days of the weeks or
 * days it is given, into scheduler requests named week's Monday|day|time|title. The tests also
 * check that it reconciles pending requests only in the event loop after a sync, that it drops
 * stale requests of the synced range and keeps all others, and how it behaves when unavailable.
 * The fixture's scheduler clock reads 1 March, so nothing it holds ever fires, and `shown` only
 * proves that.
 */
#include "remindercenter.h"

#include "recordingnotifier.h"

#include <QCoreApplication>

#include <functional>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Both the fixture's scheduler and every center use this zone, so wall times in identifiers match
// `at()`; it also supplies the spring-forward night of 30 March 2025.
const QTimeZone berlin("Europe/Berlin");
const QString body = "You asked. No pressure.";
// 10 March 2025 is a Monday; it is the week key that starts every identifier of that week.
const Day monday{2025, 3, 10};

Day march(int day)
{
    return Day{2025, 3, day};
}

QDateTime at(int day, int hour, int minute)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute), berlin);
}

Thing thing(const QString& title, std::optional<TimeOfDay> remind, bool done = false)
{
    Thing t;
    t.id = QUuid::createUuid();
    t.title = title;
    t.remind = remind;
    t.done = done;
    return t;
}

class ReminderCenterTest : public ::testing::Test {
protected:
    // The scheduler's own clock stays before every request, so nothing fires here.
    NotificationScheduler scheduler{std::make_unique<RecordingNotifier>(shown), [] { return at(1, 0, 0); }, 1h,
                                    berlin};
    QList<ShownNotification> shown;

    // Seeds a request under a chosen identifier straight into the scheduler, so only the
    // identifier matters for reconciliation; title, day and time are placeholders.
    void pend(const QString& id)
    {
        scheduler.add(id, {"old", body, march(20), TimeOfDay{10, 0}});
    }

    // Proves that `center.sync` changes nothing by itself, then runs the event loop so the queued
    // reconciliation happens before the test reads the result.
    void sync(ReminderCenter& center, const Planner& planner, const QSet<Day>& weeks, const QDateTime& now)
    {
        const QStringList before = scheduler.pendingIdentifiers();
        center.sync(planner, weeks, now);
        EXPECT_EQ(scheduler.pendingIdentifiers(), before) << "the reconciliation must wait for the event loop";
        QCoreApplication::processEvents();
    }
};

TEST_F(ReminderCenterTest, SchedulesUnfinishedDatedThingsOfTheSyncedWeeks)
{
    Planner planner;
    planner.days[march(12)] = {thing("call mum", TimeOfDay{9, 5}), thing("no reminder", std::nullopt)};
    planner.days[march(16)] = {thing("Sunday | late", TimeOfDay{23, 59})};
    // 17 March is the next Monday, so its week is outside `{monday}`; the list and the month hold
    // things without a day, and none of them is expected.
    planner.days[march(17)] = {thing("next week", TimeOfDay{9, 0})};  // its week is not synced
    planner.lists = {EventuallyList{"someday", {thing("in a list", TimeOfDay{9, 0})}}};
    planner.months[MonthKey{2025, 3}] = {thing("in a month", TimeOfDay{9, 0})};

    ReminderCenter center(&scheduler, true, berlin);
    sync(center, planner, {monday}, at(11, 12, 0));

    EXPECT_EQ(scheduler.pendingIdentifiers(),
              (QStringList{"2025-03-10|2025-03-12|09:05|call mum", "2025-03-10|2025-03-16|23:59|Sunday | late"}));
    EXPECT_EQ(scheduler.pending("2025-03-10|2025-03-12|09:05|call mum"),
              (NotificationRequest{"call mum", body, march(12), TimeOfDay{9, 5}}));
}

// The sync happens at 09:00 on 12 March: the 08:00 request is dropped, 09:00 equal to now is not
// scheduled, and 18:00 is added.
TEST_F(ReminderCenterTest, ReconcilesPendingRequestsOfTheSyncedWeeks)
{
    pend("2025-03-10|2025-03-12|08:00|past today");  // its time passed earlier today
    pend("2025-03-10|2025-03-13|10:00|ticked");      // its thing is done now
    pend("2025-03-10|2025-03-14|10:00|old title");   // its thing was renamed
    pend("2025-03-03|2025-03-05|10:00|last week");   // a week not synced
    pend("someone else's request");

    Planner planner;
    planner.days[march(12)] = {thing("past today", TimeOfDay{8, 0}), thing("due this minute", TimeOfDay{9, 0}),
                               thing("tonight", TimeOfDay{18, 0})};
    planner.days[march(13)] = {thing("ticked", TimeOfDay{10, 0}, true)};
    planner.days[march(14)] = {thing("new title", TimeOfDay{10, 0})};
    // The two things have different ids but the same day, time and title, so they collapse into
    // one identifier.
    planner.days[march(15)] = {thing("twice", TimeOfDay{7, 0}), thing("twice", TimeOfDay{7, 0})};

    ReminderCenter center(&scheduler, true, berlin);
    sync(center, planner, {monday}, at(12, 9, 0));

    EXPECT_EQ(scheduler.pendingIdentifiers(), (QStringList{
                                                  "2025-03-03|2025-03-05|10:00|last week",
                                                  "2025-03-10|2025-03-12|18:00|tonight",
                                                  "2025-03-10|2025-03-14|10:00|new title",
                                                  "2025-03-10|2025-03-15|07:00|twice",
                                                  "someone else's request",
                                              }));
    // The scheduler's clock stays at 1 March, so even the requests kept and added never reach the
    // notifier.
    EXPECT_TRUE(shown.isEmpty());
}

// 02:30 does not happen on the night the clocks spring forward; the reminder is kept
// for when it would have been, not dropped.
TEST_F(ReminderCenterTest, AReminderAtATimeTheClocksSkipIsStillScheduled)
{
    Planner planner;
    planner.days[march(30)] = {thing("night shift", TimeOfDay{2, 30})};
    ReminderCenter center(&scheduler, true, berlin);
    // 24 March is the Monday of the week that holds 30 March, so the identifier is keyed by it.
    sync(center, planner, {march(24)}, at(29, 12, 0));
    EXPECT_EQ(scheduler.pendingIdentifiers(), QStringList{"2025-03-24|2025-03-30|02:30|night shift"});
}

// A day synced alone reconciles its own requests and leaves those of the rest of its
// week as they are, stale or not.
TEST_F(ReminderCenterTest, ReconcilesTheSyncedDaysAlone)
{
    pend("2025-03-10|2025-03-12|10:00|old title");  // the synced day: its thing was renamed
    pend("2025-03-10|2025-03-13|10:00|ticked");     // another day of the week
    // "2025-03-12x" does not parse as a day, so the request belongs to no synced day and stays.
    pend("2025-03-10|2025-03-12x|10:00|no day");    // no day of ours

    Planner planner;
    planner.days[march(12)] = {thing("new title", TimeOfDay{10, 0}), thing("done", TimeOfDay{11, 0}, true)};
    planner.days[march(13)] = {thing("ticked", TimeOfDay{10, 0}, true)};
    planner.days[march(14)] = {thing("not synced", TimeOfDay{10, 0})};

    ReminderCenter center(&scheduler, true, berlin);
    const QStringList before = scheduler.pendingIdentifiers();
    // Only 12 March is synced. Its done thing stays unscheduled, the stale "ticked" of the 13th
    // stays, and the 14th's thing is never added.
    center.syncDays(planner, {march(12)}, at(11, 12, 0));
    EXPECT_EQ(scheduler.pendingIdentifiers(), before) << "the reconciliation must wait for the event loop";
    QCoreApplication::processEvents();

    EXPECT_EQ(scheduler.pendingIdentifiers(), (QStringList{
                                                  "2025-03-10|2025-03-12x|10:00|no day",
                                                  "2025-03-10|2025-03-12|10:00|new title",
                                                  "2025-03-10|2025-03-13|10:00|ticked",
                                                  }));
}

// What a day wants rests on its unfinished things with a reminder, their titles and
// times: a change to anything else leaves it wanting the same.
TEST(ReminderCenterDays, RemindAlikeWhileTheRemindingThingsReadTheSame)
{
    const QList<Thing> day = {thing("call mum", TimeOfDay{9, 5}), thing("no reminder", std::nullopt),
                              thing("done already", TimeOfDay{8, 0}, true)};
    struct Case {
        const char* change;
        std::function<void(QList<Thing>&)> apply;
        bool alike;
    };
    // Each case says whether its change leaves the day wanting the same reminders; only unfinished
    // things with a reminder, by title and time, count.
    const Case cases[] = {
        {"nothing", [](QList<Thing>&) {}, true},
        {"a thing without a reminder renamed", [](QList<Thing>& d) { d[1].title = "renamed"; }, true},
        {"a done thing renamed", [](QList<Thing>& d) { d[2].title = "renamed"; }, true},
        {"a note and steps", [](QList<Thing>& d) { d[0].note = "the number"; d[0].steps = {Step{"dial", false}}; }, true},
        {"a thing without a reminder added", [](QList<Thing>& d) { d.prepend(thing("new", std::nullopt)); }, true},
        {"the reminding thing renamed", [](QList<Thing>& d) { d[0].title = "call dad"; }, false},
        {"its time changed", [](QList<Thing>& d) { d[0].remind = TimeOfDay{9, 6}; }, false},
        {"its reminder cleared", [](QList<Thing>& d) { d[0].remind = std::nullopt; }, false},
        {"it is done", [](QList<Thing>& d) { d[0].done = true; }, false},
        {"a done thing opened again", [](QList<Thing>& d) { d[2].done = false; }, false},
        {"a reminder set", [](QList<Thing>& d) { d[1].remind = TimeOfDay{10, 0}; }, false},
        {"a reminding thing added", [](QList<Thing>& d) { d.append(thing("more", TimeOfDay{9, 5})); }, false},
        {"the reminding thing gone", [](QList<Thing>& d) { d.removeFirst(); }, false},
    };
    for (const Case& c : cases) {
        QList<Thing> after = day;
        c.apply(after);
        // It is checked both ways round, so the comparison must be symmetric.
        EXPECT_EQ(ReminderCenter::remindsAlike(day, after), c.alike) << c.change;
        EXPECT_EQ(ReminderCenter::remindsAlike(after, day), c.alike) << c.change << ", the other way";
    }
}

TEST_F(ReminderCenterTest, UnavailableSchedulesAndRemovesNothing)
{
    pend("2025-03-10|2025-03-13|10:00|ticked");
    Planner planner;
    planner.days[march(12)] = {thing("call mum", TimeOfDay{9, 5})};

    // Passing false marks reminders unavailable: the center neither adds the 12 March request nor
    // removes the stale one, even after the event loop runs.
    ReminderCenter center(&scheduler, false, berlin);
    center.sync(planner, {monday}, at(11, 12, 0));
    QCoreApplication::processEvents();

    EXPECT_EQ(scheduler.pendingIdentifiers(), QStringList{"2025-03-10|2025-03-13|10:00|ticked"});
}

} // namespace
