// The planner and a sibling edit the same things; whatever the timing, no edit of
// either side is lost, and where both changed the same field the planner's stays.
#include "appmodel.h"
#include "footnotenews.h"
#include "familyfiles.h"
#include "familystoresession.h"
#include "modelharness.h"
#include "otherapps.h"
#include "sqlite.h"
#include "textutil.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace std::chrono_literals;

namespace {

const Day wednesday{2026, 3, 4};
const Place today = Place::onDay(wednesday);
const QString thisWeek = "2026-W10.md";

using Agreed = FamilyStore::Agreed;

Agreed agreed(const QString& title, bool done = false, const std::optional<QString>& day = wednesday.iso())
{
    Agreed a;
    a.title = title;
    a.done = done;
    a.day = day;
    return a;
}

// A row of the planner's.
SharedThing ownRow(const QString& id, const QString& title)
{
    SharedThing row;
    row.id = id;
    row.title = title;
    row.sourceApp = "planner";
    return row;
}

void settle(AppModel& m)
{
    EXPECT_TRUE(waitForSync(m));
    EXPECT_TRUE(waitUntil([&] { return !m.ownChangePending(); })) << "the echo comes back";
    QTest::qWait(30);
}

// "call mum" and "buy milk" on today, published; their sync ids.
std::pair<QString, QString> publishTwo(AppModel& m)
{
    settle(m);
    m.commit([](Planner& p) {
        p.add(QStringLiteral("call mum"), today);
        p.add(QStringLiteral("buy milk"), today);
    });
    settle(m);
    return {m.planner().things(today)[0].syncID.value().toString(), m.planner().things(today)[1].syncID.value().toString()};
}

} // namespace

// Field by field: one side's change is taken, both sides' changes leave the plan's.
TEST(FamilySyncMerge, TakesWhatOnlyTheStoreChangedAndKeepsThePlansOwn)
{
    const Agreed base = agreed("buy milk");
    struct Case {
        const char* name;
        Agreed plan;
        Agreed stored;
        std::function<void(FamilyStoreSession::Take&)> expected;
        quint8 cut = 0;  // the fields of the stored row read cut short
    };
    Agreed renamedThere = base;
    renamedThere.title = "buy oat milk";
    Agreed tickedHere = base;
    tickedHere.done = true;
    Agreed renamedHere = base;
    renamedHere.title = "buy soy milk";
    Agreed blank = base;
    blank.title = "  ";
    Agreed movedThere = base;
    movedThere.day = "2026-03-09";
    Agreed notedThere = base;
    notedThere.note = "two litres";
    Agreed both = renamedThere;
    both.done = true;
    Agreed undatedThere = base;
    undatedThere.day.reset();
    Agreed notedAndTickedThere = notedThere;
    notedAndTickedThere.done = true;
    Agreed notedHere = base;
    notedHere.note = "one litre";
    Agreed notedAndMovedThere = notedThere;
    notedAndMovedThere.day = "2026-03-09";
    const Case cases[] = {
        {"nobody changed it", base, base, [](FamilyStoreSession::Take&) {}},
        {"renamed there", base, renamedThere, [](FamilyStoreSession::Take& t) { t.title = "buy oat milk"; }},
        {"ticked here, renamed there", tickedHere, renamedThere, [](FamilyStoreSession::Take& t) { t.title = "buy oat milk"; }},
        {"renamed on both sides", renamedHere, renamedThere,
         [](FamilyStoreSession::Take& t) { t.theirs.title = "buy oat milk"; }},
        {"renamed and ticked there", base, both,
         [](FamilyStoreSession::Take& t) {
             t.title = "buy oat milk";
             t.done = true;
         }},
        {"renamed to blanks there", base, blank, [](FamilyStoreSession::Take&) {}},
        {"moved there", base, movedThere, [](FamilyStoreSession::Take& t) { t.day = "2026-03-09"; }},
        {"a note there", base, notedThere,
         [](FamilyStoreSession::Take& t) { t.note = std::pair(std::optional<QString>(), QStringLiteral("two litres")); }},
        {"the same change on both sides", renamedThere, renamedThere, [](FamilyStoreSession::Take&) {}},
        {"noted on both sides, moved there", notedHere, notedAndMovedThere,
         [](FamilyStoreSession::Take& t) {
             t.day = "2026-03-09";
             t.theirs.note = std::pair(std::optional<QString>(), QStringLiteral("two litres"));
         }},
        {"its day taken away there", base, undatedThere, [](FamilyStoreSession::Take& t) { t.undated = true; }},
        {"renamed there past what a row brings in", base, renamedThere, [](FamilyStoreSession::Take&) {}, SharedThing::Title},
        {"a note past what a row brings in, and a tick, there", base, notedAndTickedThere,
         [](FamilyStoreSession::Take& t) { t.done = true; }, SharedThing::Note},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FamilyStoreSession::Take expected;
        c.expected(expected);
        const FamilyStoreSession::Take take = FamilyStoreSession::merge(c.plan, c.stored, base, c.cut);
        EXPECT_EQ(take.title, expected.title);
        EXPECT_EQ(take.undated, expected.undated);
        EXPECT_EQ(take.theirs, expected.theirs);
        EXPECT_EQ(take.done, expected.done);
        EXPECT_EQ(take.note, expected.note);
        EXPECT_EQ(take.steps, expected.steps);
        EXPECT_EQ(take.day, expected.day);
        // Without a base nothing the plan holds is given up.
        EXPECT_TRUE(FamilyStoreSession::merge(c.plan, c.stored, std::nullopt).isEmpty());
    }
}

