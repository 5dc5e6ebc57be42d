/*
 * Tests the application model's operations on single things and on selections. Each test starts a
 * fresh model from the harness on a fixed week, runs adds, renames, moves, deletes, pushes,
 * repeats and reminders, and checks the titles per place, the toast, the selection and the week
 * files written. Many checks compare the undo stack's size before and after an operation. This
 * shows that it made exactly one undo step, or none when it changed nothing. The `becomes` helper
 * pumps the Qt event loop until an asynchronous result lands, such as a reminder's toast.
 */
#include "appmodel.h"
#include "boardselection.h"
#include "modelharness.h"
#include "privatebus.h"

#include <QDeadlineTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const Day monday{2026, 3, 2};
const Day wednesday{2026, 3, 4};
const Day thursday{2026, 3, 5};
const Day friday{2026, 3, 6};
// The tests treat wednesday as the model's today: on the week board with nothing selected,
// placeForNew returns this place.
const Place today = Place::onDay(wednesday);
// Every delete toast the tests expect ends with this suffix, after "Deleted." or "Deleted N.".
const QString mistake = " Ctrl+Z if that was a mistake.";

// Next week (Monday 9 March) is loaded at start-up; the one after it is not.
const Day nextMonday{2026, 3, 9};
// Seven days after nextMonday's Tuesday is laterTuesday, so laterTuesday lies in the week that is
// not loaded at start-up.
const Day nextTuesday{2026, 3, 10};
const Day laterTuesday{2026, 3, 17};

// Checks done every 5 ms while qWait runs pending events, until it holds or ms milliseconds pass.
// It then returns a last evaluation, so a condition that turns true during the final wait still
// counts. With the default it gives up after about two seconds.
bool becomes(const std::function<bool()>& done, int ms = 2000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(5);
    return done();
}

// Adds each title at place in list order and returns the ids in that same order. The optional from
// add is dereferenced, so callers pass only titles that are not blank.
QList<QUuid> addAll(AppModel& m, const QStringList& titles, const Place& place = today)
{
    QList<QUuid> ids;
    for (const QString& title : titles)
        ids.append(*m.add(title, place));
    return ids;
}

QStringList titlesOf(const QList<Thing>& things)
{
    QStringList out;
    for (const Thing& t : things)
        out.append(t.title);
    return out;
}

// Gives nullopt both for an empty selection and for one of several things. A check against nullopt
// therefore passes in either case.
std::optional<QString> selectedTitle(const AppModel& m)
{
    if (m.selection().ids().size() != 1)
        return std::nullopt;
    return m.planner().thing(*m.selection().ids().begin())->title;
}

} // namespace

TEST(AppModelThings, AddingAndRenaming)
{
    ModelHarness h;
    AppModel& m = h.start();
    // A title of only whitespace adds nothing and leaves no undo step.
    EXPECT_EQ(m.add(" \t\n", today), std::nullopt);
    EXPECT_TRUE(m.undoStack().isEmpty());

    // Surrounding whitespace is trimmed on add, and again on rename below.
    const QUuid milk = *m.add("  buy milk ", today);
    EXPECT_EQ(titlesOn(m, today), QStringList{"buy milk"});
    m.rename(milk, "\n oat milk  \n");
    EXPECT_EQ(titlesOn(m, today), QStringList{"oat milk"});
    // The rename reaches this week's file, and its line carries a sync tag.
    EXPECT_TRUE(h.text("2026-W10.md").contains("- [ ] oat milk {sync:"));
    // Two steps: one for the add, one for the rename.
    EXPECT_EQ(m.undoStack().size(), 2);

    // A blank title deletes the thing, without a toast.
    m.rename(milk, "   ");
    EXPECT_TRUE(titlesOn(m, today).isEmpty());
    EXPECT_EQ(m.toast(), std::nullopt);
    m.undo();
    EXPECT_EQ(titlesOn(m, today), QStringList{"oat milk"});
}

