/*
 * Tests that undo and redo in the app model restore the planner's own edits, rewrite the files
 * those edits touched and queue publication to the family store, while leaving alone what other
 * programs wrote. Each test starts a ModelHarness, commits edits through add or commit, and then
 * checks the undo and redo stacks, the rows in the family store, and the reminder requests held by
 * the harness's scheduler. The tests call h.age() just before the step whose writes h.fresh() is
 * then expected to list, and they call waitForSync before reading store rows.
 */
#include "appmodel.h"
#include "boardselection.h"
#include "modelharness.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const Day wednesday{2026, 3, 4};
const Day thursday{2026, 3, 5};
const Place today = Place::onDay(wednesday);
const QString thisWeek = "2026-W10.md";

// Each call is a commit of its own, so it is one entry on the undo stack; the place defaults to
// today, Wednesday 2026-03-04.
void add(AppModel& m, const QString& title, const Place& place = today)
{
    m.commit([&](Planner& p) { p.add(title, place); });
}

// Reads every row the store holds and looks for one whose id equals the given sync id string.
bool liveRow(FamilyStore& store, const QString& id)
{
    const QList<SharedThing> rows = store.allThings().value();
    return std::any_of(rows.cbegin(), rows.cend(), [&](const SharedThing& r) { return r.id == id; });
}

class AppModelUndo : public ::testing::Test {
protected:
    // Set in the constructor because each test calls h.start() only later, in its own body.
    AppModelUndo() { h.syncDelay = 10ms; }
    ModelHarness h;
};

} // namespace

TEST_F(AppModelUndo, ACommitThatChangesNothingLeavesNoTrace)
{
    AppModel& m = h.start();
    add(m, "buy milk");
    add(m, "call mum");
    m.undo();
    ASSERT_TRUE(waitForSync(m));
    // The earlier undo's save and publication are done and aged, so whatever the no-op commit
    // wrote would show up in h.fresh().
    h.age();
    const QUuid milk = idOf(m.planner(), "buy milk");

    // The title is set to what it already is; the stacks stay at one undo ("buy milk") and one
    // redo ("call mum").
    m.commit([&](Planner& p) { p.update(milk, [](Thing& t) { t.title = QStringLiteral("buy milk"); }); });
    EXPECT_EQ(m.undoStack().size(), 1);
    EXPECT_EQ(m.redoStack().size(), 1);
    EXPECT_TRUE(h.fresh().isEmpty());
    EXPECT_FALSE(m.publicationPending());
}

TEST_F(AppModelUndo, KeepsTheNewest100Changes)
{
    AppModel& m = h.start();
    // The loop runs 0 to 100, which is 101 commits, one more than the limit, so "0" falls off the
    // stack and is what stays on the board after every undo, with 100 entries on redo.
    for (int i = 0; i <= 100; ++i)
        add(m, QString::number(i));
    EXPECT_EQ(m.undoStack().size(), AppModel::undoLimit);
    while (!m.undoStack().isEmpty())
        m.undo();
    EXPECT_EQ(titlesOn(m, today), QStringList{"0"});
    EXPECT_EQ(m.redoStack().size(), 100);

    // An empty stack: nothing at all, not even a save.
    ASSERT_TRUE(waitForSync(m));
    h.age();
    // Counts plannerChanged emissions from here on; undo on an empty stack must emit none.
    SignalCount planner(m, &AppModel::plannerChanged);
    m.undo();
    EXPECT_EQ(planner(), 0);
    EXPECT_TRUE(h.fresh().isEmpty());
    EXPECT_FALSE(m.publicationPending());
}

TEST_F(AppModelUndo, UndoThenRedoRestoresThePlanAndSavesBoth)
{
    AppModel& m = h.start();
    add(m, "buy milk");
    const Planner before = m.planner();
    // Wednesday 2026-03-04 and Thursday 2026-03-05 both lie in the week from 2026-03-02, so undo
    // and redo each write only 2026-W10.md.
    m.commit([&](Planner& p) { p.move(idOf(p, "buy milk"), Place::onDay(thursday)); });
    const Planner after = m.planner();

    h.age();
    m.undo();
    EXPECT_EQ(m.planner(), before);
    EXPECT_EQ(h.fresh(), QStringList{thisWeek});
    EXPECT_TRUE(m.publicationPending());
    EXPECT_TRUE(h.text(thisWeek).contains("## wed 2026-03-04\n- [ ] buy milk"));

    h.age();
    m.redo();
    EXPECT_EQ(m.planner(), after);
    EXPECT_EQ(h.fresh(), QStringList{thisWeek});
    EXPECT_TRUE(h.text(thisWeek).contains("## thu 2026-03-05\n- [ ] buy milk"));
    EXPECT_TRUE(m.redoStack().isEmpty());

    // A new change empties redo.
    m.undo();
    add(m, "call mum");
    EXPECT_TRUE(m.redoStack().isEmpty());
}