// The base outlives the sync object, and a replaced store forgets it.
TEST(FamilySyncBase, IsKeptOnDiskAndForgottenForAnotherFile)
{
    QTemporaryDir dir;
    FamilyStore store(dir.filePath("family.db"));
    const QString basePath = dir.filePath("state/family-base.db");
    SharedThing row = ownRow("A", "buy milk");
    row.day = wednesday.iso();
    row.steps = {{"find a bag", true}};
    {
        FamilyStoreSession sync(store, "planner", basePath);
        sync.agreed({row}, {});
    }
    {
        FamilyStoreSession sync(store, "planner", basePath);
        ASSERT_TRUE(sync.base("A"));
        EXPECT_EQ(*sync.base("A"), Agreed::of(row));
        sync.forget();
    }
    FamilyStoreSession sync(store, "planner", basePath);
    EXPECT_FALSE(sync.base("A"));
}

// A base the file did not take (another hand held its lock) is still the base, not
// the older one the file holds, and goes to the file with the next write.
TEST(FamilySyncBase, OneTheFileRefusedStaysTheBaseAndGoesThereLater)
{
    QTemporaryDir dir;
    FamilyStore store(dir.filePath("family.db"));
    const QString basePath = dir.filePath("family-base.db");
    const SharedThing milk = ownRow("A", "buy milk");
    SharedThing oat = milk;
    oat.title = "buy oat milk";
    const SharedThing bread = ownRow("B", "buy bread");
    {
        FamilyStoreSession sync(store, "planner", basePath);
        sync.agreed({milk}, {});
        SqliteConnection other = SqliteConnection::open(basePath).connection;
        ASSERT_TRUE(other.exec("BEGIN IMMEDIATE;"));
        sync.agreed({oat}, {});
        EXPECT_EQ(sync.base("A"), Agreed::of(oat));
        ASSERT_TRUE(other.exec("ROLLBACK;"));
        EXPECT_EQ(sync.base("A"), Agreed::of(oat));
        sync.agreed({bread}, {});
    }
    FamilyStoreSession sync(store, "planner", basePath);
    EXPECT_EQ(sync.base("A"), Agreed::of(oat));
    EXPECT_EQ(sync.base("B"), Agreed::of(bread));
}

