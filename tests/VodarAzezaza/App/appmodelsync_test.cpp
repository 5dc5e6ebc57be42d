#include "appmodel.h"
#include "footnotenews.h"
#include "boarddrag.h"
#include "boardselection.h"
#include "familyfiles.h"
#include "familystoresession.h"
#include "markdown.h"
#include "pembythings.h"
#include "plansearch.h"
#include "modelharness.h"
#include "familynotice.h"
#include "sqlite.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QKeySequence>
#include <QMimeData>
#include <QTest>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const Day monday{2026, 3, 2};
const Day wednesday{2026, 3, 4};
const Place today = Place::onDay(wednesday);
const QString thisWeek = "2026-W10.md";

// The undo shortcut as the toasts write it: Ctrl+Z here, ⌘Z on a Mac.
QString undoKey()
{
    return QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText);
}

QString syncIDOf(const AppModel& m, const QString& title)
{
    return m.planner().thing(idOf(m.planner(), title))->syncID.value_or(SyncID()).toString();
}

class AppModelSync : public ::testing::Test {
protected:
    AppModelSync()
    {
        h.syncDelay = 50ms;
        h.usePrivateBus();
    }

    // Started, with the start-up sync done and its echo heard.
    AppModel& started()
    {
        AppModel& m = h.start();
        settle(m);
        return m;
    }
    void settle(AppModel& m)
    {
        EXPECT_TRUE(waitForSync(m));
        EXPECT_TRUE(waitUntil([&] { return !m.ownChangePending(); })) << "the echo comes back";
        QTest::qWait(20);
    }
    // Started, with "buy milk" added today and published.
    AppModel& startedWithMilk()
    {
        AppModel& m = started();
        m.commit([](Planner& p) { p.add(QStringLiteral("buy milk"), today); });
        settle(m);
        return m;
    }
    // Started with "buy milk" today; then "from the phone" is written by hand above it
    // and read in, its row published.
    AppModel& startedWithALineWrittenByHand()
    {
        AppModel& m = startedWithMilk();
        QString week = h.text(thisWeek);
        week.replace("- [ ] buy milk", "- [ ] from the phone\n- [ ] buy milk");
        h.put(thisWeek, week);
        m.refresh(h.now());
        settle(m);
        return m;
    }

    ModelHarness h;
};

} // namespace

TEST_F(AppModelSync, PublishesEveryOwnThingOnceAfterABurst)
{
    Sibling todo(h);
    AppModel& m = started();
    EXPECT_EQ(todo.heard, 1);

    m.commit([](Planner& p) {
        const auto id = p.add(QStringLiteral("send the invoice"), today);
        p.update(*id, [](Thing& t) {
            t.zs = 2;
            t.mark = Mark::Red;
            t.steps = {{"attach the receipt", true}, {"post it", false}};
            t.note = "the blue folder";
            t.noteID = "0a0b0c0d-0000-4000-8000-000000000001";
            t.link = "https://example.com/invoice";
            t.remind = TimeOfDay{18, 0};
        });
    });
    m.commit([](Planner& p) {
        p.add(QStringLiteral("fix the bike light"), Place::inList(0));
        p.add(QStringLiteral("renew the passport"), Place::inMonth(MonthKey{2026, 3}));
    });
    ASSERT_TRUE(waitUntil([&] { return todo.heard == 2; }));
    settle(m);
    EXPECT_EQ(todo.heard, 2) << "two saves, one publish, one post";

    const Thing invoice = m.planner().things(today).first();
    ASSERT_TRUE(invoice.syncID);
    EXPECT_EQ(invoice.syncID->size(), 36);
    EXPECT_EQ(invoice.syncID->toString(), invoice.syncID->toString().toUpper());
    EXPECT_TRUE(h.text(thisWeek).contains("{sync:" + invoice.syncID->toString() + "}"));

    const auto row = storedRow(h.family(), invoice.syncID->toString());
    ASSERT_TRUE(row);
    SharedThing expected = Sibling::row(invoice.syncID->toString(), "send the invoice", wednesday, "planner");
    expected.zs = 2;
    expected.steps = {{"attach the receipt", true}, {"post it", false}};
    expected.note = "the blue folder";
    expected.noteID = "0a0b0c0d-0000-4000-8000-000000000001";
    expected.link = "https://example.com/invoice";
    expected.updatedAt = row->updatedAt;
    EXPECT_EQ(*row, expected);
    for (const QString title : {"fix the bike light", "renew the passport"}) {
        const auto undated = storedRow(h.family(), syncIDOf(m, title));
        ASSERT_TRUE(undated) << title.toStdString();
        EXPECT_EQ(undated->day, std::nullopt);
        EXPECT_EQ(undated->sourceApp, "planner");
    }
    EXPECT_EQ(h.family().allThings()->size(), 3);
}

TEST_F(AppModelSync, SkipsItsOwnEchoOnceAndRefreshesOnASiblingsPost)
{
    Sibling todo(h);
    AppModel& m = started();

    // Written without a post: the planner's own echo must not make it read the store.
    todo.store.upsert(Sibling::row("T1", "buy stamps", wednesday));
    m.commit([](Planner& p) { p.add(QStringLiteral("buy milk"), today); });
    settle(m);
    EXPECT_TRUE(m.otherApps().familyThings().isEmpty());

    todo.post();
    ASSERT_TRUE(waitUntil([&] { return m.otherApps().familyThings().size() == 1; }));
    EXPECT_EQ(m.otherApps().familyThings().first().title, "buy stamps");
    EXPECT_EQ(m.otherApps().todayFromOthers().size(), 1);
}

