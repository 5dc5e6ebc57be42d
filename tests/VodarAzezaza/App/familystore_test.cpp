#include "familystore.h"
#include "familyfiles.h"
#include "sqlite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A second connection of our own on the store's file, to look at rows the store does
// not show (tombstones, deleted_by) and to play a sibling process.
class Peek {
public:
    explicit Peek(const QString& path) : db_(SqliteConnection::open(path).connection) {}
    bool exec(const char* sql) { return db_.exec(sql); }
    bool exec(const QByteArray& sql) { return db_.exec(sql.constData()); }
    std::optional<QString> text(const char* sql, const QString& id = {})
    {
        SqliteStatement q(db_, sql);
        if (!id.isNull())
            q.bindText(1, id);
        if (q.step() != SqliteStatement::Step::Row)
            return QStringLiteral("<no row>");
        return q.text(0);
    }
    qint64 integer(const char* sql, const QString& id = {})
    {
        SqliteStatement q(db_, sql);
        if (!id.isNull())
            q.bindText(1, id);
        return q.step() == SqliteStatement::Step::Row ? q.int64(0) : -1;
    }
    std::optional<QString> deletedBy(const QString& id)
    {
        return text("SELECT deleted_by FROM things WHERE id = ?;", id);
    }
    qint64 deleted(const QString& id) { return integer("SELECT deleted FROM things WHERE id = ?;", id); }

private:
    SqliteConnection db_;
};

SharedThing row(const QString& id, const QString& app = QStringLiteral("planner"))
{
    SharedThing t;
    t.id = id;
    t.title = QStringLiteral("title of ") + id;
    t.sourceApp = app;
    return t;
}

// Every live row; a failed read fails the test.
QList<SharedThing> rowsOf(FamilyStore& store)
{
    const Result<QList<SharedThing>> rows = store.allThings();
    EXPECT_TRUE(rows.ok()) << rows.errorText().toStdString();
    return rows.ok() ? *rows : QList<SharedThing>();
}

QStringList deletedByOthers(FamilyStore& store, const QString& app)
{
    const Result<QStringList> ids = store.deletedByOthers(app);
    EXPECT_TRUE(ids.ok()) << ids.errorText().toStdString();
    return ids.ok() ? *ids : QStringList();
}

QStringList ids(const QList<SharedThing>& things)
{
    QStringList out;
    for (const SharedThing& t : things)
        out.append(t.id);
    out.sort();
    return out;
}

std::optional<SharedThing> find(const QList<SharedThing>& things, const QString& id)
{
    for (const SharedThing& t : things) {
        if (t.id == id)
            return t;
    }
    return std::nullopt;
}

class FamilyStoreTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("Pemby/family.db")); }
    qint64 walSize() const { return QFileInfo(path() + QStringLiteral("-wal")).size(); }
    FamilyStore::Clock clock()
    {
        return [this] { return now; };
    }
    double seconds() const { return double(now.toMSecsSinceEpoch()) / 1000.0; }
    void tick() { now = now.addSecs(60); }

    QTemporaryDir dir;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
};

} // namespace

TEST_F(FamilyStoreTest, OpensAFreshFolderWithSchemaAndReopensCleanly)
{
    {
        FamilyStore store(path(), clock());
        EXPECT_EQ(store.openError(), std::nullopt);
        EXPECT_TRUE(QFileInfo(path()).isFile());
        Peek peek(path());
        EXPECT_EQ(peek.integer("SELECT count(*) FROM pragma_table_info('things') WHERE name = 'deleted_by';"), 1);
        EXPECT_EQ(peek.integer("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'idx_things_due';"), 1);
        EXPECT_EQ(peek.text("PRAGMA journal_mode;"),
                  QStringLiteral("wal"));
        EXPECT_TRUE(store.upsert(row("A")));
    }
    // The second open meets the column already there; that must not count as a failure.
    FamilyStore again(path(), clock());
    EXPECT_EQ(again.openError(), std::nullopt);
    EXPECT_EQ(ids(rowsOf(again)), QStringList{"A"});
}

TEST_F(FamilyStoreTest, KeepsEveryFieldAndStampsNow)
{
    FamilyStore store(path(), clock());
    SharedThing full = row("F", "todo");
    full.done = true;
    full.day = QStringLiteral("2024-03-05");
    full.zs = 5'000'000'000;  // beyond 32 bits: must survive the round trip
    full.steps = {{QStringLiteral("one"), true}, {QStringLiteral("twö \"quoted\""), false}};
    full.note = QStringLiteral("line 1\nline 2");
    full.noteID = QStringLiteral("0b0e8f4c-5c1a-4a57-9d1c-7d3f3f8d1e2a");
    full.link = QStringLiteral("https://example.org/x");
    ASSERT_TRUE(store.upsert(full));

    full.updatedAt = seconds();
    EXPECT_EQ(rowsOf(store), QList<SharedThing>{full});

    // Republishing the same values (a 64-bit move count included) writes nothing.
    tick();
    EXPECT_FALSE(store.upsert(full));
    EXPECT_EQ(rowsOf(store).value(0).updatedAt, full.updatedAt);
}

TEST_F(FamilyStoreTest, AnyChangedFieldIsWritten)
{
    FamilyStore store(path(), clock());
    SharedThing base = row("C");
    base.day = QStringLiteral("2024-03-05");
    base.noteID = QStringLiteral("n");
    base.link = QStringLiteral("l");
    ASSERT_TRUE(store.upsert(base));

    const std::pair<const char*, std::function<void(SharedThing&)>> changes[] = {
        {"title", [](SharedThing& t) { t.title = "other"; }},
        {"done", [](SharedThing& t) { t.done = true; }},
        {"day", [](SharedThing& t) { t.day = "2024-03-06"; }},
        {"day cleared", [](SharedThing& t) { t.day.reset(); }},
        {"zs", [](SharedThing& t) { t.zs = 1; }},
        {"steps", [](SharedThing& t) { t.steps = {{"s", false}}; }},
        {"step done", [](SharedThing& t) { t.steps = {{"s", true}}; }},
        {"note", [](SharedThing& t) { t.note = "note"; }},
        {"note id", [](SharedThing& t) { t.noteID = "m"; }},
        {"note id cleared", [](SharedThing& t) { t.noteID.reset(); }},
        {"link", [](SharedThing& t) { t.link = "k"; }},
        {"link cleared", [](SharedThing& t) { t.link.reset(); }},
        {"source app", [](SharedThing& t) { t.sourceApp = "todo"; }},
    };
    SharedThing current = base;
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        tick();
        change(current);
        EXPECT_TRUE(store.upsert(current));
        SharedThing expected = current;
        expected.updatedAt = seconds();
        EXPECT_EQ(rowsOf(store), QList<SharedThing>{expected});
    }
}

// A publication compares with the rows as the file holds them. Read back from the file,
// the same values are unchanged, NULL and empty texts told apart, and a row that
// differs in any one field is written.
TEST_F(FamilyStoreTest, APublicationComparesEveryFieldOfTheRowsTheFileHolds)
{
    SharedThing full = row("F");
    full.done = true;
    full.day = QStringLiteral("2024-03-05");
    full.zs = 5'000'000'000;
    full.steps = {{QStringLiteral("one"), true}, {QStringLiteral("twö \"quoted\""), false}};
    full.note = QStringLiteral("line 1\nline 2");
    full.noteID = QStringLiteral("n");
    full.link = QStringLiteral("l");
    SharedThing empty = row("E");
    empty.title = QString();
    empty.day = QStringLiteral("");
    empty.noteID = QStringLiteral("");
    empty.link = QStringLiteral("");
    const SharedThing none = row("N");
    const QList<SharedThing> rows{full, empty, none};
    ASSERT_EQ(FamilyStore(path(), clock()).publish(rows, "planner").written, 3);

    const std::tuple<const char*, int, std::function<void(SharedThing&)>> changes[] = {
        {"title", 0, [](SharedThing& t) { t.title = "other"; }},
        {"title given", 1, [](SharedThing& t) { t.title = "t"; }},
        {"done", 0, [](SharedThing& t) { t.done = false; }},
        {"day", 0, [](SharedThing& t) { t.day = "2024-03-06"; }},
        {"empty day cleared", 1, [](SharedThing& t) { t.day.reset(); }},
        {"empty day given", 2, [](SharedThing& t) { t.day = ""; }},
        {"zs", 0, [](SharedThing& t) { t.zs = 1; }},
        {"steps dropped", 0, [](SharedThing& t) { t.steps.clear(); }},
        {"step done", 0, [](SharedThing& t) { t.steps[0].done = false; }},
        {"steps given", 2, [](SharedThing& t) { t.steps = {{"s", false}}; }},
        {"note", 0, [](SharedThing& t) { t.note = ""; }},
        {"empty note id cleared", 1, [](SharedThing& t) { t.noteID.reset(); }},
        {"empty note id given", 2, [](SharedThing& t) { t.noteID = ""; }},
        {"empty link cleared", 1, [](SharedThing& t) { t.link.reset(); }},
        {"empty link given", 2, [](SharedThing& t) { t.link = ""; }},
        {"source app", 0, [](SharedThing& t) { t.sourceApp = "todo"; }},
    };
    for (const auto& [name, index, change] : changes) {
        SCOPED_TRACE(name);
        FamilyStore store(path(), clock());
        EXPECT_EQ(store.publish(rows, "planner").written, 0);
        QList<SharedThing> changed = rows;
        change(changed[index]);
        EXPECT_EQ(store.publish(changed, "planner").written, 1);
        // Back as it was, for the next case to read.
        ASSERT_EQ(store.publish(rows, "planner").written, 1);
    }
}