// Only a digest of each base stays in memory. Bases that differ by a little (a letter
// moved from one field to the next, a missing text against an empty one, a step split)
// are each kept, in the file and in memory alike.
TEST(FamilySyncBase, EachOfTwoNeighbouringBasesIsKept)
{
    SharedThing first = ownRow("A", "ab");
    first.note = "c";
    first.steps = {{"xy", false}};
    const std::pair<const char*, std::function<void(SharedThing&)>> nextTo[] = {
        {"a letter of the title moved to the note",
         [](SharedThing& t) {
             t.title = "a";
             t.note = "bc";
         }},
        {"an empty day", [](SharedThing& t) { t.day = ""; }},
        {"an empty note id", [](SharedThing& t) { t.noteID = ""; }},
        {"the note moved to the note id",
         [](SharedThing& t) {
             t.noteID = t.note;
             t.note = "";
         }},
        {"a step split in two", [](SharedThing& t) { t.steps = {{"x", false}, {"y", false}}; }},
        {"a step ticked", [](SharedThing& t) { t.steps[0].done = true; }},
        {"ticked", [](SharedThing& t) { t.done = true; }},
    };
    for (const bool inFile : {true, false}) {
        for (const auto& [name, change] : nextTo) {
            SCOPED_TRACE(std::string(name) + (inFile ? ", in a file" : ", in memory"));
            QTemporaryDir dir;
            FamilyStore store(dir.filePath("family.db"));
            const QString basePath = inFile ? dir.filePath("family-base.db") : QString();
            SharedThing second = first;
            change(second);
            {
                FamilyStoreSession sync(store, "planner", basePath);
                sync.agreed({first}, {});
                sync.agreed({second}, {});
                EXPECT_EQ(sync.base(first.id), Agreed::of(second));
            }
            if (inFile) {
                EXPECT_EQ(FamilyStoreSession(store, "planner", basePath).base(first.id), Agreed::of(second));
            }
        }
    }
}

// After the first publication only what changed is written, and the store still holds
// exactly the plan: a rename, a move to another day, a move into a list, a deletion, a
// reorder (which no row holds), and a sibling's tick of a row the plan did not touch.
TEST(FamilySyncPublish, AfterTheFirstOnlyTheChangedRowsAreWrittenAndTheStoreMirrorsThePlan)
{
    QTemporaryDir dir;
    FamilyStore store(dir.filePath("family.db"));
    FamilyStore sibling(dir.filePath("family.db"));
    FamilyStoreSession sync(store, "planner", dir.filePath("family-base.db"));
    const Day thursday = wednesday.adding(1);
    Planner plan;
    plan.lists.append(EventuallyList{QStringLiteral("someday"), {}});
    QStringList titles;
    for (int day = 0; day < 3; ++day) {
        for (int i = 0; i < 4; ++i) {
            Thing thing = Thing::make(QStringLiteral("thing %1.%2").arg(day).arg(i));
            thing.syncID = pemby::newUuidUpper();
            plan.add(thing, Place::onDay(wednesday.adding(day)));
        }
    }
    const auto rowsOfPlan = [&] {
        QMap<QString, SharedThing> rows;
        plan.forEachThing([&](const Place& place, int, const Thing& thing) {
            SharedThing row = sync.row(thing, place.day(), 0);
            rows.insert(row.id, row);
        });
        return rows;
    };
    const auto rowsOfStore = [&] {
        QMap<QString, SharedThing> rows;
        const Result<QList<SharedThing>> read = sibling.allThings();
        for (SharedThing row : read.value()) {
            row.updatedAt = 0;
            rows.insert(row.id, row);
        }
        return rows;
    };
    ASSERT_EQ(sync.publish(plan, 1).written, 12);
    EXPECT_EQ(rowsOfStore(), rowsOfPlan());
    EXPECT_EQ(sync.publish(plan, 2).written, 0) << "nothing changed";

    plan.update(idOf(plan, "thing 0.1"), [](Thing& t) { t.title = QStringLiteral("renamed"); });
    plan.move(idOf(plan, "thing 0.2"), Place::onDay(thursday));
    plan.move(idOf(plan, "thing 1.3"), Place::inList(0));
    plan.remove(idOf(plan, "thing 2.0"));
    plan.move(idOf(plan, "thing 2.3"), Place::onDay(wednesday.adding(2)), 0);
    const QString touched = plan.thing(idOf(plan, "thing 2.1"))->syncID.value().toString();
    ASSERT_TRUE(sibling.setDone(touched, true));
    ASSERT_TRUE(sync.readChanges());
    const FamilyStore::Publication published = sync.publish(plan, 3);
    EXPECT_EQ(published.written, 4) << "the rename, the two moves and the deletion";
    // The sibling ticked a row after the base: it is looked at, and not written over
    // before the plan has taken the tick in.
    EXPECT_EQ(published.heldBack, QStringList{touched});
    QMap<QString, SharedThing> expected = rowsOfPlan();
    expected[touched].done = true;
    EXPECT_EQ(rowsOfStore(), expected);

    // A sibling rewrites a row the plan did not touch with what it held: it is looked at
    // again where the plan holds it, and stays.
    const QString rewritten = plan.thing(idOf(plan, "thing 1.0"))->syncID.value().toString();
    SqliteConnection raw = SqliteConnection::open(dir.filePath("family.db")).connection;
    SqliteStatement rewrite(raw, "UPDATE things SET zs = zs WHERE id = ?;");
    rewrite.bindText(1, rewritten);
    ASSERT_TRUE(rewrite.run());
    ASSERT_TRUE(sync.readChanges());
    EXPECT_EQ(sync.publish(plan, 4).written, 0);
    EXPECT_EQ(rowsOfStore(), expected);
}