TEST_F(AppModelSync, CopiesBackWhatTheSiblingChanged)
{
    h.syncDelay = 5ms;
    Sibling todo(h);
    AppModel& m = started();
    const Place monday11 = Place::onDay(Day{2026, 3, 9});
    struct Case {
        const char* name;
        std::function<void(const QString& id)> edit;
        // The thing after a refresh, whether or not an own change waits to be published.
        std::function<void(Thing&)> after;
        Place place;  // where it stands then
    };
    const auto same = [](Thing&) {};
    const QList<Case> cases{
        {"ticked", [&](const QString& id) { todo.store.setDone(id, true); }, [](Thing& t) { t.done = true; }, today},
        {"renamed", [&](const QString& id) { todo.store.setTitle(id, "  buy oat milk\n"); },
         [](Thing& t) { t.title = "buy oat milk"; }, today},
        {"renamed to blanks", [&](const QString& id) { todo.store.setTitle(id, " \t "); }, same, today},
        {"renamed and ticked",
         [&](const QString& id) {
             todo.store.setTitle(id, "buy oat milk");
             todo.store.setDone(id, true);
         },
         [](Thing& t) {
             t.title = "buy oat milk";
             t.done = true;
         },
         today},
        {"a note's text only", [&](const QString& id) { todo.store.setNote(id, std::nullopt, "two litres"); },
         [](Thing& t) { t.note = "two litres"; }, today},
        {"a note with its id",
         [&](const QString& id) { todo.store.setNote(id, "0a0b0c0d-0000-4000-8000-000000000009", "two litres"); },
         [](Thing& t) {
             t.note = "two litres";
             t.noteID = "0a0b0c0d-0000-4000-8000-000000000009";
         },
         today},
        {"steps", [&](const QString& id) { todo.store.setSteps(id, {{"find a bag", true}}); },
         [](Thing& t) { t.steps = {{"find a bag", true}}; }, today},
        {"moved to another day", [&](const QString& id) { todo.store.setDay(id, "2026-03-09"); }, same, monday11},
        {"its day taken away", [&](const QString& id) { todo.store.setDay(id, std::nullopt); }, same, Place::inList(0)},
    };
    for (const bool pending : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (pending ? ", own change waiting" : ""));
            m.commit([](Planner& p) { p.add(QStringLiteral("buy milk"), today); });
            settle(m);
            const QUuid id = m.planner().things(today).last().id;
            Thing expected = *m.planner().thing(id);
            const QString syncID = expected.syncID->toString();
            const Thing original = expected;
            const qsizetype entries = m.undoStack().size();

            c.edit(syncID);
            h.age();
            if (pending)
                m.schedulePublication();  // and no turn of the event loop before the refresh
            m.refreshFromFamily();
            c.after(expected);
            EXPECT_EQ(*m.planner().thing(id), expected);
            EXPECT_EQ(m.planner().locate(id)->place, c.place);
            EXPECT_EQ(m.undoStack().size(), entries) << "no undo step";
            EXPECT_EQ(h.fresh().contains(thisWeek), !(expected == original) || c.place != today)
                << "saved when it changed";
            if (!pending) {
                // Only a title the plan holds otherwise than the row (trimmed, on one
                // line) goes back at once, or the next start would publish it as new.
                const bool reworded = std::string(c.name) == "renamed";
                EXPECT_EQ(m.publicationPending(), reworded) << "a copy-back is saved, not published back";
            }

            // The next sync publishes the plan as it is now: nothing the sibling did is undone.
            m.schedulePublication();
            settle(m);
            const auto row = storedRow(h.family(), syncID);
            ASSERT_TRUE(row);
            EXPECT_EQ(row->day, c.place.day() ? std::optional(c.place.day()->iso()) : std::nullopt)
                << "not given its old day back";
            EXPECT_EQ(row->title, expected.title);
            EXPECT_EQ(row->done, expected.done);
            if (c.place != today)
                m.commit([&](Planner& p) { p.remove(id); });
        }
    }
}

TEST_F(AppModelSync, ACopyBackIsNotTakenBackByUndo)
{
    Sibling todo(h);
    AppModel& m = started();
    m.commit([](Planner& p) { p.add(QStringLiteral("buy milk"), today); });
    m.commit([](Planner& p) { p.add(QStringLiteral("call mum"), today); });
    settle(m);
    const QString milk = syncIDOf(m, "buy milk");

    todo.store.setDone(milk, true);
    todo.store.setTitle(milk, "buy oat milk");
    todo.post();
    ASSERT_TRUE(waitUntil([&] { return m.planner().things(today).first().done; }));

    m.undo();
    ASSERT_EQ(titlesOn(m, today), QStringList{"buy oat milk"});
    EXPECT_TRUE(m.planner().things(today).first().done);
    settle(m);
    EXPECT_TRUE(storedRow(h.family(), milk)->done) << "undo must not publish the tick away";
    EXPECT_EQ(storedRow(h.family(), milk)->title, "buy oat milk");
    m.redo();
    EXPECT_TRUE(m.planner().things(today).first().done);
}

TEST_F(AppModelSync, ADeletionInTheSiblingIsAnUndoableChangeHere)
{
    Sibling todo(h);
    AppModel& m = started();
    m.commit([](Planner& p) {
        p.add(QStringLiteral("buy milk"), today);
        p.add(QStringLiteral("call mum"), today);
        p.add(QStringLiteral("water the plants"), today);
    });
    settle(m);
    const QUuid milk = idOf(m.planner(), "buy milk");
    m.selection().setIDs({milk, idOf(m.planner(), "call mum")});
    m.setOpened(milk);
    const qsizetype entries = m.undoStack().size();

    todo.store.markDeleted(syncIDOf(m, "buy milk"), QStringLiteral("todo"));
    todo.post();
    ASSERT_TRUE(waitUntil([&] { return !m.planner().thing(milk); }));
    EXPECT_EQ(m.undoStack().size(), entries + 1);
    EXPECT_EQ(m.toast(), "Deleted in Pemby Todo. " + undoKey() + " if that was a mistake.");
    EXPECT_EQ(m.selection().ids(), QSet<QUuid>{idOf(m.planner(), "call mum")});
    EXPECT_EQ(m.opened(), std::nullopt);
    EXPECT_TRUE(h.family().deletedByOthers("planner")->isEmpty()) << "taken over";
    settle(m);

    m.undo();
    settle(m);
    EXPECT_TRUE(storedRow(h.family(), syncIDOf(m, "buy milk"))) << "undo and a sync bring the row back";

    // Two at once: one undo step each.
    todo.store.markDeleted(syncIDOf(m, "buy milk"), QStringLiteral("todo"));
    todo.store.markDeleted(syncIDOf(m, "call mum"), QStringLiteral("notes"));
    todo.post();
    ASSERT_TRUE(waitUntil([&] { return titlesOn(m, today) == QStringList{"water the plants"}; }));
    EXPECT_EQ(m.undoStack().size(), entries + 2);
}

TEST_F(AppModelSync, RowsOfWeeksNotLoadedGoAndComeBack)
{
    const QString far = "0F0F0F0F-0000-4000-8000-000000000001";
    const QString deleted = "0F0F0F0F-0000-4000-8000-000000000002";
    h.put("2026-W15.md", weekFile(Day{2026, 4, 6}, {{Day{2026, 4, 7},
                                                     {"- [ ] renew the passport {sync:" + far + "}",
                                                      "- [ ] book the flights {sync:" + deleted + "}"}}}));
    // Published in an earlier run; meanwhile the sibling deleted one of them.
    SharedThing row = Sibling::row(far, "renew the passport", Day{2026, 4, 7}, "planner");
    h.family().upsert(row);
    row.id = deleted;
    row.title = "book the flights";
    h.family().upsert(row);
    h.family().markDeleted(deleted, QStringLiteral("todo"));

    AppModel& m = started();
    EXPECT_FALSE(storedRow(h.family(), far)) << "not in the loaded plan: marked deleted";
    EXPECT_TRUE(h.family().deletedByOthers("planner")->contains(deleted)) << "waits for its week";

    m.go(5);
    m.refreshFromFamily();
    EXPECT_EQ(titlesOn(m, Place::onDay(Day{2026, 4, 7})), QStringList{"renew the passport"});
    EXPECT_EQ(m.toast(), "Deleted in Pemby Todo. " + undoKey() + " if that was a mistake.");
    settle(m);
    EXPECT_TRUE(storedRow(h.family(), far)) << "loaded again: revived";
    EXPECT_FALSE(storedRow(h.family(), deleted));
}