TEST_F(FamilyStoreTest, ReadsWhatASiblingLeftLeniently)
{
    FamilyStore store(path(), clock());
    Peek sibling(path());
    ASSERT_TRUE(sibling.exec(
        "INSERT INTO things (id, title, done, zs, steps_json, note_plain, source_app, updated_at) VALUES "
        "('nulls', 't', 7, 3, '[{\"title\":\"s\",\"done\":true}]', '', 'todo', 1.5), "
        "('badsteps', 't', 0, 0, '[{\"title\":\"s\",\"done\":\"yes\"}]', '', 'todo', 2), "
        "('notjson', 't', 0, 0, 'nope', '', 'todo', 2);"));
    const auto things = rowsOf(store);
    ASSERT_EQ(things.size(), 3);
    const SharedThing nulls = *find(things, "nulls");
    EXPECT_TRUE(nulls.done);  // any non-zero value
    EXPECT_EQ(nulls.day, std::nullopt);
    EXPECT_EQ(nulls.noteID, std::nullopt);
    EXPECT_EQ(nulls.link, std::nullopt);
    EXPECT_EQ(nulls.steps, (QList<SharedStep>{{"s", true}}));
    EXPECT_EQ(nulls.updatedAt, 1.5);
    EXPECT_TRUE(find(things, "badsteps")->steps.isEmpty());
    EXPECT_TRUE(find(things, "notjson")->steps.isEmpty());
}