// A publication in steps, a few things and a few withdrawn rows a call, with the store
// holding what an older planner published of weeks not loaded now: the steps end with
// the store mirroring the plan, a thing moved from a place looked at in an early step to
// one looked at later is never gone from the store meanwhile, and an old row a sibling
// changed since its base is not withdrawn. The bases of the rows withdrawn go, and the
// next whole read aside prunes them from the file.
TEST(FamilySyncPublish, InStepsTheStoreEndsAsThePlanAndNothingMovedIsGoneMeanwhile)
{
    QTemporaryDir dir;
    const QString basePath = dir.filePath("family-base.db");
    FamilyStore store(dir.filePath("family.db"));
    FamilyStore sibling(dir.filePath("family.db"));
    const auto live = [&] {
        QSet<QString> ids;
        const QList<SharedThing> rows = sibling.allThings().value();
        for (const SharedThing& row : rows) {
            if (row.sourceApp == "planner")
                ids.insert(row.id);
        }
        return ids;
    };
    // An older planner published forty weeks; a sibling then ticked one of them.
    QStringList old;
    {
        FamilyStoreSession older(store, "planner", basePath);
        QList<SharedThing> rows;
        for (int i = 0; i < 40; ++i) {
            SharedThing row = ownRow(pemby::newUuidUpper(), QStringLiteral("old %1").arg(i));
            row.day = wednesday.adding(-7 * (10 + i)).iso();
            rows.append(row);
            old.append(row.id);
        }
        ASSERT_TRUE(store.publish(rows, "planner").answer);
        older.agreed(rows, {});
    }
    ASSERT_TRUE(sibling.setDone(old[7], true));

    Planner plan;
    plan.lists.append(EventuallyList{QStringLiteral("someday"), {}});
    for (int day = 0; day < 6; ++day) {
        for (int i = 0; i < 3; ++i) {
            Thing thing = Thing::make(QStringLiteral("thing %1.%2").arg(day).arg(i));
            thing.syncID = pemby::newUuidUpper();
            plan.add(thing, Place::onDay(wednesday.adding(day)));
        }
    }
    FamilyStoreSession sync(store, "planner", basePath);
    ASSERT_TRUE(sync.readChanges());
    const auto publishInSteps = [&](const std::function<void()>& between) {
        int calls = 0;
        do {
            EXPECT_FALSE(sync.publish(plan, calls, std::nullopt, 4).answer.isFailed());
            ++calls;
            between();
        } while (sync.hasMore() && calls < 100);
        EXPECT_FALSE(sync.hasMore());
        return calls;
    };
    EXPECT_GE(publishInSteps([] {}), 6 + 39 / 4) << "a day, or four withdrawn rows, a call";
    QSet<QString> expected;
    plan.forEachThing([&](const Place&, int, const Thing& t) { expected.insert(t.syncID->toString()); });
    EXPECT_EQ(live(), expected + QSet<QString>{old[7]}) << "the ticked old row stays";
    EXPECT_TRUE(sync.base(old[7]));
    EXPECT_FALSE(sync.base(old[8])) << "withdrawn: its base is of no use";

    // The first day's thing goes to the last day: the first day is looked at first.
    const QUuid moved = idOf(plan, "thing 0.1");
    const QString movedRow = plan.thing(moved)->syncID->toString();
    plan.move(moved, Place::onDay(wednesday.adding(5)));
    plan.move(idOf(plan, "thing 5.0"), Place::onDay(wednesday), 0);
    plan.remove(idOf(plan, "thing 3.2"));
    publishInSteps([&] { EXPECT_TRUE(live().contains(movedRow)) << "never gone meanwhile"; });
    expected.clear();
    plan.forEachThing([&](const Place&, int, const Thing& t) { expected.insert(t.syncID->toString()); });
    EXPECT_EQ(live(), expected + QSet<QString>{old[7]});
    EXPECT_EQ(storedRow(sibling, movedRow)->day, wednesday.adding(5).iso());

    // The next start reads the store aside and prunes the withdrawn rows' bases.
    const FamilyStoreSession::WholeRead read = FamilyStoreSession::readWhole(store, "planner", basePath);
    ASSERT_TRUE(read.bases);
    EXPECT_TRUE(read.bases->contains(old[7]));
    EXPECT_FALSE(read.bases->contains(old[8]));
    SqliteConnection file = SqliteConnection::open(basePath).connection;
    SqliteStatement count(file, "SELECT count(*) FROM base;");
    ASSERT_EQ(count.step(), SqliteStatement::Step::Row);
    EXPECT_EQ(count.int64(0), read.bases->size());
}