TEST_F(AppModelSync, TwoThingsWithOneSyncIDGetARowEach)
{
    // A line copied by hand in the week file.
    const QString copied = "0F0F0F0F-0000-4000-8000-000000000003";
    h.put(thisWeek, weekFile(monday, {{wednesday, {"- [ ] buy milk {sync:" + copied + "}",
                                                   "- [ ] buy bread {sync:" + copied + "}"}}}));
    AppModel& m = started();
    const QList<Thing> things = m.planner().things(today);
    ASSERT_EQ(things.size(), 2);
    EXPECT_EQ(things[0].syncID, copied);
    ASSERT_TRUE(things[1].syncID);
    EXPECT_NE(things[1].syncID->toString(), copied);
    EXPECT_EQ(storedRow(h.family(), copied)->title, "buy milk");
    EXPECT_EQ(storedRow(h.family(), things[1].syncID->toString())->title, "buy bread");
    EXPECT_TRUE(h.text(thisWeek).contains("buy bread {sync:" + things[1].syncID->toString() + "}"));
}

// A week read later repeats the id of a thing already loaded: the loaded thing keeps
// its id, the line read gets one of its own, and the other lines keep theirs.
TEST_F(AppModelSync, AWeekReadLaterThatRepeatsALoadedSyncIDGetsAFreshOne)
{
    const QString copied = "0F0F0F0F-0000-4000-8000-000000000004";
    const QString own = "0F0F0F0F-0000-4000-8000-000000000005";
    const Day later{2026, 3, 25};
    h.put(thisWeek, weekFile(monday, {{wednesday, {"- [ ] buy milk {sync:" + copied + "}"}}}));
    h.put("2026-W13.md", weekFile(later.monday(), {{later, {"- [ ] buy bread {sync:" + copied + "}",
                                                            "- [ ] post the card {sync:" + own + "}"}}}));
    AppModel& m = started();
    ASSERT_TRUE(m.planner().things(Place::onDay(later)).isEmpty()) << "not loaded at start";
    m.go(3);
    const QList<Thing> things = m.planner().things(Place::onDay(later));
    ASSERT_EQ(things.size(), 2);
    const QList<Thing> known = m.planner().things(today);
    ASSERT_EQ(known.size(), 1);
    EXPECT_EQ(known[0].syncID, copied);
    ASSERT_TRUE(things[0].syncID);
    EXPECT_NE(things[0].syncID->toString(), copied);
    EXPECT_EQ(things[1].syncID, own);
}

// A line written by hand while the planner runs carries no sync id: it gets one when
// the file is read again, and its row is published under it. The quit writes the id
// into the file, so the next start reads the same id and keeps what a sibling did to
// the row meanwhile.
TEST_F(AppModelSync, AnIDGivenToALineWrittenByHandIsInItsFileAfterTheQuit)
{
    Sibling todo(h);
    AppModel& m = startedWithALineWrittenByHand();
    const QString phone = syncIDOf(m, "from the phone");
    ASSERT_FALSE(phone.isEmpty());
    ASSERT_TRUE(storedRow(h.family(), phone)) << "published";

    m.flushPublication();  // as the app does on its way out
    EXPECT_TRUE(h.text(thisWeek).contains("from the phone {sync:" + phone + "}"));
    h.stop();

    ASSERT_TRUE(todo.store.setDone(phone, true));
    AppModel& again = started();
    EXPECT_EQ(syncIDOf(again, "from the phone"), phone);
    EXPECT_EQ(titlesOn(again, today), (QStringList{"from the phone", "buy milk"}));
    EXPECT_TRUE(again.planner().things(today).first().done) << "the sibling's tick is kept";
}

// The file was written again outside since the last look, just before the quit: what
// it says comes in first, so the quit writes the ids over nothing it has not read and
// leaves no copy of a conflict behind.
TEST_F(AppModelSync, TheQuitTakesInWhatWasWrittenOutsideBeforeItWritesTheIDs)
{
    AppModel& m = startedWithALineWrittenByHand();
    ASSERT_FALSE(syncIDOf(m, "from the phone").isEmpty());

    h.put(thisWeek, h.text(thisWeek) + "- [ ] from the laptop\n");
    m.flushPublication();
    EXPECT_FALSE(m.saveError()) << m.saveError().value_or(QString()).toStdString();
    EXPECT_EQ(QDir(h.folder()).entryList({"*conflict*"}), QStringList());
    const QString text = h.text(thisWeek);
    EXPECT_TRUE(text.contains("from the phone {sync:" + syncIDOf(m, "from the phone") + "}")) << text.toStdString();
    EXPECT_TRUE(text.contains("from the laptop {sync:" + syncIDOf(m, "from the laptop") + "}")) << text.toStdString();
}