// Each operation on one thing (toggle, move, mark, update) is its own undo step, and operations on
// unknown ids record nothing.
TEST(AppModelThings, OneThingChangesAreOneUndoStepEach)
{
    ModelHarness h;
    AppModel& m = h.start();
    const QList<QUuid> ids = addAll(m, {"a", "b", "c"});
    const qsizetype before = m.undoStack().size();

    m.toggle(ids[0]);
    m.move(ids[2], today, 0);
    m.move(ids[0], Place::onDay(thursday), std::nullopt);
    m.setMark(ids[1], Mark::Red);
    m.update(ids[1], [](Thing& t) { t.steps.append(Step{"first", false}); });
    // Five operations give five steps.
    EXPECT_EQ(m.undoStack().size(), before + 5);
    // Trace: a,b,c; moving c to index 0 gives c,a,b; moving a to thursday leaves c,b.
    EXPECT_EQ(titlesOn(m, today), (QStringList{"c", "b"}));
    EXPECT_EQ(titlesOn(m, Place::onDay(thursday)), QStringList{"a"});
    const Thing b = *m.planner().thing(ids[1]);
    EXPECT_EQ(b.mark, Mark::Red);
    EXPECT_EQ(b.steps, (QList<Step>{{"first", false}}));
    EXPECT_TRUE(m.planner().thing(ids[0])->done);

    // Unknown ids change nothing and leave no undo entry.
    const QUuid gone = QUuid::createUuid();
    m.toggle(gone);
    m.setMark(gone, Mark::Green);
    m.move(gone, today, std::nullopt);
    EXPECT_EQ(m.undoStack().size(), before + 5);
}

// After a deletion, the neighbour of the deleted things becomes the single selection and the
// anchor, and the open popover closes. The deletion is one undo step with a counted toast.
TEST(AppModelThings, TheNeighbourTakesOverTheSelectionOfDeletedThings)
{
    struct Case {
        const char* name;
        QStringList things;
        QStringList deleting;
        bool asSelection;  // deleteSelection of these, else deleteThing of the one
        std::optional<QString> selected;
        QString toast;
    };
    // In these cases the survivor after the deleted things is chosen, and the one before them when
    // none follows. For example, deleting b,c,d from a..e selects e, but deleting c,d,e selects b.
    // With nothing left, the selection is empty.
    const QList<Case> cases{
        {"the only thing", {"a"}, {"a"}, false, std::nullopt, "Deleted." + mistake},
        {"the first", {"a", "b", "c"}, {"a"}, false, "b", "Deleted." + mistake},
        {"the middle", {"a", "b", "c"}, {"b"}, false, "c", "Deleted." + mistake},
        {"the last", {"a", "b", "c"}, {"c"}, false, "b", "Deleted." + mistake},
        {"one selected", {"a", "b", "c"}, {"b"}, true, "c", "Deleted." + mistake},
        {"three in the middle", {"a", "b", "c", "d", "e"}, {"b", "c", "d"}, true, "e", "Deleted 3." + mistake},
        {"three at the end", {"a", "b", "c", "d", "e"}, {"c", "d", "e"}, true, "b", "Deleted 3." + mistake},
        {"three apart", {"a", "b", "c", "d", "e"}, {"a", "c", "e"}, true, "b", "Deleted 3." + mistake},
        {"all of them", {"a", "b"}, {"a", "b"}, true, std::nullopt, "Deleted 2." + mistake},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelHarness h;
        AppModel& m = h.start();
        addAll(m, c.things);
        QSet<QUuid> deleting;
        for (const QString& title : c.deleting)
            deleting.insert(idOf(m.planner(), title));
        m.selection().setIDs(deleting);
        // The anchor is the first thing deleted, and the popover is opened on the last one. This
        // lets the checks show that both are cleared or replaced.
        m.selection().setAnchor(idOf(m.planner(), c.deleting.first()));
        m.otherApps().setSelectedExternal(QStringLiteral("todo-1"));
        m.setOpened(idOf(m.planner(), c.deleting.last()));
        const qsizetype before = m.undoStack().size();

        if (c.asSelection)
            m.deleteSelection(false);
        else
            m.deleteThing(idOf(m.planner(), c.deleting.first()), false);

        QStringList left = c.things;
        for (const QString& title : c.deleting)
            left.removeAll(title);
        EXPECT_EQ(titlesOn(m, today), left);
        EXPECT_EQ(selectedTitle(m), c.selected);
        // The anchor is present exactly when a neighbour took over the selection.
        EXPECT_EQ(m.selection().anchor().has_value(), c.selected.has_value());
        EXPECT_EQ(m.opened(), std::nullopt);
        EXPECT_EQ(m.toast(), c.toast);
        // However many things go, the deletion is a single undo step, and the one undo brings them
        // all back in their former order.
        EXPECT_EQ(m.undoStack().size(), before + 1);
        m.undo();
        EXPECT_EQ(titlesOn(m, today), c.things);
    }
}