// The protocol by which an app learns that another app deleted one of its rows. The
// sibling apps implement the same one, so every turn of it is pinned here.
TEST_F(FamilyStoreTest, DeletionProtocol)
{
    struct Case {
        const char* name;
        const char* owner;
        std::optional<QString> deletedBy;
        bool listedForPlanner;
    };
    const Case cases[] = {
        {"own row deleted by another app", "planner", QStringLiteral("todo"), true},
        {"own row the planner deleted itself", "planner", std::nullopt, false},
        {"another app's row deleted by the planner", "todo", QStringLiteral("planner"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir fresh;
        const QString file = fresh.filePath("family.db");
        FamilyStore store(file, clock());
        Peek peek(file);
        const SharedThing thing = row("X", c.owner);
        ASSERT_TRUE(store.upsert(thing));
        ASSERT_TRUE(store.markDeleted("X", c.deletedBy));
        EXPECT_EQ(peek.deleted("X"), 1);
        EXPECT_EQ(peek.deletedBy("X"), c.deletedBy);
        EXPECT_TRUE(rowsOf(store).isEmpty());
        EXPECT_EQ(deletedByOthers(store, "planner"), c.listedForPlanner ? QStringList{"X"} : QStringList{});
        // A second deletion of a tombstone changes nothing.
        EXPECT_FALSE(store.markDeleted("X", QStringLiteral("notes")));

        if (c.deletedBy) {
            // Unacknowledged: the owner's republish must not undo the deletion.
            EXPECT_FALSE(store.upsert(thing));
            EXPECT_EQ(peek.deleted("X"), 1);
            EXPECT_EQ(peek.deletedBy("X"), c.deletedBy);
            EXPECT_TRUE(store.acknowledgeDelete("X"));
            EXPECT_FALSE(store.acknowledgeDelete("X"));
            EXPECT_EQ(peek.deletedBy("X"), std::nullopt);
            EXPECT_TRUE(deletedByOthers(store, "planner").isEmpty());
            EXPECT_TRUE(deletedByOthers(store, c.owner).isEmpty());
        }
        // Acknowledged (or never tagged): the next upsert revives the row.
        tick();
        EXPECT_TRUE(store.upsert(thing));
        EXPECT_EQ(peek.deleted("X"), 0);
        EXPECT_EQ(peek.deletedBy("X"), std::nullopt);
        EXPECT_EQ(ids(rowsOf(store)), QStringList{"X"});
    }
}

TEST_F(FamilyStoreTest, PurgesTombstonesOlderThanAWeekAtOpen)
{
    const QDateTime start = now;
    {
        FamilyStore store(path(), clock());
        for (const char* id : {"old", "week", "live"})
            ASSERT_TRUE(store.upsert(row(id)));
        ASSERT_TRUE(store.markDeleted("old", std::nullopt));
        now = now.addSecs(1);
        ASSERT_TRUE(store.markDeleted("week", QStringLiteral("todo")));
    }
    now = start.addSecs(1 + 7 * 24 * 3600);  // "week" is exactly seven days old, "old" a second more
    FamilyStore reopened(path(), clock());
    Peek peek(path());
    EXPECT_EQ(peek.integer("SELECT count(*) FROM things WHERE id = 'old';"), 0);
    EXPECT_EQ(peek.deleted("week"), 1);
    EXPECT_EQ(deletedByOthers(reopened, "planner"), QStringList{"week"});
    EXPECT_EQ(ids(rowsOf(reopened)), QStringList{"live"});
}

TEST_F(FamilyStoreTest, SettersChangeOnlyDifferentValuesOfLiveRows)
{
    FamilyStore store(path(), clock());
    SharedThing stored = row("S", "todo");
    stored.steps = {{QStringLiteral("a"), false}};
    stored.note = QStringLiteral("n");
    ASSERT_TRUE(store.upsert(stored));
    ASSERT_TRUE(store.upsert(row("D", "todo")));
    ASSERT_TRUE(store.markDeleted("D", QStringLiteral("planner")));
    const double stamped = seconds();

    struct Case {
        const char* name;
        std::function<FamilyStore::Answer(const QString&)> set;
        bool changesLive;
        bool changesDeleted;
    };
    const Case cases[] = {
        {"same title", [&](auto& id) { return store.setTitle(id, stored.title); }, false, false},
        {"same done", [&](auto& id) { return store.setDone(id, false); }, false, false},
        {"same day (NULL on NULL)", [&](auto& id) { return store.setDay(id, std::nullopt); }, false, false},
        {"same steps", [&](auto& id) { return store.setSteps(id, {{"a", false}}); }, false, false},
        {"same note (NULL id on NULL)", [&](auto& id) { return store.setNote(id, std::nullopt, "n"); }, false, false},
        {"same on an unknown id", [&](auto&) { return store.setTitle("nobody", "x"); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tick();
        EXPECT_EQ(bool(c.set("S")), c.changesLive);
        EXPECT_EQ(rowsOf(store).value(0).updatedAt, stamped);
    }
    EXPECT_EQ(rowsOf(store).value(0), (SharedThing{stored.id, stored.title, false, {}, 0, stored.steps,
                                                       stored.note, {}, {}, "todo", stamped}));

    // Different values change the live row; of them only a tick lands on a tombstone.
    const Case changes[] = {
        {"title", [&](auto& id) { return store.setTitle(id, "renamed"); }, true, false},
        {"day", [&](auto& id) { return store.setDay(id, QStringLiteral("2024-01-02")); }, true, false},
        {"day cleared", [&](auto& id) { return store.setDay(id, std::nullopt); }, true, false},
        {"steps", [&](auto& id) { return store.setSteps(id, {}); }, true, false},
        {"note id only", [&](auto& id) { return store.setNote(id, QStringLiteral("nid"), "n"); }, true, false},
        {"note text only", [&](auto& id) { return store.setNote(id, QStringLiteral("nid"), "m"); }, true, false},
        {"done", [&](auto& id) { return store.setDone(id, true); }, true, true},
    };
    for (const Case& c : changes) {
        SCOPED_TRACE(c.name);
        tick();
        EXPECT_EQ(bool(c.set("S")), c.changesLive);
        EXPECT_EQ(rowsOf(store).value(0).updatedAt, seconds());
        EXPECT_EQ(bool(c.set("D")), c.changesDeleted);
    }
    const SharedThing after = rowsOf(store).value(0);
    EXPECT_EQ(after.title, "renamed");
    EXPECT_EQ(after.day, std::nullopt);
    EXPECT_TRUE(after.steps.isEmpty());
    EXPECT_EQ(after.noteID, QStringLiteral("nid"));
    EXPECT_EQ(after.note, "m");
    EXPECT_TRUE(after.done);
    Peek peek(path());
    EXPECT_EQ(peek.integer("SELECT done FROM things WHERE id = ?;", "D"), 1);
    EXPECT_EQ(peek.text("SELECT title FROM things WHERE id = ?;", "D"), "title of D");
}

TEST_F(FamilyStoreTest, TruncatesTheWalAfterEvery32CountedWrites)
{
    FamilyStore store(path(), clock());
    for (int i = 0; i < FamilyStore::checkpointInterval - 1; ++i)
        ASSERT_TRUE(store.upsert(row(QString::number(i))));
    ASSERT_GT(walSize(), 0);

    // Writes that change nothing are not counted.
    EXPECT_FALSE(store.upsert(row("0")));
    EXPECT_FALSE(store.setDone("0", false));
    EXPECT_FALSE(store.setDay("0", std::nullopt));
    EXPECT_FALSE(store.markDeleted("nobody", std::nullopt));
    EXPECT_FALSE(store.acknowledgeDelete("0"));
    EXPECT_FALSE(store.setTitle("0", "title of 0"));
    EXPECT_FALSE(store.setSteps("0", {}));
    EXPECT_FALSE(store.setNote("0", std::nullopt, ""));
    EXPECT_GT(walSize(), 0);

    EXPECT_TRUE(store.setDone("0", true));  // the 32nd
    EXPECT_EQ(walSize(), 0);
    EXPECT_TRUE(store.setDone("0", false));
    EXPECT_GT(walSize(), 0);
    EXPECT_EQ(rowsOf(store).size(), FamilyStore::checkpointInterval - 1);
}

TEST_F(FamilyStoreTest, TwoStoresOnOneFileWritingInTurnLoseNothing)
{
    FamilyStore planner(path(), clock());
    FamilyStore todo(path(), clock());
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(planner.upsert(row(QStringLiteral("p%1").arg(i))));
        ASSERT_TRUE(todo.upsert(row(QStringLiteral("t%1").arg(i), "todo")));
        ASSERT_TRUE(todo.setDone(QStringLiteral("p%1").arg(i), true));
        ASSERT_TRUE(planner.setTitle(QStringLiteral("t%1").arg(i), QStringLiteral("renamed")));
    }
    for (FamilyStore* store : {&planner, &todo}) {
        const auto things = rowsOf(*store);
        ASSERT_EQ(things.size(), 40);
        for (const SharedThing& t : things) {
            if (t.sourceApp == "planner")
                EXPECT_TRUE(t.done) << t.id.toStdString();
            else
                EXPECT_EQ(t.title, "renamed") << t.id.toStdString();
        }
    }
}

TEST_F(FamilyStoreTest, AWriteWaitsForASiblingsLock)
{
    FamilyStore store(path(), clock(), 2s);
    std::atomic<bool> locked = false;
    std::thread sibling([&] {
        Peek other(path());
        other.exec("BEGIN IMMEDIATE;");
        locked = true;
        std::this_thread::sleep_for(300ms);
        other.exec("COMMIT;");
    });
    while (!locked)
        std::this_thread::yield();
    EXPECT_TRUE(store.upsert(row("waited")));
    sibling.join();
    EXPECT_EQ(ids(rowsOf(store)), QStringList{"waited"});
}

TEST_F(FamilyStoreTest, AWriteThatTimesOutIsNeitherKeptNorCounted)
{
    FamilyStore store(path(), clock(), 50ms);
    for (int i = 0; i < FamilyStore::checkpointInterval - 1; ++i)
        ASSERT_TRUE(store.upsert(row(QString::number(i))));
    {
        Peek sibling(path());
        ASSERT_TRUE(sibling.exec("BEGIN IMMEDIATE;"));
        EXPECT_FALSE(store.upsert(row("lost")));
        EXPECT_FALSE(store.setTitle("0", "lost"));
        ASSERT_TRUE(sibling.exec("ROLLBACK;"));
    }
    EXPECT_GT(walSize(), 0);
    // Had the failures counted, the checkpoint would have come (and failed) already.
    EXPECT_TRUE(store.upsert(row("kept")));
    EXPECT_EQ(walSize(), 0);
    EXPECT_FALSE(find(rowsOf(store), "lost"));
    EXPECT_EQ(find(rowsOf(store), "0")->title, "title of 0");
}

TEST_F(FamilyStoreTest, AFailedOpenMakesEveryCallAHarmlessNoOp)
{
    struct Case {
        const char* name;
        std::function<void(const QString&)> prepare;
        QString error;
    };
    const Case cases[] = {
        {"a folder where the file should be", [](const QString& p) { QDir().mkpath(p); },
         QStringLiteral("unable to open database file")},
        {"a file that is not a database",
         [](const QString& p) {
             QDir().mkpath(QFileInfo(p).absolutePath());
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(4096, 'x'));
         },
         QStringLiteral("file is not a database")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir fresh;
        const QString file = fresh.filePath("Pemby/family.db");
        c.prepare(file);
        FamilyStore store(file, clock());
        EXPECT_EQ(store.openError(), c.error);
        EXPECT_EQ(store.failure(), c.error);
        EXPECT_EQ(store.allThings().errorText(), c.error);
        EXPECT_EQ(store.deletedByOthers("planner").errorText(), c.error);
        const std::function<FamilyStore::Answer()> writes[] = {
            [&] { return store.upsert(row("A")); },
            [&] { return store.publish({row("A")}, "planner").answer; },
            [&] { return store.markDeleted("A", std::nullopt); },
            [&] { return store.acknowledgeDelete("A"); },
            [&] { return store.setDone("A", true); },
            [&] { return store.setNote("A", std::nullopt, "n"); },
            [&] { return store.setTitle("A", "t"); },
            [&] { return store.setSteps("A", {}); },
            [&] { return store.setDay("A", std::nullopt); },
        };
        for (const auto& write : writes) {
            const FamilyStore::Answer answer = write();
            EXPECT_TRUE(answer.isFailed());
            EXPECT_FALSE(answer.busy);
            EXPECT_EQ(answer.error, c.error);
        }
        EXPECT_EQ(store.openError(), c.error);
    }
}

// Publishing is how the planner keeps its rows: everything it holds, every time, so a
// publication must touch only what differs from the file.
TEST_F(FamilyStoreTest, PublishingWritesOnlyWhatDiffersAndMirrorsTheAppsRows)
{
    FamilyStore store(path(), clock());
    Peek peek(path());
    QList<SharedThing> mine{row("A"), row("B"), row("C"), row("D")};
    mine[1].steps = {{"one", true}};
    ASSERT_TRUE(store.upsert(row("T1", "todo")));
    FamilyStore::Publication first = store.publish(mine, "planner");
    EXPECT_TRUE(first.answer.isChanged());
    EXPECT_EQ(first.written, 4);
    EXPECT_EQ(first.at, seconds());
    const double stamped = seconds();

    tick();
    const FamilyStore::Publication again = store.publish(mine, "planner");
    EXPECT_EQ(again.answer.kind, FamilyStore::Answer::Kind::Unchanged);
    EXPECT_EQ(again.written, 0);
    EXPECT_EQ(again.at, seconds()) << "the store holds the rows as of now";

    // Steps spelled another way by a sibling are the same steps, but the text is not
    // what this app writes: like an upsert, the publication writes it.
    ASSERT_TRUE(peek.exec("UPDATE things SET steps_json = '[{\"title\": \"one\", \"done\": true}]' WHERE id = 'B';"));
    // A sibling deleted D and the planner has not taken that over: no publication revives it.
    ASSERT_TRUE(store.markDeleted("D", QStringLiteral("todo")));
    tick();
    mine[0].title = "renamed";
    mine.removeAt(2);  // C is gone from the plan
    mine.append(row("E"));
    const FamilyStore::Publication changed = store.publish(mine, "planner");
    EXPECT_TRUE(changed.answer.isChanged());
    EXPECT_EQ(changed.written, 4) << "A renamed, B's steps rewritten, C marked deleted, E added";

    const QList<SharedThing> rows = rowsOf(store);
    EXPECT_EQ(ids(rows), (QStringList{"A", "B", "E", "T1"}));
    EXPECT_EQ(find(rows, "A")->title, "renamed");
    EXPECT_EQ(find(rows, "A")->updatedAt, seconds());
    EXPECT_EQ(peek.text("SELECT steps_json FROM things WHERE id = ?;", "B"), R"([{"done":true,"title":"one"}])");
    EXPECT_EQ(peek.deleted("C"), 1);
    EXPECT_EQ(peek.deletedBy("C"), std::nullopt) << "deleted by its owner: no app to name";
    EXPECT_EQ(peek.deletedBy("D"), "todo");
    EXPECT_EQ(deletedByOthers(store, "planner"), QStringList{"D"});
    EXPECT_EQ(find(rows, "T1")->updatedAt, stamped) << "other apps' rows are theirs";
}

TEST_F(FamilyStoreTest, PublishingComparesWithWhatASiblingWroteMeanwhile)
{
    FamilyStore store(path(), clock());
    FamilyStore todo(path(), clock());
    const QList<SharedThing> mine{row("A"), row("B")};
    ASSERT_TRUE(store.publish(mine, "planner").answer.isChanged());

    // The sibling renames A and revives nothing; the planner's next publication puts
    // its own title back, and only A's.
    tick();
    ASSERT_TRUE(todo.setTitle("A", "the sibling's"));
    const double renamed = seconds();
    tick();
    const FamilyStore::Publication answer = store.publish(mine, "planner");
    EXPECT_EQ(answer.written, 1);
    EXPECT_EQ(find(rowsOf(store), "A")->title, "title of A");
    EXPECT_LT(find(rowsOf(store), "B")->updatedAt, renamed);

    // A row the sibling brought back to the planner's values needs nothing either.
    ASSERT_TRUE(todo.setTitle("B", "x"));
    ASSERT_TRUE(todo.setTitle("B", "title of B"));
    EXPECT_EQ(store.publish(mine, "planner").written, 0);

    // The sibling deleting one of the planner's rows is not undone by a publication.
    ASSERT_TRUE(todo.markDeleted("B", QStringLiteral("todo")));
    EXPECT_EQ(store.publish(mine, "planner").written, 0);
    EXPECT_EQ(deletedByOthers(store, "planner"), QStringList{"B"});
}

// A sibling in the middle of a long write holds the lock. Whatever the size of the
// publication, the planner waits for it once, writes nothing half, and finds the lock
// gone at a later try.
TEST_F(FamilyStoreTest, UnderASiblingsLockAnOperationWaitsOnceAndWritesNothing)
{
    FamilyStore store(path(), clock(), 100ms);
    ASSERT_TRUE(store.publish({row("A")}, "planner").answer.isChanged());
    QList<SharedThing> ten;
    for (int i = 0; i < 10; ++i)
        ten.append(row(QStringLiteral("N%1").arg(i)));

    Peek sibling(path());
    ASSERT_TRUE(sibling.exec("BEGIN IMMEDIATE;"));
    {
        LogCounter waits("app.pemby.planner.family", "held the lock past");
        const FamilyStore::Publication held = store.publish(ten, "planner");
        EXPECT_TRUE(held.answer.isFailed());
        EXPECT_TRUE(held.answer.busy);
        EXPECT_EQ(held.answer.error, "database is locked");
        EXPECT_EQ(held.written, 0);
        EXPECT_EQ(waits(), 1);
    }
    EXPECT_TRUE(store.publish(ten, "planner", 0ms).answer.busy) << "a try that does not wait";
    const FamilyStore::Answer tick = store.setDone("A", true);
    EXPECT_TRUE(tick.isFailed());
    EXPECT_TRUE(tick.busy);
    // Reading needs no lock, and a lock held is no reason to say syncing is off.
    EXPECT_EQ(ids(rowsOf(store)), QStringList{"A"});
    EXPECT_EQ(store.failure(), std::nullopt);
    EXPECT_EQ(store.publish({row("A")}, "planner").answer.kind, FamilyStore::Answer::Kind::Unchanged)
        << "nothing to write takes no lock";
    ASSERT_TRUE(sibling.exec("COMMIT;"));

    const FamilyStore::Publication later = store.publish(ten, "planner");
    EXPECT_TRUE(later.answer.isChanged());
    EXPECT_EQ(later.written, 11) << "the ten rows, and A gone from what is published";
    EXPECT_EQ(rowsOf(store).size(), 10);
}

TEST_F(FamilyStoreTest, AReadOnlyFileIsReadButSyncIsOff)
{
    {
        FamilyStore store(path(), clock());
        ASSERT_TRUE(store.upsert(row("A")));
    }
    // Made by a sibling, it lacks our change log, which a read-only file cannot get.
    ASSERT_TRUE(Peek(path()).exec("DROP TRIGGER planner_changes_insert; DROP TRIGGER planner_changes_update; "
                                  "DROP TRIGGER planner_changes_delete; DROP TABLE planner_changes;"));
    if (!makeReadOnly(path()))
        GTEST_SKIP() << "this machine cannot make a file read-only for this process";
    {
        FamilyStore store(path(), clock());
        const QString readOnly = "attempt to write a readonly database";
        EXPECT_EQ(store.openError(), std::nullopt);
        EXPECT_EQ(store.failure(), readOnly);
        EXPECT_EQ(ids(rowsOf(store)), QStringList{"A"});
        const auto changes = store.changesSince(0);
        ASSERT_TRUE(changes.ok()) << changes.errorText().toStdString();
        EXPECT_TRUE(changes->whole);
        ASSERT_EQ(changes->rows.size(), 1);
        EXPECT_EQ(changes->rows.first().row.id, "A");
        EXPECT_TRUE(store.changesSince(changes->seq)->whole) << "read whole every time";
        const FamilyStore::Answer answer = store.setTitle("A", "renamed");
        EXPECT_TRUE(answer.isFailed());
        EXPECT_FALSE(answer.busy);
        EXPECT_EQ(answer.error, readOnly);
        EXPECT_EQ(store.publish({row("B")}, "planner").answer.error, readOnly);
        EXPECT_EQ(store.failure(), readOnly) << "a good read does not hide a write that cannot be made";

        // Writable again: the store opens it anew and writes.
        makeWritable(path());
        store.check();
        EXPECT_EQ(store.generation(), 2);
        EXPECT_EQ(store.failure(), std::nullopt);
        EXPECT_TRUE(store.setTitle("A", "renamed"));
    }
    makeWritable(path());
}

TEST_F(FamilyStoreTest, DamagedPagesAreNoGoodOpen)
{
    writeDamagedDatabase(path());
    FamilyStore store(path(), clock());
    const QString damaged = "database disk image is malformed";
    EXPECT_EQ(store.openError(), std::nullopt) << "the schema page is fine";
    EXPECT_EQ(store.failure(), damaged);
    EXPECT_EQ(store.allThings().errorText(), damaged);
    EXPECT_EQ(store.failure(), damaged);
}

TEST_F(FamilyStoreTest, ADeletedFileTurnsSyncOffUntilAnotherOneIsThere)
{
    FamilyStore store(path(), clock());
    ASSERT_TRUE(store.upsert(row("A")));
    EXPECT_EQ(store.generation(), 1);

    removeDatabase(path());
    const QString gone = "family.db was deleted";
    EXPECT_EQ(store.setTitle("A", "renamed").error, gone);
    EXPECT_EQ(store.failure(), gone);
    EXPECT_EQ(store.allThings().errorText(), gone);
    EXPECT_FALSE(QFileInfo::exists(path())) << "nothing makes the file again behind the user's back";

    // A sibling starts anew: the store opens the new file and reads what it holds.
    {
        FamilyStore todo(path(), clock());
        ASSERT_TRUE(todo.upsert(row("T1", "todo")));
    }
    EXPECT_EQ(ids(rowsOf(store)), QStringList{"T1"});
    EXPECT_EQ(store.generation(), 2);
    EXPECT_EQ(store.failure(), std::nullopt);
    EXPECT_TRUE(store.upsert(row("A")));
    FamilyStore reader(path(), clock());
    EXPECT_EQ(ids(rowsOf(reader)), (QStringList{"A", "T1"}));
}

TEST_F(FamilyStoreTest, AReplacedFileIsOpenedAgain)
{
    FamilyStore store(path(), clock());
    ASSERT_TRUE(store.upsert(row("A")));
    // A file put in place of the database is read on its own only once the old one's
    // WAL holds nothing more, as after a checkpoint; SQLite reads the name's WAL first.
    Peek(path()).exec("PRAGMA wal_checkpoint(TRUNCATE);");

    // Not a database: syncing is off, and the same file is not tried again and again.
    replaceFile(path(), QByteArray(8192, 'x'));
    EXPECT_EQ(store.allThings().errorText(), "file is not a database");
    EXPECT_EQ(store.failure(), "file is not a database");
    EXPECT_TRUE(store.setDone("A", true).isFailed());
    EXPECT_EQ(store.generation(), 1);

    // A database from elsewhere (a backup put back): read and written from now on.
    const QString other = dir.filePath("backup.db");
    {
        FamilyStore backup(other, clock());
        ASSERT_TRUE(backup.upsert(row("B")));
    }
    QFile backup(other);
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    replaceFile(path(), backup.readAll());
    EXPECT_EQ(ids(rowsOf(store)), QStringList{"B"});
    EXPECT_EQ(store.generation(), 2);
    EXPECT_EQ(store.failure(), std::nullopt);
    EXPECT_TRUE(store.setDone("B", true));
}

// A backup put back while the store holds frames of the old database in its WAL file:
// those frames belong to the old file and must never reach the new one; and a file
// that is not a database is never written, whatever is asked of the store.
TEST_F(FamilyStoreTest, AReplacedFileGetsNoneOfTheOldWalAndAForeignFileIsNeverWritten)
{
    const QString backupPath = dir.filePath("backup.db");
    {
        FamilyStore backup(backupPath, clock());
        ASSERT_TRUE(backup.upsert(row("B")));
        ASSERT_TRUE(backup.setTitle("B", "from the backup"));
    }
    QFile backupFile(backupPath);
    ASSERT_TRUE(backupFile.open(QIODevice::ReadOnly));
    const QByteArray backupBytes = backupFile.readAll();

    FamilyStore store(path(), clock());
    for (const char* id : {"A1", "A2", "A3"})
        ASSERT_TRUE(store.upsert(row(id)));
    ASSERT_GT(walSize(), 0) << "the old rows are still in the WAL";

    replaceFile(path(), backupBytes);
    EXPECT_EQ(ids(rowsOf(store)), QStringList{"B"});
    EXPECT_EQ(find(rowsOf(store), "B")->title, "from the backup");
    EXPECT_EQ(store.generation(), 2);
    // Another connection sees the same: nothing of the old database was applied.
    {
        FamilyStore reader(path(), clock());
        EXPECT_EQ(ids(rowsOf(reader)), QStringList{"B"});
    }

    const QByteArray foreign = QByteArray("my notes, not a database\n").repeated(300);
    replaceFile(path(), foreign);
    EXPECT_TRUE(store.publish({row("A1")}, "planner").answer.isFailed());
    EXPECT_EQ(store.failure(), "file is not a database");
    EXPECT_TRUE(store.upsert(row("A1")).isFailed());
    EXPECT_TRUE(store.setDone("B", true).isFailed());
    {
        FamilyStore another(path(), clock());
        EXPECT_EQ(another.openError(), "file is not a database");
        EXPECT_TRUE(another.upsert(row("A1")).isFailed());
    }
    QFile after(path());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), foreign) << "not one byte written";
    EXPECT_FALSE(QFileInfo::exists(path() + "-wal"));
}

// The columns of the table as the full version of the family makes it.
const char* const fullTable =
    "CREATE TABLE things (id TEXT PRIMARY KEY, title TEXT NOT NULL, done INTEGER NOT NULL DEFAULT 0, due_day TEXT, "
    "zs INTEGER NOT NULL DEFAULT 0, steps_json TEXT NOT NULL DEFAULT '[]', note_plain TEXT NOT NULL DEFAULT '', "
    "note_id TEXT, link TEXT, source_app TEXT NOT NULL, updated_at REAL NOT NULL, deleted INTEGER NOT NULL DEFAULT 0, "
    "deleted_by TEXT);";

// Whatever the siblings' table looks like (an older version without some columns, a
// newer one with a column that insists on a value, their own view, a full-text index
// kept by triggers, the triggers of an earlier planner), once the planner has been at
// the file a sibling's plain statements still work, and so does the planner's sync.
TEST_F(FamilyStoreTest, BesideEveryTableASiblingMayHaveBothAppsKeepWorking)
{
    struct Case {
        const char* name;
        QByteArray schema;   // run by the sibling before the planner comes; empty: the planner makes the file
        QStringList sibling; // more of the sibling's statements that must work afterwards
        bool holdsAll;       // the table keeps every field of a row
    };
    const Case cases[] = {
        {"the full table", "", {"ALTER TABLE things DROP COLUMN note_id;"}, true},
        {"an older table without zs, link and note_id",
         "CREATE TABLE things (id TEXT PRIMARY KEY, title TEXT NOT NULL, done INTEGER NOT NULL DEFAULT 0, "
         "due_day TEXT, steps_json TEXT NOT NULL DEFAULT '[]', note_plain TEXT NOT NULL DEFAULT '', "
         "source_app TEXT NOT NULL, updated_at REAL NOT NULL, deleted INTEGER NOT NULL DEFAULT 0);",
         {"ALTER TABLE things DROP COLUMN steps_json;"},
         false},
        {"a newer table with columns that insist on a value",
         "CREATE TABLE things (id TEXT PRIMARY KEY, title TEXT NOT NULL, done INTEGER NOT NULL DEFAULT 0, "
         "due_day TEXT, zs INTEGER NOT NULL DEFAULT 0, steps_json TEXT NOT NULL DEFAULT '[]', "
         "note_plain TEXT NOT NULL DEFAULT '', note_id TEXT, link TEXT, source_app TEXT NOT NULL, "
         "updated_at REAL NOT NULL, deleted INTEGER NOT NULL DEFAULT 0, deleted_by TEXT, "
         "priority INTEGER NOT NULL, \"list name\" TEXT NOT NULL);",
         {"INSERT INTO things (id, title, source_app, updated_at, priority, \"list name\") "
          "VALUES ('T2', 'more', 'todo', 1, 3, 'home');"},
         true},
        {"the sibling's own view",
         QByteArray(fullTable) + "CREATE VIEW todo_today AS SELECT id, title FROM things WHERE deleted = 0 "
                                 "AND due_day = date('now') AND source_app = 'todo';",
         {"SELECT count(*) FROM todo_today;"},
         true},
        {"a full-text index kept by triggers",
         QByteArray(fullTable)
             + "CREATE VIRTUAL TABLE things_fts USING fts5(title, content='things', content_rowid='rowid');"
               "CREATE TRIGGER things_fts_insert AFTER INSERT ON things BEGIN "
               "INSERT INTO things_fts (rowid, title) VALUES (new.rowid, new.title); END;"
               "CREATE TRIGGER things_fts_update AFTER UPDATE ON things BEGIN "
               "INSERT INTO things_fts (things_fts, rowid, title) VALUES ('delete', old.rowid, old.title); "
               "INSERT INTO things_fts (rowid, title) VALUES (new.rowid, new.title); END;"
               "CREATE TRIGGER things_fts_delete AFTER DELETE ON things BEGIN "
               "INSERT INTO things_fts (things_fts, rowid, title) VALUES ('delete', old.rowid, old.title); END;",
         {"SELECT count(*) FROM things_fts WHERE things_fts MATCH 'renamed';"},
         true},
        {"the triggers of an earlier planner, which named every column",
         QByteArray(fullTable)
             + "CREATE TABLE planner_changes (id TEXT PRIMARY KEY, seq INTEGER NOT NULL, mine INTEGER NOT NULL "
               "DEFAULT 0, before_known INTEGER NOT NULL DEFAULT 0, before_title TEXT, before_done INTEGER, "
               "before_day TEXT, before_steps TEXT, before_note TEXT, before_note_id TEXT);"
               "CREATE TRIGGER planner_changes_update AFTER UPDATE ON things BEGIN "
               "INSERT INTO planner_changes (id, seq, before_note_id) VALUES (NEW.id, 1, OLD.note_id) "
               "ON CONFLICT(id) DO UPDATE SET seq = seq + 1; END;",
         {"ALTER TABLE things DROP COLUMN note_id;"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir fresh;
        const QString file = fresh.filePath("family.db");
        if (!c.schema.isEmpty()) {
            Peek sibling(file);
            ASSERT_TRUE(sibling.exec(c.schema));
            const QByteArray extra = c.schema.contains("priority") ? ", priority, \"list name\"" : "";
            const QByteArray values = extra.isEmpty() ? "" : ", 1, 'work'";
            ASSERT_TRUE(sibling.exec("INSERT INTO things (id, title, source_app, updated_at" + extra
                                     + ") VALUES ('T1', 'theirs', 'todo', 1" + values + ");"));
        }
        SharedThing mine = row("P1");
        mine.zs = 2;
        mine.link = "https://example.com";
        mine.noteID = "0f0e0d0c-0b0a-4998-8776-655443322110";
        mine.note = "a note";
        mine.steps = {{"a step", false}};
        mine.day = "2026-03-04";
        {
            FamilyStore planner(file, clock());
            ASSERT_EQ(planner.openError(), std::nullopt);
            EXPECT_EQ(planner.fitted(mine) == mine, c.holdsAll);
            const FamilyStore::Publication published = planner.publish({mine, row("P2")}, "planner");
            ASSERT_FALSE(published.answer.isFailed()) << published.answer.error.toStdString();
            EXPECT_EQ(planner.failure(), std::nullopt);
            if (c.schema.isEmpty()) {
                ASSERT_TRUE(planner.upsert(row("T1", "todo")));
            }
            const auto start = planner.changesSince(0);
            ASSERT_TRUE(start.ok());

            // The sibling, with the planner still there.
            Peek sibling(file);
            ASSERT_TRUE(sibling.exec("UPDATE things SET done = 1;"));
            ASSERT_TRUE(sibling.exec("UPDATE things SET title = 'renamed there' WHERE id = 'P2';"));
            ASSERT_TRUE(sibling.exec("DELETE FROM things WHERE id = 'T1';"));
            for (const QString& statement : c.sibling)
                EXPECT_TRUE(sibling.exec(statement.toUtf8().constData())) << statement.toStdString();

            // And the planner's sync goes on: it finds what changed, and publishes.
            const auto later = planner.changesSince(start->seq);
            ASSERT_TRUE(later.ok()) << later.errorText().toStdString();
            QStringList changed;
            for (const FamilyStore::Change& change : later->rows)
                changed.append(change.row.id);
            changed.sort();
            changed.removeDuplicates();
            EXPECT_TRUE(changed.contains("P1") && changed.contains("P2") && changed.contains("T1"))
                << changed.join(",").toStdString();
            SharedThing renamed = planner.fitted(mine);
            renamed.title = "renamed here";
            const FamilyStore::Publication again = planner.publish({renamed, row("P3")}, "planner");
            EXPECT_FALSE(again.answer.isFailed()) << again.answer.error.toStdString();
            EXPECT_EQ(planner.failure(), std::nullopt);
            const QList<SharedThing> rows = rowsOf(planner);
            ASSERT_TRUE(find(rows, "P1"));
            EXPECT_EQ(find(rows, "P1")->title, "renamed here");
            EXPECT_TRUE(find(rows, "P3"));
            EXPECT_FALSE(find(rows, "P2")) << "no longer published";
        }
        // After the planner is gone, too.
        Peek sibling(file);
        EXPECT_TRUE(sibling.exec("UPDATE things SET done = 0; DELETE FROM things WHERE id = 'P3';"));
    }
}

// A table without a column every version has is of no use to the planner: it says so,
// and leaves the file exactly as it was: no table, trigger or column of ours, and the
// journal as the sibling keeps it.
TEST_F(FamilyStoreTest, ATableThePlannerCannotUseIsLeftAsItWas)
{
    const QString file = dir.filePath("family.db");
    ASSERT_TRUE(Peek(file).exec("CREATE TABLE things (id TEXT PRIMARY KEY, title TEXT NOT NULL, owner TEXT);"));
    const auto schema = [&] { return Peek(file).text("SELECT group_concat(name) FROM sqlite_master;"); };
    const auto before = schema();
    FamilyStore store(file, clock());
    ASSERT_TRUE(store.openError());
    EXPECT_TRUE(store.openError()->contains("can't use")) << store.openError()->toStdString();
    EXPECT_TRUE(store.upsert(row("A")).isFailed());
    EXPECT_EQ(schema(), before);
    EXPECT_EQ(Peek(file).text("PRAGMA journal_mode;"), "delete");
}

// The change log grows with the table, not with the writes: what every running planner
// has read of rows that are gone is pruned, as it reads. A planner that stopped saying
// how far it read holds nothing back, and should it read again, it reads every row.
TEST_F(FamilyStoreTest, TheChangeLogStaysBoundedWhateverTheSiblingsWrite)
{
    FamilyStore store(path(), clock());
    ASSERT_FALSE(store.publish({row("P1"), row("P2")}, "planner").answer.isFailed());
    Peek peek(path());
    ASSERT_TRUE(peek.exec("INSERT INTO things (id, title, source_app, updated_at) VALUES ('T0', 'kept', 'todo', 1);"));
    const auto logRows = [&] { return peek.integer("SELECT count(*) FROM planner_changes;"); };
    const auto thingRows = [&] { return peek.integer("SELECT count(*) FROM things;"); };

    qint64 seq = store.changesSince(0)->seq;
    // A sibling that adds and purges rows of its own, and ticks the same ones again and
    // again: 20,000 writes, the planner reading after each few hundred as it is told.
    int written = 0;
    for (int batch = 0; written < 20'000; ++batch) {
        ASSERT_TRUE(peek.exec("BEGIN;"));
        for (int i = 0; i < 100; ++i, written += 2) {
            const QByteArray id = "tmp-" + QByteArray::number(batch) + "-" + QByteArray::number(i);
            ASSERT_TRUE(peek.exec("INSERT INTO things (id, title, source_app, updated_at) VALUES ('" + id
                                  + "', 'x', 'todo', 1); DELETE FROM things WHERE id = '" + id + "';"));
        }
        ASSERT_TRUE(peek.exec("UPDATE things SET done = 1 - done WHERE id = 'T0'; COMMIT;"));
        ++written;
        const auto read = store.changesSince(seq);
        ASSERT_TRUE(read.ok());
        ASSERT_FALSE(read->whole);
        seq = read->seq;
    }
    EXPECT_LE(logRows(), thingRows() + FamilyStore::tidyEvery) << "bounded by the table and one round of writes";
    EXPECT_LE(peek.integer("SELECT count(*) FROM planner_readers;"), 2) << "one reader and where it was pruned";

    // A second planner that read once and then went quiet.
    FamilyStore quiet(path(), clock());
    const qint64 quietSeq = quiet.changesSince(0)->seq;
    ASSERT_TRUE(peek.exec("INSERT INTO things (id, title, source_app, updated_at) VALUES ('T1', 'new', 'todo', 1); "
                          "DELETE FROM things WHERE id = 'T1';"));
    now = now.addSecs(qint64(FamilyStore::readerTimeout) + 60);
    for (int round = 0; round < 12; ++round) {
        ASSERT_TRUE(peek.exec("BEGIN;"));
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(peek.exec("UPDATE things SET done = 1 - done WHERE id = 'T0';"));
        ASSERT_TRUE(peek.exec("COMMIT;"));
        seq = store.changesSince(seq)->seq;
    }
    EXPECT_EQ(peek.integer("SELECT count(*) FROM planner_changes WHERE id = 'T1';"), 0) << "pruned past the quiet one";
    const auto back = quiet.changesSince(quietSeq);
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(back->whole) << "it missed what was pruned";
    for (const FamilyStore::Change& change : back->rows)
        EXPECT_NE(change.row.id, "T1");
}

// The bookkeeping of a planner that was not running is pruned when it starts.
TEST_F(FamilyStoreTest, WhatWasWrittenWhileNoPlannerRanIsPrunedAtTheNextStart)
{
    {
        FamilyStore store(path(), clock());
        ASSERT_FALSE(store.publish({row("P1")}, "planner").answer.isFailed());
    }
    Peek peek(path());
    ASSERT_TRUE(peek.exec("BEGIN;"));
    for (int i = 0; i < 3000; ++i) {
        const QByteArray id = "tmp-" + QByteArray::number(i);
        ASSERT_TRUE(peek.exec("INSERT INTO things (id, title, source_app, updated_at) VALUES ('" + id
                              + "', 'x', 'todo', 1); DELETE FROM things WHERE id = '" + id + "';"));
    }
    ASSERT_TRUE(peek.exec("COMMIT;"));
    EXPECT_GE(peek.integer("SELECT count(*) FROM planner_changes;"), 3000);
    FamilyStore store(path(), clock());
    // A step at a time, each pruning a bounded part of the log.
    qint64 logRows = peek.integer("SELECT count(*) FROM planner_changes;");
    EXPECT_GE(logRows, 3000 - FamilyStore::housekeepingStep) << "the open prunes one step";
    int steps = 0;
    while (store.housekeep()) {
        ASSERT_LT(++steps, 100) << "the housekeeping ends";
        const qint64 left = peek.integer("SELECT count(*) FROM planner_changes;");
        EXPECT_LE(logRows - left, FamilyStore::housekeepingStep);
        logRows = left;
    }
    EXPECT_FALSE(store.housekeepingLeft());
    EXPECT_EQ(peek.integer("SELECT count(*) FROM planner_changes;"), 2) << "P1's, and the newest number";
    EXPECT_EQ(ids(rowsOf(store)), QStringList{"P1"});

    // Numbers are never given twice: what a sibling writes next is read as a change.
    const auto first = store.changesSince(0);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(peek.exec("INSERT INTO things (id, title, source_app, updated_at) VALUES ('T1', 'new', 'todo', 1);"));
    const auto next = store.changesSince(first->seq);
    ASSERT_TRUE(next.ok());
    EXPECT_FALSE(next->whole) << "only what changed is read";
    ASSERT_EQ(next->rows.size(), 1);
    EXPECT_EQ(next->rows[0].row.id, "T1");
}

// However many tombstones a start finds, the open and each step of the housekeeping
// after it look at a bounded number of rows, so neither the window nor a sibling waits
// long; together they purge every one past its age and keep everything else.
TEST_F(FamilyStoreTest, ManyOldTombstonesArePurgedInBoundedSteps)
{
    {
        FamilyStore store(path(), clock());
        ASSERT_FALSE(store.publish({row("P1")}, "planner").answer.isFailed());
    }
    Peek peek(path());
    const int rows = 6 * FamilyStore::housekeepingStep + 77;
    const QByteArray old = QByteArray::number(seconds() - FamilyStore::tombstoneAge - 60, 'f', 0);
    const QByteArray young = QByteArray::number(seconds() - 60, 'f', 0);
    int oldOnes = 0;
    ASSERT_TRUE(peek.exec("BEGIN;"));
    for (int i = 0; i < rows; ++i) {
        // Mostly old tombstones, with young ones and live rows of both apps among them.
        const bool live = i % 7 == 3;
        const bool isYoung = i % 10 == 5;
        oldOnes += !live && !isYoung;
        ASSERT_TRUE(peek.exec("INSERT INTO things (id, title, source_app, updated_at, deleted, deleted_by) VALUES ('r"
                              + QByteArray::number(i) + "', 'x', '" + (i % 2 ? "todo" : "planner") + "', "
                              + (isYoung ? young : old) + ", " + (live ? "0" : "1") + ", "
                              + (i % 3 ? "NULL" : "'todo'") + ");"));
    }
    ASSERT_TRUE(peek.exec("COMMIT;"));
    const auto oldLeft = [&] {
        return peek.integer(("SELECT count(*) FROM things WHERE deleted = 1 AND updated_at = " + old + ";").constData());
    };
    const auto thingRows = [&] { return peek.integer("SELECT count(*) FROM things;"); };
    const qint64 kept = thingRows() - oldOnes;

    FamilyStore store(path(), clock(), 2s);
    EXPECT_GE(oldLeft(), oldOnes - FamilyStore::housekeepingStep) << "the open purges one step";
    EXPECT_TRUE(store.housekeepingLeft());
    // Publishing reads what it compares against before the rest is purged.
    ASSERT_FALSE(store.publish({row("P1")}, "planner").answer.isFailed());

    // Under a sibling's lock a step does nothing, and does not wait for it.
    {
        Peek sibling(path());
        ASSERT_TRUE(sibling.exec("BEGIN IMMEDIATE;"));
        QElapsedTimer waited;
        waited.start();
        const qint64 before = oldLeft();
        EXPECT_TRUE(store.housekeep()) << "the rest is left for later";
        EXPECT_LT(waited.elapsed(), 1000);
        EXPECT_EQ(oldLeft(), before);
        ASSERT_TRUE(sibling.exec("COMMIT;"));
    }

    qint64 things = thingRows();
    int steps = 0;
    while (store.housekeep()) {
        ASSERT_LT(++steps, 100) << "the housekeeping ends";
        const qint64 left = thingRows();
        EXPECT_LE(things - left, FamilyStore::housekeepingStep);
        things = left;
    }
    EXPECT_GT(steps, 5) << "in steps";
    EXPECT_FALSE(store.housekeepingLeft());
    EXPECT_EQ(oldLeft(), 0);
    EXPECT_EQ(thingRows(), kept) << "young tombstones and live rows stay";
    EXPECT_EQ(ids(rowsOf(store)).size(), peek.integer("SELECT count(*) FROM things WHERE deleted = 0;"));
    EXPECT_EQ(deletedByOthers(store, "planner").size(),
              peek.integer("SELECT count(*) FROM things WHERE deleted = 1 AND source_app = 'planner' "
                           "AND deleted_by IS NOT NULL;"));
    // The purged rows' numbers in the log are pruned in their turn, but for the newest.
    EXPECT_LE(peek.integer("SELECT count(*) FROM planner_changes c WHERE NOT EXISTS "
                           "(SELECT 1 FROM things t WHERE t.id = c.id);"),
              1);
    // What publishing compares against follows the purge: a purged row of the planner
    // is written anew, not taken as there.
    SharedThing back = row("r0");
    ASSERT_FALSE(store.publish({row("P1"), back}, "planner").answer.isFailed());
    EXPECT_TRUE(find(rowsOf(store), "r0"));
}

// Rows written since are found by the change log's numbers, not by anyone's clock: a
// sibling whose clock is half a minute behind (or a day) is seen like any other.
TEST_F(FamilyStoreTest, ChangesAreFoundByNumberWhateverTheClocksSay)
{
    FamilyStore store(path(), clock());
    ASSERT_FALSE(store.publish({row("P1"), row("P2"), row("P3")}, "planner").answer.isFailed());
    const auto start = store.changesSince(0);
    ASSERT_TRUE(start.ok());
    EXPECT_TRUE(start->whole);
    EXPECT_EQ(start->rows.size(), 3);
    for (const FamilyStore::Change& c : start->rows)
        EXPECT_TRUE(c.publisherWroteLast) << c.row.id.toStdString();

    QDateTime behind = now.addSecs(-30);
    FamilyStore sibling(path(), [&] { return behind; });
    ASSERT_TRUE(sibling.setTitle("P2", "renamed there"));
    behind = now.addDays(-1);
    ASSERT_TRUE(sibling.upsert(row("T1", "todo")));

    const auto later = store.changesSince(start->seq);
    ASSERT_TRUE(later.ok());
    EXPECT_FALSE(later->whole);
    QStringList changed;
    for (const FamilyStore::Change& c : later->rows)
        changed.append(c.row.id);
    changed.sort();
    EXPECT_EQ(changed, (QStringList{"P2", "T1"})) << "only what changed";
    const auto p2 = std::find_if(later->rows.cbegin(), later->rows.cend(),
                                 [](const FamilyStore::Change& c) { return c.row.id == "P2"; });
    EXPECT_EQ(p2->row.title, "renamed there");
    EXPECT_FALSE(p2->publisherWroteLast);
    ASSERT_TRUE(p2->before);
    EXPECT_EQ(p2->before->title, "title of P2") << "what the planner had published";

    // And the publication compares with it: the sibling's rename is there to see.
    SharedThing p2row = row("P2");
    p2row.done = true;
    QStringList asked;
    const FamilyStore::Publication held = store.publish(
        {row("P1"), p2row, row("P3")}, "planner", std::nullopt, [&](const SharedThing* planned, const SharedThing& stored) {
            asked.append(stored.id);
            EXPECT_TRUE(planned);
            EXPECT_EQ(stored.title, "renamed there");
            return false;
        });
    EXPECT_EQ(asked, QStringList{"P2"});
    EXPECT_EQ(held.heldBack, QStringList{"P2"});
    EXPECT_EQ(find(rowsOf(store), "P2")->title, "renamed there") << "held back";
    EXPECT_FALSE(find(rowsOf(store), "P2")->done);

    const auto none = store.changesSince(store.changesSince(0)->seq);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->rows.isEmpty());
    // A number from another file is no good here: everything comes.
    EXPECT_TRUE(store.changesSince(none->seq + 1000)->whole);
}

// A read of the rows written since a number, made again and again as siblings write,
// holds no read of the file open afterwards (a sibling's checkpoint empties the WAL),
// and whatever became of the file in between, it reads what the file holds now.
TEST_F(FamilyStoreTest, ReadingChangesAgainAndAgainHoldsNothingOpenAndFollowsTheFile)
{
    const QString backupPath = dir.filePath("backup.db");
    {
        FamilyStore backup(backupPath, clock());
        ASSERT_TRUE(backup.upsert(row("B")));
        Peek(backupPath).exec("PRAGMA wal_checkpoint(TRUNCATE);");
    }
    QFile backupFile(backupPath);
    ASSERT_TRUE(backupFile.open(QIODevice::ReadOnly));
    const QByteArray backupBytes = backupFile.readAll();

    struct Case {
        const char* name;
        std::function<void()> between;
        bool whole;
        QStringList ids;
    };
    const Case cases[] = {
        {"a sibling renames a row",
         [&] { ASSERT_TRUE(Peek(path()).exec("UPDATE things SET title = 'renamed there' WHERE id = 'A2';")); }, false,
         {"A2"}},
        {"a sibling adds a row and deletes one",
         [&] {
             ASSERT_TRUE(Peek(path()).exec("INSERT INTO things (id, title, source_app, updated_at) "
                                           "VALUES ('T1', 'new there', 'todo', 1); DELETE FROM things WHERE id = 'A3';"));
         },
         false, {"A3", "T1"}},
        {"the change log is dropped",
         [&] {
             ASSERT_TRUE(Peek(path()).exec("DROP TRIGGER planner_changes_insert; DROP TRIGGER planner_changes_update; "
                                           "DROP TRIGGER planner_changes_delete; DROP TABLE planner_changes;"));
         },
         true, {"A1", "A2", "A3"}},
        {"a backup is put in the file's place",
         [&] {
             Peek(path()).exec("PRAGMA wal_checkpoint(TRUNCATE);");
             replaceFile(path(), backupBytes);
         },
         true, {"B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        QFile::remove(path() + "-wal");
        QFile::remove(path() + "-shm");
        FamilyStore store(path(), clock());
        ASSERT_FALSE(store.publish({row("A1"), row("A2"), row("A3")}, "planner").answer.isFailed());
        qint64 seq = store.changesSince(0)->seq;
        // A few rounds first, so the read has been made before the file changes.
        for (int round = 0; round < 3; ++round) {
            Peek(path()).exec("UPDATE things SET zs = zs + 1 WHERE id = 'A1';");
            const auto read = store.changesSince(seq);
            ASSERT_TRUE(read.ok()) << read.errorText().toStdString();
            ASSERT_EQ(read->rows.size(), 1);
            seq = read->seq;
            Peek(path()).exec("PRAGMA wal_checkpoint(TRUNCATE);");
            EXPECT_EQ(walSize(), 0) << "no read left open";
        }
        c.between();
        const auto read = store.changesSince(seq);
        ASSERT_TRUE(read.ok()) << read.errorText().toStdString();
        EXPECT_EQ(read->whole, c.whole);
        QStringList got;
        for (const FamilyStore::Change& change : read->rows)
            got.append(change.row.id);
        got.sort();
        EXPECT_EQ(got, c.ids);
        Peek(path()).exec("PRAGMA wal_checkpoint(TRUNCATE);");
        EXPECT_EQ(walSize(), 0) << "no read left open";
        // And on from there: the next write is found by the number this read gave.
        Peek(path()).exec("UPDATE things SET zs = zs + 1;");
        const auto next = store.changesSince(read->seq);
        ASSERT_TRUE(next.ok()) << next.errorText().toStdString();
        EXPECT_FALSE(next->rows.isEmpty());
    }
}

// A publication in groups looks at the groups that changed and the rows written since,
// and still mirrors the app's rows exactly: a row moved to another group stays, one
// dropped goes, one a sibling changed in a group that did not change is written back.
TEST_F(FamilyStoreTest, PublishingInGroupsMirrorsTheRowsWhicheverGroupsChanged)
{
    FamilyStore store(path(), clock());
    FamilyStore::RowGroups groups;
    for (int g = 0; g < 10; ++g) {
        QList<SharedThing> group;
        for (int k = 0; k < 20; ++k)
            group.append(row(QStringLiteral("G%1-%2").arg(g).arg(k)));
        groups.append(group);
    }
    ASSERT_EQ(store.publish(groups, "planner").written, 200);

    // Group 3 loses a row to group 4 and one altogether; group 5 renames one.
    FamilyStore::RowGroups next = groups;
    const SharedThing moved = next[3].takeAt(0);
    next[4].append(moved);
    next[3].removeLast();
    next[5][2].title = "renamed here";
    // Meanwhile a sibling changed a row of group 7, which did not change here.
    FamilyStore sibling(path(), clock());
    ASSERT_TRUE(sibling.setTitle("G7-1", "renamed there"));

    const FamilyStore::Publication published = store.publish(next, "planner");
    EXPECT_EQ(published.written, 3) << "the rename, the row dropped, the sibling's row put back";
    const QList<SharedThing> stored = rowsOf(store);
    EXPECT_EQ(stored.size(), 199);
    EXPECT_TRUE(find(stored, moved.id)) << "moved, not gone";
    EXPECT_FALSE(find(stored, "G3-19"));
    EXPECT_EQ(find(stored, "G5-2")->title, "renamed here");
    EXPECT_EQ(find(stored, "G7-1")->title, "title of G7-1");

    // The same groups again: nothing to do; a row dropped meanwhile by hand comes back.
    EXPECT_EQ(store.publish(next, "planner").written, 0);
    ASSERT_TRUE(Peek(path()).exec("DELETE FROM things WHERE id = 'G0-0';"));
    EXPECT_EQ(store.publish(next, "planner").written, 1);
    EXPECT_TRUE(find(rowsOf(store), "G0-0"));
}

// A republish of rows made again writes only what differs. The next publications are
// mirrored whatever the store kept of the earlier ones, also through a group the caller
// still shares with an earlier publication: a change since, a sibling's or one written
// from other rows, must not let that group pass as published unchanged.
TEST_F(FamilyStoreTest, ARepublishOfRowsMadeAgainLeavesTheNextOnesMirrored)
{
    FamilyStore store(path(), clock());
    FamilyStore sibling(path(), clock());
    const auto madeAgain = [](const QList<SharedThing>& rows) {
        QList<SharedThing> copy = rows;
        copy.detach();
        return copy;
    };
    // Enough rows that a publication of all of them made again is compared whole, and one
    // of the first group alone only by its changed group.
    const QList<SharedThing> first{row("A"), row("B")};
    QList<SharedThing> second{row("C"), row("D")};  // held here all along
    for (int i = 0; i < 100; ++i)
        second.append(row(QStringLiteral("E%1").arg(i)));
    ASSERT_EQ(store.publish(FamilyStore::RowGroups{madeAgain(first), second}, "planner").written, 104);
    EXPECT_EQ(store.publish(FamilyStore::RowGroups{madeAgain(first), madeAgain(second)}, "planner").written, 0);

    // The sibling renames C, and the plan takes the rename in: nothing to write.
    ASSERT_TRUE(sibling.setTitle("C", "renamed there"));
    QList<SharedThing> renamed = madeAgain(second);
    renamed[0].title = "renamed there";
    EXPECT_EQ(store.publish(FamilyStore::RowGroups{madeAgain(first), renamed}, "planner").written, 0);

    // Then the plan goes back to its own title, in the list it published at first.
    const FamilyStore::Publication back = store.publish(FamilyStore::RowGroups{madeAgain(first), second}, "planner");
    EXPECT_EQ(back.written, 1);
    EXPECT_EQ(find(rowsOf(store), "C")->title, "title of C");

    // A row renamed in rows made again is written; the list held here all along puts it back.
    QList<SharedThing> renamedHere = madeAgain(second);
    renamedHere[2].title = "renamed here";
    EXPECT_EQ(store.publish(FamilyStore::RowGroups{madeAgain(first), renamedHere}, "planner").written, 1);
    EXPECT_EQ(store.publish(FamilyStore::RowGroups{madeAgain(first), second}, "planner").written, 1);
    EXPECT_EQ(find(rowsOf(store), "E0")->title, "title of E0");

    // A row dropped from rows made again is marked deleted.
    const FamilyStore::Publication dropped =
        store.publish(FamilyStore::RowGroups{madeAgain(first), madeAgain(second.mid(1))}, "planner");
    EXPECT_EQ(dropped.written, 1);
    EXPECT_FALSE(find(rowsOf(store), "C"));
    EXPECT_EQ(rowsOf(store).size(), 103);
}

// A store that holds no groups any more compares every row at the next publication in
// groups, even one of no groups at all, which is no longer "the very same groups": after
// a publication of changes, and after one whose groups it was told not to keep.
TEST_F(FamilyStoreTest, OnceTheGroupsAreDroppedTheNextPublicationLooksAtEveryRow)
{
    for (const bool byChanges : {true, false}) {
        SCOPED_TRACE(byChanges ? "after a publication of changes" : "after groups not to be kept");
        QTemporaryDir here;
        const QString file = here.filePath(QStringLiteral("family.db"));
        FamilyStore store(file, clock());
        const FamilyStore::RowGroups groups{{row("A"), row("B")}, {row("C")}};
        const FamilyStore::Next next = byChanges ? FamilyStore::Next::Groups : FamilyStore::Next::Changes;
        ASSERT_EQ(store.publish(groups, "planner", std::nullopt, {}, next).written, 3);
        if (byChanges) {
            QList<SharedThing> renamed{row("A")};
            renamed[0].title = "renamed";
            ASSERT_EQ(store.publishChanged(renamed, {}, "planner").written, 1);
        }
        EXPECT_EQ(store.publish(FamilyStore::RowGroups{}, "planner").written, 3);
        EXPECT_TRUE(rowsOf(store).isEmpty());
    }
}