// Weeks read many at once (a month board's, one after another) count their ids in
// bulk, several threads working out where each is counted: a copied id is found among
// thousands of others, wherever it stands, and no other id changes.
TEST_F(AppModelSync, CopiedSyncIDsAreFoundAmongThousandsReadAtOnce)
{
    const QString copied = "0F0F0F0F-0000-4000-8000-000000000006";
    const QString twice = "0F0F0F0F-0000-4000-8000-000000000007";
    h.put(thisWeek, weekFile(monday, {{wednesday, {"- [ ] buy milk {sync:" + copied + "}"}}}));
    // Ninety-five earlier weeks of a hundred things each (done: nothing rolls over),
    // with the copied id early and late among them, and an id of their own twice.
    QHash<QString, QString> written;
    const Day first = monday.adding(-7 * 96);
    for (int w = 0; w < 95; ++w) {
        const Day week = first.adding(7 * w);
        QStringList lines;
        for (int i = 0; i < 100; ++i) {
            const QString title = QStringLiteral("thing %1-%2").arg(w).arg(i);
            QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            if ((w == 1 && i == 5) || (w == 86 && i == 50))
                id = copied;
            if ((w == 2 && i == 0) || (w == 87 && i == 99))
                id = twice;
            written.insert(title, id);
            lines.append("- [x] " + title + " {sync:" + id + "}");
        }
        h.put(Markdown::weekFileName(week), weekFile(week, {{week.adding(1), lines}}));
    }
    AppModel& m = started();
    // The month boards from the first of those weeks on read them all, in order.
    m.showDay(first, Mode::Month);
    while (m.anchor().monthKey() < wednesday.monthKey())
        m.go(1);

    QHash<QString, QString> now;
    m.planner().forEachThing([&](const Place&, int, const Thing& thing) {
        now.insert(thing.title, thing.syncID.value_or(SyncID()).toString());
    });
    // The thing loaded at start keeps its id, and of two read later the first does;
    // every other copy gets one of its own.
    EXPECT_EQ(now.value("buy milk"), copied);
    const QSet<QString> fresh{"thing 1-5", "thing 86-50", "thing 87-99"};
    QSet<QString> given;
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        ASSERT_TRUE(now.contains(it.key())) << it.key().toStdString();
        if (fresh.contains(it.key())) {
            EXPECT_NE(now.value(it.key()), it.value()) << it.key().toStdString();
            given.insert(now.value(it.key()));
        } else {
            EXPECT_EQ(now.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
    EXPECT_EQ(given.size(), 3) << "each copy an id of its own";
    EXPECT_FALSE(given.contains(QString()));
}

// A search reads every file of years of plan, some written by hand without ids, only
// to look through them: it changes no file, gives no line an id and sends the sibling
// apps nothing. The next edit writes its own week and publishes the loaded weeks
// alone. A hit the search revealed is on the board, so its week is loaded: editing it
// writes that week, and its things are published.
TEST_F(AppModelSync, ASearchWritesAndPublishesNothingUntilARevealedHitIsEdited)
{
    h.put(thisWeek, weekFile(monday, {{wednesday, {"- [ ] buy milk"}}}));
    const Day first = monday.adding(-7 * 3 * 52);
    const auto newID = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); };
    QSet<MonthKey> months;
    for (int w = 0; w < 3 * 52 - 8; ++w) {
        const Day week = first.adding(7 * w);
        h.put(Markdown::weekFileName(week),
              weekFile(week, {{week.adding(2), {QStringLiteral("- [x] water week %1 now").arg(w),
                                                QStringLiteral("- [x] read week %1 {sync:%2}").arg(w).arg(newID())}}}));
        if (!months.contains(week.monthKey())) {
            months.insert(week.monthKey());
            h.put(Markdown::monthFileName(week.monthKey()),
                  "# month\n\n- [ ] someday in " + week.iso() + " {sync:" + newID() + "}\n");
        }
    }
    AppModel& m = started();
    const auto publishedDays = [&] {
        QSet<Day> days;
        const QList<SharedThing> rows = *h.family().allThings();
        for (const SharedThing& row : rows) {
            if (row.sourceApp == "planner" && row.day)
                days.insert(*Day::fromIso(*row.day));
        }
        return days;
    };
    const auto loaded = [&](const QSet<Day>& days) {
        return std::all_of(days.cbegin(), days.cend(), [&](Day d) { return m.store().loadedWeeks().contains(d.monday()); });
    };
    const QSet<Day> atStart = publishedDays();
    ASSERT_TRUE(loaded(atStart));
    const qsizetype rowsAtStart = h.family().allThings()->size();
    h.age();
    const QList<Planner> undo = m.undoStack();

    m.search().beginSearch();
    m.search().setSearchText("water week 10 now");
    const QList<SearchHit> hits = m.search().hits();
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(m.search().hits().first().thing.id, hits.first().thing.id) << "the same hit every time";
    m.search().setSearchText("someday");
    EXPECT_EQ(m.search().hits().size(), months.size()) << "the months are searched too";
    m.search().setSearching(false);
    EXPECT_EQ(h.fresh(), QStringList());
    EXPECT_FALSE(m.publicationPending());
    EXPECT_EQ(m.undoStack().size(), undo.size());
    EXPECT_TRUE(m.planner().search("water week 10 now").isEmpty()) << "not in the plan";

    m.commit([](Planner& p) { p.add(QStringLiteral("call the dentist"), today); });
    settle(m);
    EXPECT_EQ(h.fresh(), QStringList{thisWeek});
    EXPECT_EQ(publishedDays(), atStart + QSet<Day>{wednesday});
    EXPECT_EQ(h.family().allThings()->size(), rowsAtStart + 1);

    // The hit revealed and ticked off: its week is loaded, written and published.
    h.age();
    m.search().setSearching(true);
    m.search().setSearchText("water week 10 now");
    const SearchHit hit = m.search().hits().value(0);
    const Day thatDay = *hit.place.day();
    m.search().reveal(hit.place, hit.thing.id);
    ASSERT_EQ(m.selection().ids(), QSet<QUuid>{hit.thing.id}) << "the very thing the search showed";
    m.commit([&](Planner& p) { p.toggle(hit.thing.id); });
    settle(m);
    EXPECT_EQ(h.fresh(), QStringList{Markdown::weekFileName(thatDay.monday())});
    const QList<Thing> there = m.planner().things(Place::onDay(thatDay));
    ASSERT_EQ(there.size(), 2);
    for (const Thing& thing : there) {
        ASSERT_TRUE(thing.syncID) << thing.title.toStdString();
        const auto row = storedRow(h.family(), thing.syncID->toString());
        ASSERT_TRUE(row) << thing.title.toStdString();
        EXPECT_EQ(row->done, thing.done);
    }
    EXPECT_FALSE(there.first().done);
    EXPECT_TRUE(publishedDays().contains(thatDay));
    EXPECT_TRUE(loaded(publishedDays()));

    // Hits of the plan and of what the search read together, as many as asked for.
    m.search().setSearchText("water week 1");
    const QList<SearchHit> all = m.search().hits();
    const auto revealed = std::find_if(all.cbegin(), all.cend(), [&](const SearchHit& h) { return h.thing.id == hit.thing.id; });
    ASSERT_NE(revealed, all.cend());
    const qsizetype upTo = (revealed - all.cbegin()) + 1;
    ASSERT_GT(all.size(), upTo) << "read hits on both sides of the plan's";
    EXPECT_EQ(m.search().hits(upTo), all.mid(0, upTo));
}

// A store an older planner filled with every week it had read: the start does not
// wait for it (it is read on a thread of its own), and the rows of the weeks not loaded
// are then withdrawn a few at a time, the window's events between, but for one a
// sibling changed since the older planner published it: that change is kept.
TEST_F(AppModelSync, AStoreAnOlderPlannerFilledIsReadAsideAndItsOldRowsWithdrawnInSteps)
{
    const QString milk = "0F0F0F0F-0000-4000-8000-000000000010";
    h.put(thisWeek, weekFile(monday, {{wednesday, {"- [ ] buy milk {sync:" + milk + "}"}}}));
    QList<SharedThing> rows{Sibling::row(milk, "buy milk", wednesday, "planner")};
    for (int w = 20; w < 50; ++w) {
        const Day day = wednesday.adding(-7 * w);
        QStringList lines;
        for (int i = 0; i < 4; ++i) {
            const QString title = QStringLiteral("old %1.%2").arg(w).arg(i);
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            lines.append("- [x] " + title + " {sync:" + id + "}");
            SharedThing row = Sibling::row(id, title, day, "planner");
            row.done = true;
            rows.append(row);
        }
        h.put(Markdown::weekFileName(day.monday()), weekFile(day.monday(), {{day, lines}}));
    }
    ASSERT_TRUE(h.family().publish(rows, "planner").answer);
    {
        FamilyStoreSession older(h.family(), "planner", h.root() + "/family-base.db");
        older.agreed(rows, {});
    }
    Sibling todo(h);
    ASSERT_TRUE(todo.store.upsert(Sibling::row("T1", "walk the dog", wednesday)));
    const QString ticked = rows[5].id;
    ASSERT_TRUE(todo.store.setDone(ticked, false));
    const auto live = [&] {
        QSet<QString> ids;
        const QList<SharedThing> stored = todo.store.allThings().value();
        for (const SharedThing& row : stored) {
            if (row.sourceApp == "planner")
                ids.insert(row.id);
        }
        return ids;
    };

    h.familyReadAsideBytes = 0;
    h.familyPublishStep = 8;
    AppModel& m = h.start();
    EXPECT_TRUE(m.otherApps().familyThings().isEmpty()) << "read aside, after the start";
    ASSERT_TRUE(waitUntil([&] { return !m.otherApps().familyThings().isEmpty(); }));
    EXPECT_EQ(m.otherApps().familyThings().first().id, "T1");
    // Each turn of the event loop withdraws a few rows at most: the store is looked at
    // after every turn (a wait of a few milliseconds may span several).
    QList<qsizetype> seen{live().size()};
    const QSet<QString> kept{milk, ticked};
    const QDeadlineTimer deadline(10000);
    while (live() != kept && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        if (seen.last() != live().size())
            seen.append(live().size());
        QThread::msleep(1);
    }
    ASSERT_EQ(live(), kept);
    EXPECT_GT(seen.size(), 4) << "withdrawn in steps";
    EXPECT_TRUE(storedRow(h.family(), ticked).has_value()) << "changed there since: kept";
    EXPECT_FALSE(storedRow(h.family(), ticked)->done);
}