// Menu deletion depends on whether the clicked thing is part of the selection. A quiet deletion
// keeps the earlier toast. An empty selection or a missing id does nothing.
TEST(AppModelThings, DeletingQuietlyAndFromTheMenu)
{
    ModelHarness h;
    AppModel& m = h.start();
    const QList<QUuid> ids = addAll(m, {"a", "b", "c", "d"});

    // Part of a selection of several: the whole selection goes.
    m.selection().setIDs({ids[0], ids[1]});
    // ids[1] is in a two-thing selection, so both a and b go and the neighbour c is selected.
    m.deleteFromMenu(ids[1]);
    EXPECT_EQ(titlesOn(m, today), (QStringList{"c", "d"}));
    EXPECT_EQ(m.toast(), "Deleted 2." + mistake);
    EXPECT_EQ(selectedTitle(m), "c");

    // Not selected: only that thing, and the selection stays.
    m.deleteFromMenu(ids[3]);
    EXPECT_EQ(titlesOn(m, today), QStringList{"c"});
    EXPECT_EQ(m.selection().ids(), QSet<QUuid>{ids[2]});

    // Cut deletes quietly.
    m.showToast(QStringLiteral("earlier"));
    // The true argument makes the deletion leave the toast as it was.
    m.deleteSelection(true);
    EXPECT_TRUE(titlesOn(m, today).isEmpty());
    EXPECT_EQ(m.toast(), "earlier");

    // Nothing selected, or a thing that is gone: nothing happens, not even a toast.
    const qsizetype steps = m.undoStack().size();
    m.deleteSelection(false);
    m.deleteThing(ids[0], false);
    EXPECT_EQ(m.undoStack().size(), steps);
    EXPECT_EQ(m.toast(), "earlier");
}

// Labels name a day by weekday, day number and month. A list is named by its heading in
// eventually.md, and a month by its month with "roughly".
TEST(AppModelThings, LabelsOfPlaces)
{
    ModelHarness h;
    // The headings define three lists: index 0 eventually, 1 home, 2 trip. The cases at indices 3,
    // 9 and -1 show that any index outside them is labelled like list 0.
    h.put("eventually.md", "# eventually\n\n## eventually\n\n## home\n\n## trip\n");
    AppModel& m = h.start();
    const QList<std::pair<Place, QString>> cases{
        {Place::onDay(Day{2024, 3, 5}), "tue 5 mar"},
        {Place::onDay(Day{2026, 12, 27}), "sun 27 dec"},
        {Place::onDay(Day{2027, 1, 16}), "sat 16 jan"},
        {Place::inList(0), "eventually"},
        {Place::inList(2), "trip"},
        {Place::inList(3), "eventually"},
        {Place::inList(9), "eventually"},
        {Place::inList(-1), "eventually"},
        {Place::inMonth(MonthKey{2026, 3}), "mar, roughly"},
        {Place::inMonth(MonthKey{2031, 11}), "nov, roughly"},
    };
    for (const auto& [place, label] : cases)
        EXPECT_EQ(m.label(place), label);
}