TEST_F(AppModelUndo, UndoForgetsTheSelectionOfThingsItTakesAway)
{
    AppModel& m = h.start();
    add(m, "buy milk");
    add(m, "call mum");
    const QUuid milk = idOf(m.planner(), "buy milk");
    const QUuid mum = idOf(m.planner(), "call mum");
    m.selection().setIDs({milk, mum});
    m.selection().setAnchor(mum);
    // The anchor, the opened thing and the inline edit all point at "call mum", which the undo
    // takes away.
    m.setOpened(mum);
    m.setEditing(Editing::thing(mum));

    m.undo();
    EXPECT_EQ(m.selection().ids(), QSet<QUuid>{milk});
    EXPECT_EQ(m.selection().anchor(), std::nullopt);
    EXPECT_EQ(m.opened(), std::nullopt);
    EXPECT_EQ(m.editing(), std::nullopt) << "the inline edit of a thing that is gone ends with it";

    m.redo();
    // This time everything points at "buy milk", which survives undoing "call mum", so the anchor
    // and the opened thing stay.
    m.selection().setIDs({milk, mum});
    m.selection().setAnchor(milk);
    m.setOpened(milk);
    m.undo();
    EXPECT_EQ(m.selection().anchor(), milk);
    EXPECT_EQ(m.opened(), milk);
}

TEST_F(AppModelUndo, UndoKeepsAWeekLoadedAfterTheSnapshot)
{
    const QString far = "0F0F0F0F-0000-4000-8000-000000000001";
    // 2026-W15.md is not loaded at start, so its thing has no store row until m.go(5) brings it
    // in.
    h.put("2026-W15.md", weekFile(Day{2026, 4, 6}, {{Day{2026, 4, 7}, {"- [ ] renew the passport {sync:" + far + "}"}}}));
    AppModel& m = h.start();
    ASSERT_TRUE(waitForSync(m));
    EXPECT_FALSE(liveRow(h.family(), far)) << "the week is not loaded yet";

    add(m, "buy milk");
    m.go(5);
    ASSERT_TRUE(waitForSync(m));
    ASSERT_TRUE(liveRow(h.family(), far));

    // The undone snapshot predates the load of W15, yet the far week's thing stays on the board,
    // in its file and in the store.
    m.undo();
    EXPECT_EQ(titlesOn(m, Place::onDay(Day{2026, 4, 7})), QStringList{"renew the passport"});
    EXPECT_TRUE(h.text("2026-W15.md").contains("renew the passport"));
    ASSERT_TRUE(waitForSync(m));
    EXPECT_TRUE(liveRow(h.family(), far));
    EXPECT_TRUE(titlesOn(m, today).isEmpty());

    m.redo();
    EXPECT_EQ(titlesOn(m, Place::onDay(Day{2026, 4, 7})), QStringList{"renew the passport"});
    EXPECT_EQ(titlesOn(m, today), QStringList{"buy milk"});
}

// Undo and redo take back and bring back the planner's own edits, never what another
// program wrote meanwhile, also in the same files.
TEST_F(AppModelUndo, UndoNeverRevertsAFileChangedOutside)
{
    h.put("eventually.md", "# eventually\n\n## eventually\n- [ ] fix the bike light\n");
    AppModel& m = h.start();
    add(m, "buy milk");
    add(m, "dune", Place::inList(0));
    // Leaves "dune" on the redo stack, so the redos below cover both stacks.
    m.undo();  // something on the redo stack as well

    // Another program adds a line to this week and rewrites the lists.
    QString week = h.text(thisWeek);
    // The index just past the newline that ends the "buy milk" line, so the phone's line goes
    // straight after it.
    const qsizetype milkEnd = week.indexOf(u'\n', week.indexOf("- [ ] buy milk")) + 1;
    week.insert(milkEnd, "- [ ] from the phone\n");
    h.put(thisWeek, week);
    h.put("eventually.md", "# eventually\n\n## eventually\n- [ ] fix the bike light\n- [ ] from the laptop\n");
    m.refresh(h.now());
    EXPECT_EQ(titlesOn(m, today), (QStringList{"buy milk", "from the phone"}));

    // Takes back only "buy milk"; the lines the phone and the laptop added stay on the board and
    // in both files.
    m.undo();
    EXPECT_EQ(titlesOn(m, today), QStringList{"from the phone"});
    EXPECT_EQ(titlesOn(m, Place::inList(0)), (QStringList{"fix the bike light", "from the laptop"}));
    EXPECT_TRUE(h.text(thisWeek).contains("from the phone"));
    EXPECT_FALSE(h.text(thisWeek).contains("buy milk"));
    EXPECT_TRUE(h.text("eventually.md").contains("from the laptop"));
    EXPECT_FALSE(m.saveError()) << m.saveError().value_or(QString()).toStdString();

    // The first redo brings back "buy milk", the second "dune", which lands after the laptop's
    // line.
    m.redo();
    m.redo();
    EXPECT_EQ(titlesOn(m, today), (QStringList{"buy milk", "from the phone"}));
    EXPECT_EQ(titlesOn(m, Place::inList(0)), (QStringList{"fix the bike light", "from the laptop", "dune"}));
    EXPECT_TRUE(h.text(thisWeek).contains("from the phone"));
    EXPECT_TRUE(h.text("eventually.md").contains("from the laptop"));
}