TEST_F(AppModelSync, AStoreThatDidNotOpenKeepsTheRememberedSlots)
{
    h.breakFamilyStore();
    h.settings().setValue("order.otherApps", R"({"T1":1})");
    AppModel& m = h.start();
    m.otherApps().setSelectedExternal(QStringLiteral("T1"));
    m.refreshFromFamily();
    EXPECT_TRUE(m.otherApps().familyThings().isEmpty());
    EXPECT_EQ(m.otherApps().externalSlots(), (QMap<QString, int>{{"T1", 1}}));
    EXPECT_EQ(m.otherApps().selectedExternal(), "T1");
    EXPECT_EQ(h.settings().value("order.otherApps"), QVariant(R"({"T1":1})"));
}

// The planner was closed while the sibling worked on its rows. What the sibling did
// comes back at start, before the start-up sync could publish the old values over it.
TEST_F(AppModelSync, ASiblingsEditsWhileThePlannerWasClosedSurviveItsStart)
{
    Sibling todo(h);
    AppModel& m = started();
    m.commit([](Planner& p) {
        const auto milk = p.add(QStringLiteral("buy milk"), today);
        p.update(*milk, [](Thing& t) {
            t.note = "one litre";
            t.steps = {{"find a bag", false}};
        });
        p.add(QStringLiteral("call mum"), today);
    });
    settle(m);
    const QString milk = syncIDOf(m, "buy milk");
    const QString mum = syncIDOf(m, "call mum");
    h.stop();

    const QString noteID = "0a0b0c0d-0000-4000-8000-00000000000b";
    ASSERT_TRUE(todo.store.setTitle(milk, "buy oat milk"));
    ASSERT_TRUE(todo.store.setNote(milk, noteID, "two litres"));
    ASSERT_TRUE(todo.store.setSteps(milk, {{"find a bag", true}, {"pay", false}}));
    ASSERT_TRUE(todo.store.setDone(mum, true));

    AppModel& again = h.start();
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(titlesOn(again, today), (QStringList{"buy oat milk", "call mum"}));
        const Thing oat = again.planner().things(today).first();
        EXPECT_EQ(oat.note, "two litres");
        EXPECT_EQ(oat.noteID, noteID);
        EXPECT_EQ(oat.steps, (QList<Step>{{"find a bag", true}, {"pay", false}}));
        EXPECT_TRUE(again.planner().things(today).last().done);
        const auto row = storedRow(h.family(), milk);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->title, "buy oat milk");
        EXPECT_EQ(row->note, "two litres");
        EXPECT_EQ(row->steps, (QList<SharedStep>{{"find a bag", true}, {"pay", false}}));
    };
    check("at start");
    EXPECT_TRUE(h.text(thisWeek).contains("buy oat milk")) << "saved";
    EXPECT_EQ(again.undoStack().size(), 0) << "no undo step";
    settle(again);
    check("after the start-up sync");
}

// The other way round: rows that still hold what the planner published say nothing
// against the files, which may have changed since (by hand, on another computer, or
// an edit saved in the moment before the planner quit).
TEST_F(AppModelSync, RowsThatHoldWhatWasPublishedDoNotOverrideTheFilesAtStart)
{
    Sibling todo(h);
    AppModel& m = started();
    m.commit([](Planner& p) {
        p.add(QStringLiteral("buy milk"), today);
        p.add(QStringLiteral("water the plants"), today);
    });
    settle(m);
    const QString milk = syncIDOf(m, "buy milk");
    const QString plants = syncIDOf(m, "water the plants");
    // Saved, and closed before the sync ran.
    m.commit([&](Planner& p) {
        p.update(idOf(p, "buy milk"), [](Thing& t) {
            t.title = "buy oat milk";
            t.done = true;
        });
    });
    ASSERT_TRUE(m.publicationPending());
    h.stop();
    h.put(thisWeek, h.text(thisWeek).replace("water the plants", "water the ferns"));

    AppModel& again = h.start();
    EXPECT_EQ(titlesOn(again, today), (QStringList{"buy oat milk", "water the ferns"}));
    EXPECT_TRUE(again.planner().things(today).first().done);
    settle(again);
    EXPECT_EQ(storedRow(h.family(), milk)->title, "buy oat milk");
    EXPECT_TRUE(storedRow(h.family(), milk)->done);
    EXPECT_EQ(storedRow(h.family(), plants)->title, "water the ferns");
}

// A sibling in the middle of a long write holds the store's lock. The sync waits for
// it once, tries again on its own without freezing the window again, and publishes
// everything once the lock goes; meanwhile nothing stale is copied back.
TEST_F(AppModelSync, ALockHeldPastTheWaitCostsOneWaitAndTheRowsArriveOnceItGoes)
{
    h.setFamilyBusyTimeout(100ms);
    Sibling todo(h);
    AppModel& m = startedWithMilk();
    const QString milk = syncIDOf(m, "buy milk");
    const auto plannerRows = [&] {
        const Result<QList<SharedThing>> rows = todo.store.allThings();
        int n = 0;
        for (const SharedThing& row : rows.value())
            n += row.sourceApp == "planner";
        return n;
    };

    SqliteConnection lock = SqliteConnection::open(h.familyPath()).connection;
    ASSERT_TRUE(lock.exec("BEGIN IMMEDIATE;"));
    LogCounter waits("app.pemby.planner.family", "held the lock past");
    m.commit([](Planner& p) {
        for (int i = 0; i < 10; ++i)
            p.add(QStringLiteral("thing %1").arg(i), today);
        p.update(idOf(p, "buy milk"), [](Thing& t) { t.done = true; });
    });
    // The sync, then several tries; a busy machine takes its time over them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return waits() >= 1; }, 5000));
    EXPECT_EQ(waits(), 1);
    EXPECT_TRUE(m.publicationPending());
    EXPECT_EQ(plannerRows(), 1);
    EXPECT_EQ(m.syncError(), std::nullopt) << "a lock is no reason to say syncing is off";
    EXPECT_TRUE(m.syncWaits());
    EXPECT_EQ(m.footnote(), "sync waits: another app is writing to the family store");

    // The sibling says it changed something: the tick still waiting to be published
    // is not taken back from the row that has not heard of it yet.
    const int heard = todo.heard;
    const int reads = m.familyRefreshes();
    todo.post();
    ASSERT_TRUE(waitUntil([&] { return todo.heard > heard; }));
    ASSERT_TRUE(waitUntil([&] { return m.familyRefreshes() > reads; })) << "the planner reads the store";
    EXPECT_TRUE(m.planner().thing(idOf(m.planner(), "buy milk"))->done);

    ASSERT_TRUE(lock.exec("COMMIT;"));
    ASSERT_TRUE(waitUntil([&] { return plannerRows() == 11; }));
    EXPECT_TRUE(storedRow(todo.store, milk)->done);
    EXPECT_TRUE(waitUntil([&] { return !m.publicationPending(); }));
    EXPECT_EQ(waits(), 1);
    EXPECT_FALSE(m.syncWaits());
}