namespace {

enum class When { InTheDelay, UnderALock, Closed, ClosedWithNoBase, AfterACrash };
enum class What { OtherThing, SameThingOtherField, SameField };

const char* name(When when)
{
    switch (when) {
    case When::InTheDelay: return "inside the sync delay";
    case When::UnderALock: return "under another app's lock";
    case When::Closed: return "while the planner was closed";
    case When::ClosedWithNoBase: return "while closed, and no base kept";
    case When::AfterACrash: return "after a crash before publishing";
    }
    return "";
}

const char* name(What what)
{
    switch (what) {
    case What::OtherThing: return "another thing";
    case What::SameThingOtherField: return "the same thing, another field";
    case What::SameField: return "the same field";
    }
    return "";
}

} // namespace

// The planner renames A; the sibling renames B, ticks A, or renames A too.
TEST(FamilySyncRun, NoEditOfEitherSideIsLost)
{
    for (const When when : {When::InTheDelay, When::UnderALock, When::Closed, When::ClosedWithNoBase, When::AfterACrash}) {
        for (const What what : {What::OtherThing, What::SameThingOtherField, What::SameField}) {
            SCOPED_TRACE(std::string(name(what)) + ", " + name(when));
            ModelHarness h;
            h.syncDelay = 50ms;
            h.setFamilyBusyTimeout(20ms);
            h.usePrivateBus();
            Sibling todo(h);
            AppModel* m = &h.start();
            const auto [a, b] = publishTwo(*m);

            // The sibling's edit, through its store or, under its own lock, by hand.
            const auto siblingEdits = [&](SqliteConnection* locked) {
                const auto title = [&](const QString& id, const QString& text) {
                    if (!locked) {
                        ASSERT_TRUE(todo.store.setTitle(id, text));
                        return;
                    }
                    SqliteStatement update(*locked, "UPDATE things SET title = ?, updated_at = 1 WHERE id = ?;");
                    update.bindText(1, text);
                    update.bindText(2, id);
                    ASSERT_TRUE(update.run());
                };
                switch (what) {
                case What::OtherThing:
                    title(b, "buy oat milk");
                    break;
                case What::SameThingOtherField:
                    if (locked)
                        ASSERT_TRUE(locked->exec(("UPDATE things SET done = 1 WHERE id = '" + a + "';").toUtf8()));
                    else
                        ASSERT_TRUE(todo.store.setDone(a, true));
                    break;
                case What::SameField:
                    title(a, "call dad");
                    break;
                }
            };
            const auto renameHere = [&] {
                m->commit([&](Planner& p) {
                    p.update(p.thingWithSyncID(a)->id, [](Thing& t) { t.title = "call mum back"; });
                });
            };

            // Where the sibling says it changed something: how often the planner had read
            // the store before.
            std::optional<int> readsBeforePost;
            switch (when) {
            case When::InTheDelay:
                renameHere();
                ASSERT_TRUE(m->publicationPending());
                siblingEdits(nullptr);
                // The sync runs before the sibling's notification is heard.
                m->flushPublication();
                readsBeforePost = m->familyRefreshes();
                todo.post();
                break;
            case When::UnderALock: {
                SqliteConnection lock = SqliteConnection::open(h.familyPath()).connection;
                ASSERT_TRUE(lock.exec("BEGIN IMMEDIATE;"));
                renameHere();
                // The sync meets the lock, and is to try again.
                ASSERT_TRUE(QTest::qWaitFor([&] { return m->syncWaits(); }, 5000));
                EXPECT_TRUE(m->publicationPending());
                siblingEdits(&lock);
                ASSERT_TRUE(lock.exec("COMMIT;"));
                m->flushPublication();
                readsBeforePost = m->familyRefreshes();
                todo.post();
                break;
            }
            case When::Closed:
            case When::ClosedWithNoBase: {
                h.stop();
                QString text = h.text(thisWeek);
                ASSERT_TRUE(text.contains("call mum"));
                h.put(thisWeek, text.replace("call mum", "call mum back"));
                if (when == When::ClosedWithNoBase) {
                    for (const char* suffix : {"", "-wal", "-shm"})
                        QFile::remove(h.root() + "/family-base.db" + suffix);
                }
                siblingEdits(nullptr);
                m = &h.start();
                break;
            }
            case When::AfterACrash:
                renameHere();
                h.stop();  // gone before the sync ran
                siblingEdits(nullptr);
                m = &h.start();
                break;
            }
            ASSERT_TRUE(waitUntil([&] { return !m->publicationPending(); }, 5000));
            settle(*m);
            if (readsBeforePost) {
                ASSERT_TRUE(waitUntil([&] { return m->familyRefreshes() > *readsBeforePost; }, 5000))
                    << "the planner reads what the sibling said it changed";
            }
            settle(*m);

            const auto check = [&](const char* where, const QString& titleA, bool doneA, const QString& titleB) {
                SCOPED_TRACE(where);
                const auto thingA = m->planner().thingWithSyncID(a);
                const auto thingB = m->planner().thingWithSyncID(b);
                ASSERT_TRUE(thingA && thingB);
                EXPECT_EQ(thingA->title, titleA);
                EXPECT_EQ(thingA->done, doneA);
                EXPECT_EQ(thingB->title, titleB);
                const auto rowA = storedRow(todo.store, a);
                const auto rowB = storedRow(todo.store, b);
                ASSERT_TRUE(rowA && rowB);
                EXPECT_EQ(rowA->title, titleA);
                EXPECT_EQ(rowA->done, doneA);
                EXPECT_EQ(rowB->title, titleB);
            };
            switch (what) {
            case What::OtherThing:
                check("in the plan and the store", "call mum back", false, "buy oat milk");
                break;
            case What::SameThingOtherField:
                check("in the plan and the store", "call mum back", true, "buy milk");
                break;
            case What::SameField:
                // Both renamed it: the person at this window wins.
                check("in the plan and the store", "call mum back", false, "buy milk");
                break;
            }
            EXPECT_TRUE(h.text(thisWeek).contains("call mum back"));
        }
    }
}