TEST_F(AppModelUndo, AThingKeepsItsSyncIDAcrossUndo)
{
    // A line typed by hand carries no sync id; the one it gets must hold in every plan,
    // or undo would publish it under a second id.
    const Day tuesday{2026, 4, 7};
    h.put("2026-W15.md", weekFile(Day{2026, 4, 6}, {{tuesday, {"- [ ] typed by hand"}}}));
    AppModel& m = h.start();
    add(m, "buy milk");
    m.go(5);
    ASSERT_TRUE(waitForSync(m));
    // The hand-typed line has no sync id in its file, so the model gives it one once the week is
    // loaded.
    const auto syncID = m.planner().days.value(tuesday).first().syncID;
    ASSERT_TRUE(syncID);

    m.undo();
    EXPECT_EQ(m.planner().days.value(tuesday).first().syncID, syncID);
    ASSERT_TRUE(waitForSync(m));
    EXPECT_TRUE(liveRow(h.family(), syncID->toString()));
    // Exactly one row, so the undo did not publish the same thing a second time under a new id.
    EXPECT_EQ(h.family().allThings()->size(), 1);
}

// The reminders are worked out again only for the days a change touched; what they
// end up as must be what working out every week would give.
TEST_F(AppModelUndo, RemindersFollowAThingAcrossWeeksThroughUndoAndRedo)
{
    AppModel& m = h.start();
    const QUuid id = *m.add("call mum", today);
    m.update(id, [](Thing& t) { t.remind = TimeOfDay{18, 0}; });
    // Processes pending events first, so queued reminder changes reach the scheduler before it is
    // read.
    const auto pending = [&] {
        QCoreApplication::processEvents();
        return h.scheduler().pendingIdentifiers();
    };
    // An identifier joins the Monday of the week, the day, the time and the title; moving the
    // thing to 2026-03-11 puts it in the week from 2026-03-09.
    const QStringList here{"2026-03-02|2026-03-04|18:00|call mum"};
    const QStringList there{"2026-03-09|2026-03-11|18:00|call mum"};
    EXPECT_EQ(pending(), here);

    m.setDay(id, Day{2026, 3, 11});
    EXPECT_EQ(pending(), there) << "gone from the week it left";
    m.undo();
    EXPECT_EQ(pending(), here);
    m.redo();
    EXPECT_EQ(pending(), there);
    // Only a change to what reminds changes the requests; the rest of the day stays.
    const QUuid other = *m.add("no reminder", Place::onDay(Day{2026, 3, 11}));
    EXPECT_EQ(pending(), there);
    m.update(id, [](Thing& t) { t.title = QStringLiteral("call dad"); });
    EXPECT_EQ(pending(), QStringList{"2026-03-09|2026-03-11|18:00|call dad"});
    m.update(other, [](Thing& t) { t.remind = TimeOfDay{9, 0}; });
    EXPECT_EQ(pending(), (QStringList{"2026-03-09|2026-03-11|09:00|no reminder", "2026-03-09|2026-03-11|18:00|call dad"}));
    // With the other reminder cleared, an empty list after the toggle shows that the done thing's
    // reminder went too.
    m.update(other, [](Thing& t) { t.remind = std::nullopt; });
    m.toggle(id);
    EXPECT_EQ(pending(), QStringList{}) << "a done thing reminds of nothing";
}

TEST_F(AppModelUndo, RemindersCatchUpWithChangesWhoseSaveFailed)
{
    // Runs as root in CI: a regular file where the folder should be is what stops a write.
    h.folderName = "blocker/Pemby Planner";
    const QString blocker = h.root() + "/blocker";
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    AppModel& m = h.start();
    m.commit([](Planner& p) {
        if (const auto id = p.add(QStringLiteral("call the dentist"), today))
            p.update(*id, [](Thing& t) { t.remind = TimeOfDay{18, 0}; });
    });
    ASSERT_TRUE(m.saveError());
    QCoreApplication::processEvents();
    // While the save failed, no reminder was requested for the dentist.
    EXPECT_TRUE(h.scheduler().pendingIdentifiers().isEmpty());

    // The next good save is of another week; this week's reminder comes along.
    ASSERT_TRUE(QFile::remove(blocker));
    // 2026-03-12 falls in the week from 2026-03-09, not the week of the dentist's reminder.
    add(m, "pay rent", Place::onDay(Day{2026, 3, 12}));
    EXPECT_EQ(m.saveError(), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.scheduler().pendingIdentifiers(), QStringList{"2026-03-02|2026-03-04|18:00|call the dentist"});
}