TEST_F(AppModelSync, AStoreFileDeletedOrReplacedWhileRunningIsSaidAndOpenedAgain)
{
    Sibling todo(h);
    AppModel& m = startedWithMilk();
    const QString milk = syncIDOf(m, "buy milk");
    todo.store.upsert(Sibling::row("T1", "buy stamps", wednesday));
    m.refreshFromFamily();
    ASSERT_EQ(m.otherApps().familyThings().size(), 1);

    SignalCount footnote(m, &FootnoteNews::syncErrorChanged);
    removeDatabase(h.familyPath());
    m.refresh(h.now());  // the heartbeat looks at the file
    EXPECT_EQ(m.syncError(), "family.db was deleted");
    EXPECT_EQ(m.footnote(), "sync is off: family.db was deleted");
    EXPECT_EQ(footnote(), 1);
    m.refreshFromFamily();
    EXPECT_EQ(m.otherApps().familyThings().size(), 1) << "what was read stays shown";

    // Another database takes the name (a backup put back, a sibling starting anew).
    {
        FamilyStore restored(h.familyPath());
        ASSERT_TRUE(restored.upsert(Sibling::row("T9", "from the backup", wednesday)));
    }
    m.refresh(h.now());
    EXPECT_EQ(m.syncError(), std::nullopt);
    EXPECT_EQ(footnote(), 2);
    ASSERT_TRUE(waitUntil([&] { return m.otherApps().familyThings().size() == 1 && m.otherApps().familyThings().first().id == "T9"; }));
    settle(m);
    FamilyStore reader(h.familyPath());
    const auto row = storedRow(reader, milk);
    ASSERT_TRUE(row) << "everything published into the new file";
    EXPECT_EQ(row->title, "buy milk");
}

// A title is one line wherever it comes from (an add link, a paste, a sibling's edit of
// a row): the week file, the plan and the family store hold the same text, so the next
// start finds nothing to publish anew.
TEST_F(AppModelSync, ATitleWithLineBreaksIsOneLineInTheFileThePlanAndTheStore)
{
    Sibling todo(h);
    AppModel& m = started();

    m.open("vodarazezaza://add?title=from%0Athe%E2%80%A8link%0D%0A&day=2026-03-04");
    PembyThing pasted;
    pasted.title = QStringLiteral("pasted\r\nover\u2029two\u0000lines").replace(u'\u0000', QChar(0));
    pasted.steps = {{QStringLiteral("a\nstep"), false}};
    QMimeData clipboard;
    PembyThings::copy({pasted}, clipboard);
    ASSERT_TRUE(m.drag().addThings(PembyThings::paste(&clipboard), today));
    m.commit([](Planner& p) { p.add(QStringLiteral("buy milk"), today); });
    settle(m);
    const QString milk = syncIDOf(m, "buy milk");
    ASSERT_TRUE(todo.store.setTitle(milk, QStringLiteral("buy\noat\u2028milk")));
    h.age();
    m.refreshFromFamily();
    settle(m);

    const QStringList titles{"from the link", "pasted over twolines", "buy oat milk"};
    ASSERT_EQ(titlesOn(m, today), titles);
    EXPECT_EQ(m.planner().things(today)[1].steps, (QList<Step>{{"a step", false}}));
    const QString file = h.text(thisWeek);
    QMap<QString, double> stamps;
    for (const Thing& thing : m.planner().things(today)) {
        EXPECT_TRUE(file.contains("- [ ] " + thing.title + " {sync:")) << thing.title.toStdString();
        const auto row = storedRow(h.family(), thing.syncID->toString());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->title, thing.title);
        stamps.insert(row->id, row->updatedAt);
    }
    EXPECT_TRUE(file.contains("  - [ ] a step\n"));
    EXPECT_FALSE(file.contains(QChar(0)));

    h.stop();
    AppModel& again = h.start();
    settle(again);
    EXPECT_EQ(titlesOn(again, today), titles);
    for (auto it = stamps.cbegin(); it != stamps.cend(); ++it)
        EXPECT_EQ(storedRow(h.family(), it.key())->updatedAt, *it) << "published again: " << it.key().toStdString();
}

// A sibling that writes in a hurry posts many notifications; the planner reads the
// store once for the burst, and only the rows that changed.
TEST_F(AppModelSync, ABurstOfNotificationsIsOneRefresh)
{
    Sibling todo(h);
    QList<SharedThing> rows;
    for (int i = 0; i < 3000; ++i)
        rows.append(Sibling::row(QStringLiteral("T%1").arg(i), QStringLiteral("thing %1").arg(i), wednesday));
    ASSERT_FALSE(todo.store.publish(rows, "todo").answer.isFailed());
    AppModel& m = started();
    ASSERT_EQ(m.otherApps().familyThings().size(), 3000);
    const int before = m.familyRefreshes();

    ASSERT_TRUE(todo.store.setTitle("T7", "thing seven"));
    // The burst must reach the model as a burst: the bus daemon of a loaded machine can
    // spread a hundred signals over more than the wait. A listener on the model's own
    // connection, on a thread of its own, tells when every one is queued for the model,
    // while this thread holds its event loop.
    std::atomic<int> queued = 0;
    QThread listening;
    auto* listener = new FamilyNotice;
    listener->moveToThread(&listening);
    listener->setOnChanged([&] { ++queued; });
    const bool listens = listener->observe(*h.bus);
    listening.start();
    for (int i = 0; i < 100; ++i)
        todo.post();
    const QDeadlineTimer deadline(30s);
    while (queued < 100 && !deadline.hasExpired())
        QThread::msleep(5);
    listening.quit();
    listening.wait();
    delete listener;
    ASSERT_TRUE(listens);
    ASSERT_EQ(queued, 100);
    ASSERT_TRUE(waitUntil([&] { return m.familyRefreshes() > before; }));
    QTest::qWait(300);
    EXPECT_EQ(m.familyRefreshes(), before + 1);
    ASSERT_EQ(m.otherApps().familyThings().size(), 3000);
    EXPECT_EQ(m.otherApps().familyThings()[7].title, "thing seven");
    EXPECT_EQ(m.otherApps().familyThings()[8].title, "thing 8");
}