// Moving the open thing to a day on the current board is silent and keeps its popover open. A day
// off the board gets a "Moved to" toast and closes the popover.
TEST(AppModelThings, MovingToADay)
{
    struct Case {
        const char* name;
        Mode mode;
        Day target;
        std::optional<QString> toast;
    };
    // The March month board runs through the Sunday after the month ends. April 5 is still on it,
    // so that move is silent, while April 6 is past it and gets a toast.
    const QList<Case> cases{
        {"another day of the week", Mode::Week, friday, std::nullopt},
        {"a day of next week", Mode::Week, nextTuesday, "Moved to tue 10 mar."},
        {"a day of the month board", Mode::Month, Day{2026, 3, 31}, std::nullopt},
        {"a day of April on the March board", Mode::Month, Day{2026, 4, 5}, std::nullopt},
        {"a day past the month board", Mode::Month, Day{2026, 4, 6}, "Moved to mon 6 apr."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelHarness h;
        AppModel& m = h.start();
        m.setMode(c.mode);
        const QUuid id = *m.add("renew the passport", today);
        m.setOpened(id);
        m.setDay(id, c.target);
        EXPECT_EQ(titlesOn(m, Place::onDay(c.target)), QStringList{"renew the passport"});
        EXPECT_EQ(m.toast(), c.toast);
        // The popover stays open exactly when no toast was shown.
        EXPECT_EQ(m.opened(), c.toast ? std::nullopt : std::optional<QUuid>(id));
    }
}

TEST(AppModelThings, MovingToADayOfAWeekNotLoadedKeepsThatWeeksThings)
{
    ModelHarness h;
    // Writes a file for a week that is not loaded at start-up, holding one open thing on
    // laterTuesday.
    h.put("2026-W12.md", weekFile(Day{2026, 3, 16}, {{laterTuesday, {"- [ ] dentist"}}}));
    AppModel& m = h.start();
    const QUuid id = *m.add("renew the passport", today);

    // The day it already has: nothing at all.
    const qsizetype steps = m.undoStack().size();
    m.setDay(id, wednesday);
    EXPECT_EQ(m.undoStack().size(), steps);
    EXPECT_EQ(m.toast(), std::nullopt);

    m.setDay(id, laterTuesday);
    // The moved thing follows dentist, so the week was read from its file before the move rather
    // than written over.
    EXPECT_EQ(titlesOn(m, Place::onDay(laterTuesday)), (QStringList{"dentist", "renew the passport"}));
    EXPECT_EQ(m.toast(), "Moved to tue 17 mar.");
    const QString file = h.text("2026-W12.md");
    EXPECT_TRUE(file.contains("- [ ] dentist"));
    EXPECT_TRUE(file.contains("- [ ] renew the passport"));
    // Loading that week and moving into it together make one undo step.
    EXPECT_EQ(m.undoStack().size(), steps + 1);

    // Undo takes the thing back and leaves the week loaded with its own things.
    m.undo();
    EXPECT_EQ(titlesOn(m, Place::onDay(laterTuesday)), QStringList{"dentist"});
    EXPECT_TRUE(h.text("2026-W12.md").contains("- [ ] dentist"));
    EXPECT_EQ(titlesOn(m, today), QStringList{"renew the passport"});

    // A thing that is gone goes nowhere and says nothing.
    m.showToast(QStringLiteral("earlier"));
    m.setDay(QUuid::createUuid(), laterTuesday);
    EXPECT_EQ(m.toast(), "earlier");
}

// notThisWeek moves a thing on a day seven days later, into a week that is loaded from its file on
// demand. The selection passes to the neighbour, and undo puts the thing back in its old position.
TEST(AppModelThings, NotThisWeekIntoAWeekNotLoaded)
{
    ModelHarness h;
    h.put("2026-W11.md", weekFile(nextMonday, {{nextTuesday, {"- [ ] slides", "- [ ] call mum"}}}));
    h.put("2026-W12.md", weekFile(Day{2026, 3, 16}, {{laterTuesday, {"- [ ] dentist"}}}));
    AppModel& m = h.start();
    // Shows next week, where slides sits on nextTuesday.
    m.go(1);
    const QUuid slides = idOf(m.planner(), "slides");
    m.selection().select(slides);

    m.notThisWeek({slides});
    EXPECT_EQ(titlesOn(m, Place::onDay(laterTuesday)), (QStringList{"dentist", "slides"}));
    EXPECT_EQ(m.planner().thing(slides)->zs, 1);
    EXPECT_EQ(m.toast(), "Not this week. Fair.");
    // slides was first of two on its day, so call mum, the one after it, takes the selection.
    EXPECT_EQ(selectedTitle(m), "call mum");
    const QString file = h.text("2026-W12.md");
    EXPECT_TRUE(file.contains("- [ ] dentist"));
    EXPECT_TRUE(file.contains("- [ ] slides"));

    m.undo();
    EXPECT_EQ(titlesOn(m, Place::onDay(nextTuesday)), (QStringList{"slides", "call mum"}));
    EXPECT_EQ(titlesOn(m, Place::onDay(laterTuesday)), QStringList{"dentist"});
}

// Only things on days move. Things in lists and months stay and are not counted in the toast. If
// none of the given things can move, there is no step, no toast and no change to the selection.
TEST(AppModelThings, NotThisWeekCountsOnlyTheThingsThatMoved)
{
    ModelHarness h;
    AppModel& m = h.start();
    const QUuid thu = *m.add("thu", Place::onDay(thursday));
    const QUuid fri = *m.add("fri", Place::onDay(friday));
    const QUuid listed = *m.add("listed", Place::inList(0));
    const QUuid monthly = *m.add("monthly", Place::inMonth(MonthKey{2026, 3}));

    // Lists and months have no next week: they stay, and are not counted.
    m.selection().setIDs({listed});
    const qsizetype steps = m.undoStack().size();
    m.notThisWeek({listed, monthly});
    EXPECT_EQ(m.undoStack().size(), steps);
    EXPECT_EQ(m.toast(), std::nullopt);
    EXPECT_EQ(m.selection().ids(), QSet<QUuid>{listed});

    // Four ids are given but only thu and fri are on days, so the toast counts 2. The selection is
    // emptied even though listed stays.
    m.notThisWeek({thu, listed, fri, monthly});
    EXPECT_EQ(m.toast(), "2 moved to next week. Fair.");
    EXPECT_EQ(titlesOn(m, Place::onDay(thursday.adding(7))), QStringList{"thu"});
    EXPECT_EQ(titlesOn(m, Place::onDay(friday.adding(7))), QStringList{"fri"});
    EXPECT_EQ(titlesOn(m, Place::inList(0)), QStringList{"listed"});
    EXPECT_EQ(m.planner().thing(listed)->zs, 0);
    EXPECT_TRUE(m.selection().ids().isEmpty());
    EXPECT_EQ(m.undoStack().size(), steps + 1);

    // With one thing moved, the toast uses the singular wording without a count.
    m.notThisWeek({listed, thu});
    EXPECT_EQ(m.toast(), "Not this week. Fair.");
    EXPECT_EQ(m.planner().thing(thu)->zs, 2);
}

// Pushing the rest of the week moves each open thing from the shown week to seven days later. Done
// things stay. The moved things are written into the following week's file alongside what it
// already held.
TEST(AppModelThings, PushingTheRestOfTheWeekIntoAWeekNotLoaded)
{
    ModelHarness h;
    h.put("2026-W11.md", weekFile(nextMonday, {{nextMonday, {"- [ ] slides", "- [x] rent"}},
                                               {Day{2026, 3, 12}, {"- [ ] call mum"}}}));
    h.put("2026-W12.md", weekFile(Day{2026, 3, 16}, {{Day{2026, 3, 16}, {"- [ ] dentist"}}}));
    AppModel& m = h.start();
    m.go(1);

    m.pushRestOfWeek();
    // Two things move, slides and call mum. rent is marked done and stays on its day.
    EXPECT_EQ(m.toast(), "2 moved to next week. we've all been there.");
    EXPECT_EQ(titlesOn(m, Place::onDay(nextMonday)), QStringList{"rent"});
    // slides arrives after dentist, which was already on that day in the file.
    EXPECT_EQ(titlesOn(m, Place::onDay(Day{2026, 3, 16})), (QStringList{"dentist", "slides"}));
    EXPECT_EQ(titlesOn(m, Place::onDay(Day{2026, 3, 19})), QStringList{"call mum"});
    EXPECT_EQ(m.planner().thing(idOf(m.planner(), "slides"))->zs, 1);
    EXPECT_EQ(m.planner().thing(idOf(m.planner(), "dentist"))->zs, 0);
    const QString file = h.text("2026-W12.md");
    EXPECT_TRUE(file.contains("- [ ] dentist"));
    EXPECT_TRUE(file.contains("- [ ] slides"));
    EXPECT_TRUE(file.contains("- [ ] call mum"));

    // Nothing open is left: no change, no undo entry, no file written.
    const qsizetype steps = m.undoStack().size();
    // The harness is aged first, so h.fresh() below reflects only what this second push does.
    h.age();
    m.pushRestOfWeek();
    EXPECT_EQ(m.toast(), "Nothing left to move.");
    EXPECT_EQ(m.undoStack().size(), steps);
    EXPECT_TRUE(h.fresh().isEmpty());

    // One thing reads the same way.
    m.goToday();
    m.add("the one", Place::onDay(friday));
    m.pushRestOfWeek();
    EXPECT_EQ(m.toast(), "1 moved to next week. we've all been there.");
}

// Only today and the days after it are pushed. A thing still open on an earlier day of the week
// keeps its place.
TEST(AppModelThings, PushingTheRestLeavesThePastDaysOfTheWeek)
{
    ModelHarness h;
    AppModel& m = h.start();
    // Open on a day before today (roll-over happens only at start and on a new day).
    m.add("left on monday", Place::onDay(monday));
    m.add("today's", today);
    m.pushRestOfWeek();
    EXPECT_EQ(titlesOn(m, Place::onDay(monday)), QStringList{"left on monday"});
    EXPECT_EQ(titlesOn(m, Place::onDay(wednesday.adding(7))), QStringList{"today's"});
    EXPECT_EQ(m.toast(), "1 moved to next week. we've all been there.");
}

// Setting a weekly repeat is one undo step. That step also places a copy in the loaded week ahead
// and writes repeats.md. Undo removes both the rule and the copy.
TEST(AppModelThings, ARepeatFillsTheLoadedWeeksAheadInTheSameStep)
{
    ModelHarness h;
    AppModel& m = h.start();
    const QUuid plants = *m.add("water the plants", today);
    const qsizetype steps = m.undoStack().size();

    m.setRepeat(plants, RepeatKind::Weekly);
    EXPECT_EQ(m.undoStack().size(), steps + 1);
    EXPECT_EQ(titlesOn(m, Place::onDay(wednesday.adding(7))), QStringList{"water the plants"});
    EXPECT_EQ(m.planner().repeats.size(), 1);
    EXPECT_TRUE(h.text("repeats.md").contains("water the plants"));

    m.undo();
    EXPECT_TRUE(titlesOn(m, Place::onDay(wednesday.adding(7))).isEmpty());
    EXPECT_TRUE(m.planner().repeats.isEmpty());

    // The weeks loaded later get theirs when they come on screen.
    m.redo();
    // After redo, showing the week two ahead loads it, and its copy is filled in then rather than
    // in the original step.
    m.go(2);
    EXPECT_EQ(titlesOn(m, Place::onDay(wednesday.adding(14))), QStringList{"water the plants"});
}

// With no notification service on the bus, setting a reminder still stores the time and writes it
// to the week file. A toast explains why nothing will notify.
TEST(AppModelThings, AReminderWithoutNotificationsSaysSo)
{
    ModelHarness h;  // its bus is no bus: no notification service
    AppModel& m = h.start();
    const QUuid id = *m.add("call mum", today);

    m.setReminder(id, TimeOfDay{18, 30});
    EXPECT_EQ(m.planner().thing(id)->remind, (TimeOfDay{18, 30}));
    EXPECT_TRUE(h.text("2026-W10.md").contains("18:30"));
    // The toast comes asynchronously, so the check polls for it before comparing the text.
    ASSERT_TRUE(becomes([&] { return m.toast().has_value(); }));
    EXPECT_EQ(m.toast(), "Notifications are off for Pemby Planner. System Settings can fix that.");
}

// A private bus with the notifications service name registered lets the reminder be scheduled
// without any toast. Clearing the reminder withdraws the scheduled notification.
TEST(AppModelThings, AReminderWithNotificationsIsScheduledQuietly)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection desktop = bus.connect(QStringLiteral("desktop"));
    // The service name is owned on a separate connection, so the planner's connection finds the
    // service present on the same bus.
    ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ModelHarness h;
    h.bus = bus.connect(QStringLiteral("planner"));
    AppModel& m = h.start();
    const QUuid id = *m.add("call mum", today);

    m.setReminder(id, TimeOfDay{18, 30});
    ASSERT_TRUE(becomes([&] { return h.scheduler().pendingIdentifiers().size() == 1; }));
    // The pause gives a late toast time to appear before the check that there is none. The shorter
    // pause after clearing serves the same purpose.
    QTest::qWait(200);
    EXPECT_EQ(m.toast(), std::nullopt);

    // Clearing asks nothing and withdraws the notification.
    m.setReminder(id, std::nullopt);
    ASSERT_TRUE(becomes([&] { return h.scheduler().pendingIdentifiers().isEmpty(); }));
    EXPECT_EQ(m.planner().thing(id)->remind, std::nullopt);
    QTest::qWait(100);
    EXPECT_EQ(m.toast(), std::nullopt);
}