// The sibling holds its write lock while the person ticks and renames its things on the
// board: nothing fails, nothing is taken back, the footnote says the sync waits, and
// every change reaches the store, in order, once the lock goes.
TEST(FamilySyncOthers, ChangesUnderAnotherAppsLockWaitAndArriveOnceItGoes)
{
    ModelHarness h;
    h.setFamilyBusyTimeout(20ms);
    h.usePrivateBus();
    Sibling todo(h);
    ASSERT_TRUE(todo.store.upsert(Sibling::row("T1", "buy stamps", wednesday)));
    ASSERT_TRUE(todo.store.upsert(Sibling::row("T2", "post the letter", wednesday)));
    ASSERT_TRUE(todo.store.upsert(Sibling::row("T3", "ring the bank", wednesday)));
    AppModel& m = h.start();
    ASSERT_EQ(m.otherApps().todayFromOthers().size(), 3);
    const auto shown = [&](const QString& id) { return m.otherApps().externalThing(id).value(); };

    SqliteConnection lock = SqliteConnection::open(h.familyPath()).connection;
    ASSERT_TRUE(lock.exec("BEGIN IMMEDIATE;"));
    SignalCount footnote(m, &FootnoteNews::syncErrorChanged);
    m.otherApps().toggleExternal(shown("T1"));
    m.otherApps().renameExternal(shown("T2"), "post both letters");
    m.otherApps().renameExternal(shown("T1"), "buy ten stamps");
    // Ticked and unticked again while waiting: the last word is the person's.
    m.otherApps().toggleExternal(shown("T3"));
    m.otherApps().toggleExternal(shown("T3"));
    // Several tries meet the lock; a busy machine takes its time over them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.syncWaits(); }, 5000));

    EXPECT_EQ(m.saveError(), std::nullopt) << "waiting is no failure";
    EXPECT_EQ(m.syncError(), std::nullopt);
    EXPECT_TRUE(m.syncWaits());
    EXPECT_EQ(m.footnote(), "sync waits: another app is writing to the family store");
    EXPECT_GE(footnote(), 1);
    EXPECT_TRUE(shown("T1").done);
    EXPECT_EQ(shown("T1").title, "buy ten stamps");
    EXPECT_EQ(shown("T2").title, "post both letters");
    EXPECT_FALSE(shown("T3").done);
    // A sibling's notification meanwhile reads the store, which has none of it yet.
    const int reads = m.familyRefreshes();
    todo.post();
    ASSERT_TRUE(waitUntil([&] { return m.familyRefreshes() > reads; }, 5000));
    EXPECT_TRUE(shown("T1").done);
    EXPECT_EQ(shown("T2").title, "post both letters");
    EXPECT_EQ(storedRow(todo.store, "T1")->title, "buy stamps");

    const int heard = todo.heard;
    ASSERT_TRUE(lock.exec("COMMIT;"));
    ASSERT_TRUE(waitUntil([&] { return !m.syncWaits(); }));
    EXPECT_TRUE(storedRow(todo.store, "T1")->done);
    EXPECT_EQ(storedRow(todo.store, "T1")->title, "buy ten stamps");
    EXPECT_EQ(storedRow(todo.store, "T2")->title, "post both letters");
    EXPECT_FALSE(storedRow(todo.store, "T3")->done);
    EXPECT_TRUE(waitUntil([&] { return todo.heard > heard; })) << "the family hears of it";
    EXPECT_EQ(m.saveError(), std::nullopt);
    EXPECT_NE(m.footnote(), "sync waits: another app is writing to the family store");
    EXPECT_TRUE(shown("T1").done);
    EXPECT_EQ(shown("T1").title, "buy ten stamps");
}