// Another planner on the same folder wrote the week file just before this one saved:
// the save takes the other planner's line in first and writes both, and what goes to
// the family store is both, so the other planner's row is never marked deleted.
TEST_F(AppModelSync, ASaveAfterAnotherPlannerWroteTheWeekWritesAndPublishesBoth)
{
    AppModel& m = startedWithMilk();
    const QString other = "0F0F0F0F-0000-4000-8000-0000000000AA";
    h.put(thisWeek, h.text(thisWeek) + "- [ ] from the other planner {sync:" + other + "}\n");
    ASSERT_TRUE(h.family().upsert(Sibling::row(other, "from the other planner", wednesday, "planner")));

    m.commit([](Planner& p) { p.add(QStringLiteral("call mum"), today); });
    EXPECT_FALSE(m.saveError());
    EXPECT_EQ(QDir(h.folder()).entryList({QStringLiteral("*conflict*")}), QStringList());
    EXPECT_TRUE(h.text(thisWeek).contains("from the other planner {sync:" + other + "}"));
    EXPECT_TRUE(h.text(thisWeek).contains("- [ ] call mum {sync:" + syncIDOf(m, "call mum") + "}"));
    settle(m);
    EXPECT_TRUE(storedRow(h.family(), other)) << "the other planner's row stays";
    EXPECT_TRUE(storedRow(h.family(), syncIDOf(m, "call mum")));
}

// The week file was written outside, and the sibling changed a thing of that week,
// before the app looked at the file again: the sibling's change goes into the file as
// it reads now, beside the outside line, and stays in the store; nothing goes into a
// copy of a conflict, and no later look at the file takes the sibling's change back.
TEST_F(AppModelSync, ASiblingsChangeToAWeekWrittenOutsideMeanwhileGoesBesideTheOutsideLine)
{
    Sibling todo(h);
    AppModel& m = startedWithMilk();
    const QString syncID = syncIDOf(m, "buy milk");
    h.age();
    h.put(thisWeek, h.text(thisWeek) + "- [ ] from the editor\n");
    ASSERT_TRUE(todo.store.setTitle(syncID, "buy oat milk").isChanged());

    m.refreshFromFamily();
    EXPECT_FALSE(m.saveError());
    EXPECT_TRUE(h.text(thisWeek).contains("- [ ] buy oat milk {sync:" + syncID + "}")) << h.text(thisWeek).toStdString();
    EXPECT_TRUE(h.text(thisWeek).contains("- [ ] from the editor")) << h.text(thisWeek).toStdString();
    EXPECT_EQ(QDir(h.folder()).entryList({QStringLiteral("*conflict*")}), QStringList());

    m.refresh(h.now());
    m.schedulePublication();
    settle(m);
    EXPECT_EQ(syncIDOf(m, "buy oat milk"), syncID);
    EXPECT_EQ(storedRow(h.family(), syncID)->title, QStringLiteral("buy oat milk"));
}

// An older to-do app's table (no zs, link or note_id), with a view and a trigger of its
// own: the planner publishes beside them, the to-do app's plain statements keep
// working, also after the planner quit, and the planner takes in what they did.
TEST_F(AppModelSync, AnOlderToDoAppsTableKeepsWorkingBesideThePlanner)
{
    h.reopenFamilyStore([](const QString& path) {
        SqliteConnection todo = SqliteConnection::open(path).connection;
        ASSERT_TRUE(todo.exec(
            "CREATE TABLE things (id TEXT PRIMARY KEY, title TEXT NOT NULL, done INTEGER NOT NULL DEFAULT 0, "
            "due_day TEXT, steps_json TEXT NOT NULL DEFAULT '[]', note_plain TEXT NOT NULL DEFAULT '', "
            "source_app TEXT NOT NULL, updated_at REAL NOT NULL, deleted INTEGER NOT NULL DEFAULT 0);"
            "CREATE VIEW todo_today AS SELECT id, title FROM things WHERE deleted = 0 AND source_app = 'todo';"
            "CREATE TABLE todo_touched (id TEXT);"
            "CREATE TRIGGER todo_touch AFTER UPDATE ON things BEGIN INSERT INTO todo_touched VALUES (NEW.id); END;"
            "INSERT INTO things (id, title, due_day, source_app, updated_at) "
            "VALUES ('T1', 'buy stamps', '2026-03-04', 'todo', 1);"));
    });
    h.put(thisWeek, weekFile(monday, {{wednesday, {"- [ ] buy milk"}}}));
    Sibling todo(h);
    AppModel& m = started();
    EXPECT_EQ(m.syncError(), std::nullopt) << "the sync is on";
    ASSERT_EQ(m.otherApps().todayFromOthers().size(), 1);
    m.commit([](Planner& p) {
        const QUuid milk = idOf(p, "buy milk");
        p.update(milk, [](Thing& t) {
            t.zs = 3;
            t.link = "https://example.com";
        });
    });
    settle(m);
    const QString milk = syncIDOf(m, "buy milk");
    ASSERT_TRUE(storedRow(h.family(), milk)) << "published";

    SqliteConnection sibling = SqliteConnection::open(h.familyPath()).connection;
    ASSERT_TRUE(sibling.exec("UPDATE things SET done = 1;"));
    ASSERT_TRUE(sibling.exec("DELETE FROM things WHERE id = 'T1';"));
    todo.post();
    ASSERT_TRUE(waitUntil([&] { return m.planner().thing(idOf(m.planner(), "buy milk"))->done; }))
        << "the tick came in";
    EXPECT_TRUE(m.otherApps().todayFromOthers().isEmpty());
    const Thing kept = *m.planner().thing(idOf(m.planner(), "buy milk"));
    EXPECT_EQ(kept.zs, 3) << "what the table cannot hold stays in the plan";
    EXPECT_EQ(kept.link, "https://example.com");
    EXPECT_EQ(m.syncError(), std::nullopt);

    h.stop();
    EXPECT_TRUE(sibling.exec("UPDATE things SET done = 0, title = title || '!'; DELETE FROM things;"));
}