// Sent things are appended to list 0 in the order given, and the selection passes to the neighbour
// as in a deletion. An empty list makes no step.
TEST(AppModelThings, SendingToTheFirstList)
{
    ModelHarness h;
    AppModel& m = h.start();
    m.add("fix the bike", Place::inList(0));
    const QList<QUuid> ids = addAll(m, {"a", "b", "c"});
    m.selection().select(ids[1]);

    m.sendToEventually({ids[1]});
    EXPECT_EQ(titlesOn(m, Place::inList(0)), (QStringList{"fix the bike", "b"}));
    // b was between a and c, and c follows it, so c is selected.
    EXPECT_EQ(selectedTitle(m), "c");

    m.selection().setIDs({ids[0], ids[2]});
    // The ids are given as c then a, and they are appended in that order, not in board order. With
    // nothing left around them on the board, the selection is emptied.
    m.sendToEventually({ids[2], ids[0]});
    EXPECT_EQ(titlesOn(m, Place::inList(0)), (QStringList{"fix the bike", "b", "c", "a"}));
    EXPECT_TRUE(m.selection().ids().isEmpty());

    const qsizetype steps = m.undoStack().size();
    m.sendToEventually({});
    EXPECT_EQ(m.undoStack().size(), steps);
}

// Checks the board's columns in week and month mode, the board order of a selection, and the place
// a new thing goes to in each mode.
TEST(AppModelThings, ColumnsSelectionOrderAndThePlaceForANewThing)
{
    ModelHarness h;
    h.put("eventually.md", "# eventually\n\n## eventually\n\n## home\n- [ ] fix the shelf\n");
    AppModel& m = h.start();
    const QUuid shelf = idOf(m.planner(), "fix the shelf");
    const QUuid monthly = *m.add("sort the photos", Place::inMonth(MonthKey{2026, 3}));
    const QUuid late = *m.add("next week", Place::onDay(nextTuesday));
    const QUuid thu = *m.add("thu", Place::onDay(thursday));

    QList<Place> week;
    for (int i = 0; i < 7; ++i)
        week.append(Place::onDay(monday.adding(i)));
    // The seven days of today's week, then one column per list; eventually.md defines two lists
    // here.
    EXPECT_EQ(m.columns(), (week + QList<Place>{Place::inList(0), Place::inList(1)}));
    EXPECT_EQ(m.placeForNew(), today);

    // Selected things off the board are left out; the anchor leads while selected.
    m.selection().setIDs({shelf, late, thu});
    // late is on next week, off the board, so it is dropped. The rest follow column order:
    // thursday's thing, then list 1's shelf.
    EXPECT_EQ(titlesOf(m.selection().orderedThings()), (QStringList{"thu", "fix the shelf"}));
    EXPECT_EQ(m.selection().primary(), thu);
    m.selection().setAnchor(shelf);
    EXPECT_EQ(m.selection().primary(), shelf);
    // The primary selected thing sits in list 1, so a new thing starts in that list.
    EXPECT_EQ(m.placeForNew(), Place::inList(1));

    m.settings().setShowLists(false);
    EXPECT_EQ(m.columns(), week);

    // The month board: every day of its weeks, then the month itself.
    m.setMode(Mode::Month);
    const QList<Place> columns = m.columns();
    // Six weeks of seven day cells plus the month's own column make 43, so index 41 is the last
    // day and index 42 the month.
    ASSERT_EQ(columns.size(), 6 * 7 + 1);
    EXPECT_EQ(columns.first(), Place::onDay(Day{2026, 2, 23}));
    EXPECT_EQ(columns[41], Place::onDay(Day{2026, 4, 5}));
    EXPECT_EQ(columns.last(), Place::inMonth(MonthKey{2026, 3}));
    m.selection().setIDs({monthly, late, thu});
    m.selection().setAnchor(monthly);
    // In month mode next week is on the board, so late is kept. The order is by column: thu, then
    // late, then the month column last.
    EXPECT_EQ(m.selection().orderedIDs(), (QList<QUuid>{thu, late, monthly}));
    EXPECT_EQ(m.selection().primary(), monthly);
    EXPECT_EQ(m.placeForNew(), Place::inMonth(MonthKey{2026, 3}));
    // The days of the month board are cells with no line to type into: a new thing
    // goes into the month's own column, whatever is selected in them.
    m.selection().select(thu);
    EXPECT_EQ(m.placeForNew(), Place::inMonth(MonthKey{2026, 3}));
    m.selection().select(std::nullopt);
    EXPECT_EQ(m.placeForNew(), Place::inMonth(MonthKey{2026, 3}));

    // A week without today starts new things on its first day.
    m.setMode(Mode::Week);
    // The week shown after go(1) does not contain today, so new things start on its first day.
    // Notes mode goes back to today.
    m.go(1);
    EXPECT_EQ(m.placeForNew(), Place::onDay(nextMonday));
    m.setMode(Mode::Notes);
    EXPECT_EQ(m.placeForNew(), today);
}

// Selecting one thing also sets it as the anchor and clears the other app's selection. Selecting
// nothing clears both the selection and the anchor.
TEST(AppModelThings, SelectingOneThingEndsTheOtherAppsSelection)
{
    ModelHarness h;
    AppModel& m = h.start();
    const QList<QUuid> ids = addAll(m, {"a", "b"});
    m.selection().setIDs({ids[0], ids[1]});
    m.otherApps().setSelectedExternal(QStringLiteral("todo-1"));
    m.selection().select(ids[1]);
    EXPECT_EQ(m.selection().ids(), QSet<QUuid>{ids[1]});
    EXPECT_EQ(m.selection().anchor(), ids[1]);
    EXPECT_EQ(m.otherApps().selectedExternal(), std::nullopt);
    m.selection().select(std::nullopt);
    EXPECT_TRUE(m.selection().ids().isEmpty());
    EXPECT_EQ(m.selection().anchor(), std::nullopt);
}