// Quitting does not wait for the next try: what still waits is written on the way out.
TEST(FamilySyncOthers, AChangeStillWaitingIsWrittenOnTheWayOut)
{
    ModelHarness h;
    h.setFamilyBusyTimeout(20ms);
    h.usePrivateBus();
    Sibling todo(h);
    ASSERT_TRUE(todo.store.upsert(Sibling::row("T1", "buy stamps", wednesday)));
    AppModel& m = h.start();
    SqliteConnection lock = SqliteConnection::open(h.familyPath()).connection;
    ASSERT_TRUE(lock.exec("BEGIN IMMEDIATE;"));
    m.otherApps().renameExternal(*m.otherApps().externalThing("T1"), "buy ten stamps");
    ASSERT_TRUE(m.syncWaits());
    ASSERT_TRUE(lock.exec("COMMIT;"));
    m.flushPublication();  // as the app does when it quits
    EXPECT_EQ(storedRow(todo.store, "T1")->title, "buy ten stamps");
    EXPECT_FALSE(m.syncWaits());
}

// A sibling whose clock is half a minute behind is heard like any other, and the
// planner's next publication leaves its edit alone.
TEST(FamilySyncRun, AClockThatStepsBackDecidesNothing)
{
    ModelHarness h;
    h.syncDelay = 20ms;
    h.usePrivateBus();
    Sibling todo(h);
    AppModel& m = h.start();
    const QString milk = publishTwo(m).second;

    FamilyStore behind(h.familyPath(), [] { return QDateTime::currentDateTimeUtc().addSecs(-30); });
    ASSERT_TRUE(behind.setTitle(milk, "buy oat milk"));
    ASSERT_TRUE(behind.setDone(milk, true));
    todo.post();
    ASSERT_TRUE(waitUntil([&] { return m.planner().thingWithSyncID(milk)->title == "buy oat milk"; }));
    EXPECT_TRUE(m.planner().thingWithSyncID(milk)->done);

    m.commit([](Planner& p) { p.update(p.things(today)[0].id, [](Thing& t) { t.title = "call mum back"; }); });
    settle(m);
    EXPECT_EQ(storedRow(todo.store, milk)->title, "buy oat milk");
    EXPECT_TRUE(storedRow(todo.store, milk)->done);
}