// The tombstones of years of use are purged a step at a time after the start, with
// the window's events between the steps, until none past its age is left.
TEST_F(AppModelSync, ManyOldTombstonesArePurgedAfterTheStartStepByStep)
{
    const int tombstones = 4 * FamilyStore::housekeepingStep;
    h.reopenFamilyStore([&](const QString& path) {
        { FamilyStore made(path); }
        SqliteConnection todo = SqliteConnection::open(path).connection;
        ASSERT_TRUE(todo.exec("BEGIN;"));
        for (int i = 0; i < tombstones; ++i) {
            ASSERT_TRUE(todo.exec(QStringLiteral("INSERT INTO things (id, title, source_app, updated_at, deleted) "
                                                 "VALUES ('T%1', 'gone', 'todo', 1, 1);")
                                      .arg(i)
                                      .toUtf8()
                                      .constData()));
        }
        ASSERT_TRUE(todo.exec("COMMIT;"));
    });
    const auto left = [&] {
        SqliteConnection peek = SqliteConnection::open(h.familyPath()).connection;
        SqliteStatement count(peek, "SELECT count(*) FROM things WHERE deleted = 1;");
        return count.step() == SqliteStatement::Step::Row ? count.int64(0) : -1;
    };
    ASSERT_GT(left(), tombstones - FamilyStore::housekeepingStep - 1) << "the open purged one step";
    AppModel& m = started();
    EXPECT_TRUE(waitUntil([&] { return left() == 0; }, 10'000)) << left() << " left";
    // A step that purged a whole batch cannot know it was the last: the next one finds
    // nothing and ends the housekeeping.
    EXPECT_TRUE(waitUntil([&] { return !h.family().housekeepingLeft(); }, 10'000));
    EXPECT_EQ(m.syncError(), std::nullopt);
}

// A row the to-do app removes outright (not marked deleted) asked for nothing to go:
// the next sync puts it back, without waiting for an edit here or a restart.
TEST_F(AppModelSync, ARowRemovedOutrightThereIsPublishedAgainAtTheNextSync)
{
    Sibling todo(h);
    AppModel& m = startedWithMilk();
    const QString milk = syncIDOf(m, "buy milk");
    SqliteConnection sibling = SqliteConnection::open(h.familyPath()).connection;
    ASSERT_TRUE(sibling.exec(QStringLiteral("DELETE FROM things WHERE id = '%1';").arg(milk).toUtf8().constData()));
    todo.post();
    ASSERT_TRUE(waitUntil([&] { return storedRow(h.family(), milk).has_value(); })) << "published again";
    EXPECT_EQ(storedRow(h.family(), milk)->title, "buy milk");
    EXPECT_EQ(titlesOn(m, today), QStringList{"buy milk"});
}

// A rename being typed when the to-do app deletes the thing wins, as a rename already
// made would: the thing stays, with what was typed, and so does its row.
TEST_F(AppModelSync, ARenameBeingTypedBeatsADeletionThere)
{
    Sibling todo(h);
    AppModel& m = startedWithMilk();
    const QUuid milk = idOf(m.planner(), "buy milk");
    const QString syncID = syncIDOf(m, "buy milk");
    m.setEditing(Editing::thing(milk));

    todo.store.markDeleted(syncID, QStringLiteral("todo"));
    todo.post();
    ASSERT_TRUE(waitUntil([&] { return h.family().deletedByOthers("planner")->isEmpty(); })) << "taken over";
    EXPECT_TRUE(m.planner().thing(milk)) << "still there";
    EXPECT_EQ(m.editing(), Editing::thing(milk)) << "the field stays open";
    EXPECT_EQ(m.toast(), std::nullopt);

    m.rename(milk, QStringLiteral("buy oat milk"));
    m.setEditing(std::nullopt);
    settle(m);
    const auto row = storedRow(h.family(), syncID);
    ASSERT_TRUE(row) << "its row is back";
    EXPECT_EQ(row->title, "buy oat milk");
    EXPECT_EQ(titlesOn(m, today), QStringList{"buy oat milk"});
}

// Another app can write anything into the store. A row past what a row may bring in
// is read cut short: shown so when it is another app's, and never taken into the plan
// when it is the planner's; the planner's values go back over it.
TEST_F(AppModelSync, RowsPastWhatARowMayBringInAreReadCutShort)
{
    Sibling todo(h);
    AppModel& m = startedWithMilk();
    const QString milk = syncIDOf(m, "buy milk");
    const QString huge(700'000, u'x');
    QString deep(200'000, u'[');
    deep += QString(200'000, u']');
    QString many = "[";
    for (int i = 0; i < 3000; ++i)
        many += QStringLiteral("{\"title\":\"step %1\",\"done\":false},").arg(i);
    many.chop(1);
    many += "]";
    SqliteConnection sibling = SqliteConnection::open(h.familyPath()).connection;
    {
        SqliteStatement other(sibling, "INSERT INTO things (id, title, due_day, steps_json, note_plain, source_app, "
                                       "updated_at) VALUES ('T1', ?, '2026-03-04', ?, ?, 'todo', 1);");
        other.bindText(1, huge);
        other.bindText(2, deep);
        other.bindText(3, huge);
        ASSERT_TRUE(other.run());
        SqliteStatement own(sibling, "UPDATE things SET title = ?, steps_json = ?, done = 1 WHERE id = ?;");
        own.bindText(1, huge);
        own.bindText(2, many);
        own.bindText(3, milk);
        ASSERT_TRUE(own.run());
    }
    todo.post();
    ASSERT_TRUE(waitUntil([&] { return m.otherApps().todayFromOthers().size() == 1; }));
    const SharedThing theirs = m.otherApps().todayFromOthers().first();
    EXPECT_EQ(theirs.title.size(), 1000);
    EXPECT_EQ(theirs.note.size(), 100'000);
    EXPECT_TRUE(theirs.steps.isEmpty());

    ASSERT_TRUE(waitUntil([&] { return m.planner().things(today).first().done; })) << "the tick is taken in";
    const Thing mine = m.planner().things(today).first();
    EXPECT_EQ(mine.title, "buy milk") << "the title past the bound is not";
    EXPECT_TRUE(mine.steps.isEmpty()) << "nor are steps past theirs";
    m.schedulePublication();
    settle(m);
    const auto row = storedRow(h.family(), milk);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title, "buy milk") << "the plan's title went back over it";
    EXPECT_TRUE(row->steps.isEmpty());
    EXPECT_TRUE(row->done);
}

// Both sides rename one thing within a sync's delay, each their own way: the plan's
// title stays, and the to-do app's is said, with undo to take it instead; whether the
// sibling's notification comes in first or the planner publishes over it first.
TEST_F(AppModelSync, WhenBothRenameOneThingTheirTitleIsSaidAndUndoTakesIt)
{
    for (const bool publishFirst : {false, true}) {
        SCOPED_TRACE(publishFirst ? "the planner publishes first" : "the sibling's notification comes first");
        ModelHarness fresh;
        fresh.syncDelay = 50ms;
        fresh.usePrivateBus();
        Sibling todo(fresh);
        AppModel& m = fresh.start();
        settle(m);
        m.commit([](Planner& p) { p.add(QStringLiteral("buy milk"), today); });
        settle(m);
        const QUuid milk = idOf(m.planner(), "buy milk");
        const QString syncID = syncIDOf(m, "buy milk");

        m.rename(milk, QStringLiteral("buy soy milk"));
        ASSERT_TRUE(todo.store.setTitle(syncID, QStringLiteral("buy oat milk")));
        if (!publishFirst)
            todo.post();
        settle(m);
        const QString said = QStringLiteral("Pemby Todo renamed it to \u201cbuy oat milk\u201d at the same time. ")
            + undoKey() + QStringLiteral(" to use theirs.");
        ASSERT_TRUE(waitUntil([&] { return m.toast() == said; })) << m.toast().value_or("no toast").toStdString();
        EXPECT_EQ(m.planner().thing(milk)->title, "buy soy milk") << "the plan's stays";
        EXPECT_EQ(storedRow(fresh.family(), syncID)->title, "buy soy milk");

        m.undo();
        settle(m);
        EXPECT_EQ(m.planner().thing(milk)->title, "buy oat milk");
        EXPECT_EQ(storedRow(fresh.family(), syncID)->title, "buy oat milk");
        m.undo();
        EXPECT_EQ(m.planner().thing(milk)->title, "buy milk") << "and on back through what was done here";
        m.redo();
        m.redo();
        EXPECT_EQ(m.planner().thing(milk)->title, "buy soy milk");
    }
}