// Deleted on one side and changed on the other: the thing is kept, with the change.
TEST(FamilySyncRun, AThingDeletedOnOneSideAndChangedOnTheOtherIsKept)
{
    ModelHarness h;
    h.syncDelay = 50ms;
    h.usePrivateBus();
    Sibling todo(h);
    AppModel& m = h.start();
    const auto [mum, milk] = publishTwo(m);

    // Deleted here; renamed there before the deletion was published.
    m.commit([&](Planner& p) { p.remove(p.thingWithSyncID(mum)->id); });
    ASSERT_TRUE(todo.store.setTitle(mum, "call mum at six"));
    m.flushPublication();
    todo.post();
    settle(m);
    ASSERT_TRUE(m.planner().thingWithSyncID(mum));
    EXPECT_EQ(m.planner().thingWithSyncID(mum)->title, "call mum at six");
    EXPECT_EQ(storedRow(todo.store, mum)->title, "call mum at six");

    // Renamed here; deleted there before the rename was published.
    m.commit([&](Planner& p) { p.update(p.thingWithSyncID(milk)->id, [](Thing& t) { t.title = "buy oat milk"; }); });
    ASSERT_TRUE(todo.store.markDeleted(milk, QStringLiteral("todo")));
    todo.post();
    ASSERT_TRUE(waitUntil([&] { return !m.publicationPending() && storedRow(todo.store, milk).has_value(); }));
    settle(m);
    ASSERT_TRUE(m.planner().thingWithSyncID(milk));
    EXPECT_EQ(m.planner().thingWithSyncID(milk)->title, "buy oat milk");
    EXPECT_EQ(storedRow(todo.store, milk)->title, "buy oat milk");
}
