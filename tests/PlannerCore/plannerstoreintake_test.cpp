// The plan folder kept in step with another device's: what changed there is merged
// with the plan thing by thing, and what sync tools left beside a file comes back in.
#include "plannerstore.h"

#include "markdown.h"
#include "support/plannertesting.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const Day week5 = day("2024-01-29");
const Day monday5 = week5;
const Day wednesday5 = day("2024-01-31");
const QString weekFile = QStringLiteral("2024-W05.md");

// A plan folder, the files another device or a sync tool puts there, and a trash of
// its own so that nothing reaches the user's.
class Folder {
public:
    Folder() : path_(root_.filePath("plan")), trash_(root_.filePath("trash")) { QDir().mkpath(trash_); }

    const QString& path() const { return path_; }
    QString file(const QString& name) const { return path_ + u'/' + name; }
    void put(const QString& name, const QString& text, std::optional<QDateTime> modified = std::nullopt) const
    {
        QDir().mkpath(path_);
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        // Written out first: a write after it would make the file's time now.
        ASSERT_TRUE(f.flush());
        if (modified) {
            ASSERT_TRUE(f.setFileTime(*modified, QFileDevice::FileModificationTime));
        }
    }
    QString text(const QString& name) const
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QStringList names() const { return QDir(path_).entryList(QDir::Files, QDir::Name); }
    QStringList ownCopies() const { return names().filter(QRegularExpression(R"( \(conflict \d{4}-\d{2}-\d{2} \d{6}( \d+)?\)\.md$)")); }
    QStringList trashed() const { return QDir(trash_).entryList(QDir::Files, QDir::Name); }

    std::unique_ptr<PlannerStore> store() const
    {
        auto store = std::make_unique<PlannerStore>(path_, [] {
            return QDateTime(QDate(2024, 3, 1), QTime(10, 15, 30), QTimeZone::utc());
        });
        store->setTrash([this](const QString& path) -> Status {
            if (!QFile::rename(path, trash_ + u'/' + QFileInfo(path).fileName()))
                return Error{QStringLiteral("no")};
            return {};
        });
        return store;
    }

private:
    QTemporaryDir root_;
    QString path_;
    QString trash_;
};

Thing synced(const QString& title, const QString& id, bool done = false)
{
    Thing t = Thing::make(title);
    t.syncID = SyncID(id);
    t.done = done;
    return t;
}

// A week file as another device writes it.
QString weekText(std::initializer_list<std::pair<Day, QList<Thing>>> days)
{
    Planner plan;
    for (const auto& [d, things] : days)
        plan.days[d] = things;
    return Markdown::encodeWeek(week5, plan);
}

QString describeWeek(const Planner& plan)
{
    QStringList out;
    for (int i = 0; i < 7; ++i) {
        for (const Thing& t : plan.days.value(week5.adding(i)))
            out.append(t.title + (t.done ? QStringLiteral("+") : QString()));
    }
    return out.join(u' ');
}

const QDateTime earlier(QDate(2024, 2, 1), QTime(9, 0), QTimeZone::utc());
const QDateTime later(QDate(2024, 2, 1), QTime(10, 0), QTimeZone::utc());

} // namespace

TEST(PlannerStoreIntake, AnOutsideChangeAndThePlansOwnEditOfOtherThingsAreBothKept)
{
    Folder folder;
    folder.put(weekFile, weekText({{monday5, {synced("a", "A"), synced("b", "B")}}}));
    auto store = folder.store();
    Planner plan;
    store->loadBase(plan);
    store->loadWeek(week5, plan);

    // The other device ticks b and adds c; here, in the same minute, "mine" is added.
    folder.put(weekFile, weekText({{monday5, {synced("a", "A"), synced("b", "B", true), synced("c", "C")}}}));
    const QUuid a = idOf(plan, "a");
    plan.add(synced("mine", "M"), Place::onDay(wednesday5));

    // The save leaves the changed file for the look that merges it, then writes both.
    ASSERT_TRUE(store->save(plan, PlannerStore::OutsideChange::TakeIn).ok());
    EXPECT_TRUE(store->hasOutsideChanges());
    EXPECT_FALSE(folder.text(weekFile).contains("mine"));
    EXPECT_TRUE(store->reloadIfChanged(plan));
    EXPECT_EQ(describeWeek(plan), "a b+ c mine");
    EXPECT_EQ(idOf(plan, "a"), a) << "a thing both sides hold keeps its id";
    ASSERT_TRUE(store->save(plan, PlannerStore::OutsideChange::TakeIn).ok());
    EXPECT_FALSE(store->hasOutsideChanges());
    EXPECT_EQ(folder.text(weekFile), weekText({{monday5, {synced("a", "A"), synced("b", "B", true), synced("c", "C")}},
                                               {wednesday5, {synced("mine", "M")}}}));
    EXPECT_EQ(folder.names(), QStringList{weekFile});
    EXPECT_TRUE(store->takeNotices().isEmpty());

    // With nothing of the plan's own to add, a change outside is taken as it is and
    // nothing is written back.
    folder.put(weekFile, weekText({{monday5, {synced("a", "A", true)}}}));
    EXPECT_TRUE(store->reloadIfChanged(plan));
    EXPECT_EQ(describeWeek(plan), "a+");
    const QString outside = folder.text(weekFile);
    ASSERT_TRUE(store->save(plan, PlannerStore::OutsideChange::TakeIn).ok());
    EXPECT_EQ(folder.text(weekFile), outside);
}

TEST(PlannerStoreIntake, TheSameFieldChangedOnBothSidesKeepsThePlansValueAndTheOtherInACopy)
{
    Folder folder;
    folder.put(weekFile, weekText({{monday5, {synced("call mum", "A"), synced("b", "B")}}}));
    auto store = folder.store();
    Planner plan;
    store->loadWeek(week5, plan);

    folder.put(weekFile, weekText({{monday5, {synced("call mum tonight", "A"), synced("b", "B", true)}}}));
    plan.update(idOf(plan, "call mum"), [](Thing& t) { t.title = QStringLiteral("call mum on sunday"); });
    ASSERT_TRUE(store->save(plan, PlannerStore::OutsideChange::TakeIn).ok());
    ASSERT_TRUE(store->reloadIfChanged(plan));
    EXPECT_EQ(describeWeek(plan), "call mum on sunday b+");

    const QString copy = "2024-W05 (conflict 2024-03-01 101530).md";
    EXPECT_EQ(folder.ownCopies(), QStringList{copy});
    EXPECT_TRUE(folder.text(copy).contains("- [ ] call mum tonight {sync:A}\n")) << folder.text(copy).toStdString();
    const auto notices = store->takeNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].copy, copy);
    EXPECT_EQ(notices[0].text, "2024-W05.md was changed elsewhere too: \"call mum tonight\" kept as you had it, the "
                               "other version is in " + copy);
    ASSERT_TRUE(store->save(plan, PlannerStore::OutsideChange::TakeIn).ok());
    EXPECT_TRUE(folder.text(weekFile).contains("- [ ] call mum on sunday {sync:A}\n"));
    EXPECT_TRUE(folder.text(weekFile).contains("- [x] b {sync:B}\n"));
}

// Each sync tool's copy beside the week file is merged into it and goes to the trash;
// the copy's version and the file's were made apart, so what only one holds is kept.
TEST(PlannerStoreIntake, MergesEachSyncToolsCopyAndTrashesIt)
{
    const QString copies[] = {
        "2024-W05.sync-conflict-20240201-101530-AP2QEP6.md",
        "2024-W05 (conflicted copy 2024-02-01).md",
        "2024-W05 (Sam's conflicted copy 2024-02-01).md",
        "2024-W05 (conflict 2024-02-01).md",
        "2024-W05 (conflict_on_2024-02-01).md",
        "2024-W05.md..path2",
    };
    for (const QString& copy : copies) {
        SCOPED_TRACE(copy.toStdString());
        Folder folder;
        folder.put(weekFile, weekText({{monday5, {synced("a", "A")}}}));
        auto store = folder.store();
        Planner plan;
        store->loadWeek(week5, plan);

        // While this device wrote x, the other one wrote y; the tool kept both.
        folder.put(weekFile, weekText({{monday5, {synced("a", "A"), synced("x", "X")}}}), later);
        folder.put(copy, weekText({{monday5, {synced("a", "A")}}, {wednesday5, {synced("y", "Y")}}}), earlier);
        ASSERT_TRUE(store->reloadIfChanged(plan));
        EXPECT_EQ(describeWeek(plan), "a x y");
        ASSERT_TRUE(store->save(plan, PlannerStore::OutsideChange::TakeIn).ok());
        EXPECT_EQ(folder.text(weekFile), weekText({{monday5, {synced("a", "A"), synced("x", "X")}},
                                                   {wednesday5, {synced("y", "Y")}}}));
        EXPECT_EQ(folder.names(), QStringList{weekFile});
        EXPECT_EQ(folder.trashed(), QStringList{copy});
        EXPECT_EQ(store->takeNotices(),
                  (QList<PlannerStore::Notice>{{"merged " + copy + " into 2024-W05.md and moved it to the trash", {}}}));
        // Taken once: nothing comes in twice.
        EXPECT_FALSE(store->reloadIfChanged(plan));
    }
}

// Two devices apart from the version both last had: one ticks a thing, the other
// renames it, and the sync tool keeps one version under the name and the other beside
// it, whichever way round. Against the version this planner last read, each side
// changed one field, so both changes are kept and nothing is anyone's conflict.
TEST(PlannerStoreIntake, ASyncToolsCopyIsMergedAgainstTheVersionLastRead)
{
    struct Case {
        const char* what;
        bool hereTicks;     // else this device renames, and the other one ticks
        bool fileIsOurs;    // else the tool moved this device's version to the copy
    };
    const Case cases[] = {
        {"ticked here, the rename beside", true, true},
        {"ticked here, the rename under the name", true, false},
        {"renamed here, the tick beside", false, true},
        {"renamed here, the tick under the name", false, false},
    };
    const QString copy = "2024-W05.sync-conflict-20240201-101530-AP2QEP6.md";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder folder;
        folder.put(weekFile, weekText({{monday5, {synced("call mum", "A"), synced("b", "B")}}}));
        auto store = folder.store();
        Planner plan;
        store->loadWeek(week5, plan);

        plan.update(idOf(plan, "call mum"), [&](Thing& t) {
            if (c.hereTicks)
                t.done = true;
            else
                t.title = QStringLiteral("call mum tonight");
        });
        ASSERT_TRUE(store->save(plan, PlannerStore::OutsideChange::TakeIn).ok());
        const QString other = c.hereTicks ? weekText({{monday5, {synced("call mum tonight", "A"), synced("b", "B")}}})
                                          : weekText({{monday5, {synced("call mum", "A", true), synced("b", "B")}}});
        const QDateTime afterwards = QDateTime::currentDateTimeUtc().addSecs(60);
        if (c.fileIsOurs) {
            folder.put(copy, other, afterwards);
        } else {
            ASSERT_TRUE(QFile::rename(folder.file(weekFile), folder.file(copy)));
            folder.put(weekFile, other, afterwards);
        }

        ASSERT_TRUE(store->reloadIfChanged(plan));
        EXPECT_EQ(describeWeek(plan), "call mum tonight+ b");
        // Looked at again before the merged week is written, the same versions give the same.
        folder.put(weekFile, folder.text(weekFile), afterwards.addSecs(1));
        store->reloadIfChanged(plan);
        EXPECT_EQ(describeWeek(plan), "call mum tonight+ b");
        ASSERT_TRUE(store->save(plan, PlannerStore::OutsideChange::TakeIn).ok());
        EXPECT_EQ(folder.text(weekFile), weekText({{monday5, {synced("call mum tonight", "A", true), synced("b", "B")}}}));
        EXPECT_EQ(folder.names(), QStringList{weekFile}) << "no conflict copy of the planner's own";
        EXPECT_EQ(folder.trashed(), QStringList{copy});
    }
}

// Once a tool's copy is merged in and gone, the merged week is what the devices have
// in common: the next time they come apart, what either did before is no change of
// theirs, and taking a tick back here is one.
TEST(PlannerStoreIntake, AfterACopyIsTakenInTheMergedWeekIsWhatTheNextCopyIsMergedAgainst)
{
    Folder folder;
    folder.put(weekFile, weekText({{monday5, {synced("call mum", "A"), synced("b", "B")}}}));
    auto store = folder.store();
    Planner plan;
    store->loadWeek(week5, plan);
    const QString first = "2024-W05.sync-conflict-20240201-101530-AP2QEP6.md";
    const QString second = "2024-W05.sync-conflict-20240201-111530-AP2QEP6.md";
    const QDateTime now = QDateTime::currentDateTimeUtc();

    plan.update(idOf(plan, "call mum"), [](Thing& t) { t.done = true; });
    ASSERT_TRUE(store->save(plan, PlannerStore::OutsideChange::TakeIn).ok());
    folder.put(first, weekText({{monday5, {synced("call mum", "A"), synced("b", "B", true)}}}), now.addSecs(60));
    ASSERT_TRUE(store->reloadIfChanged(plan));
    ASSERT_TRUE(store->save(plan, PlannerStore::OutsideChange::TakeIn).ok());
    ASSERT_EQ(describeWeek(plan), "call mum+ b+");
    ASSERT_EQ(folder.trashed(), QStringList{first});

    // Apart again: the tick on call mum is taken back here, c is added there.
    plan.update(idOf(plan, "call mum"), [](Thing& t) { t.done = false; });
    ASSERT_TRUE(store->save(plan, PlannerStore::OutsideChange::TakeIn).ok());
    folder.put(second, weekText({{monday5, {synced("call mum", "A", true), synced("b", "B", true), synced("c", "C")}}}),
               now.addSecs(120));
    ASSERT_TRUE(store->reloadIfChanged(plan));
    EXPECT_EQ(describeWeek(plan), "call mum b+ c");
    ASSERT_TRUE(store->save(plan, PlannerStore::OutsideChange::TakeIn).ok());
    EXPECT_EQ(folder.names(), QStringList{weekFile});
    EXPECT_EQ(folder.trashed(), (QStringList{first, second}));
}

// A planner that never read the week before the tool kept two versions of it (it
// started since) knows nothing they came from: what it reads now is one side's.
TEST(PlannerStoreIntake, AToolsCopyFoundAtTheFirstReadIsMergedWithoutABase)
{
    Folder folder;
    const QString copy = "2024-W05.sync-conflict-20240201-101530-AP2QEP6.md";
    const QDateTime now = QDateTime::currentDateTimeUtc();
    folder.put(weekFile, weekText({{monday5, {synced("call mum", "A", true), synced("b", "B")}}}), now.addSecs(-60));
    folder.put(copy, weekText({{monday5, {synced("call mum tonight", "A"), synced("b", "B")}}}), now);
    auto store = folder.store();
    Planner plan;
    store->loadWeek(week5, plan);
    // The copy is newer: where the two differ its values stand, and the file's are kept.
    EXPECT_EQ(describeWeek(plan), "call mum tonight b");
    const QString own = "2024-W05 (conflict 2024-03-01 101530).md";
    EXPECT_EQ(folder.ownCopies(), QStringList{own});
    EXPECT_TRUE(folder.text(own).contains("- [x] call mum {sync:A}\n")) << folder.text(own).toStdString();
}

TEST(PlannerStoreIntake, WhereTheToolsVersionsDifferTheNewerWinsAndTheOtherIsKept)
{
    Folder folder;
    folder.put(weekFile, weekText({{monday5, {synced("a", "A"), synced("b", "B")}}}));
    auto store = folder.store();
    Planner plan;
    store->loadWeek(week5, plan);

    const QString copy = "2024-W05.sync-conflict-20240201-101530-AP2QEP6.md";
    folder.put(weekFile, weekText({{monday5, {synced("a", "A", true), synced("b", "B")}}}), earlier);
    folder.put(copy, weekText({{monday5, {synced("a", "A"), synced("b", "B", true)}}}), later);
    ASSERT_TRUE(store->reloadIfChanged(plan));
    // Nothing says who ticked what: the copy is newer, so its values stand.
    EXPECT_EQ(describeWeek(plan), "a b+");
    const QString own = "2024-W05 (conflict 2024-03-01 101530).md";
    EXPECT_EQ(folder.ownCopies(), QStringList{own});
    EXPECT_TRUE(folder.text(own).contains("- [x] a {sync:A}\n"));
    const auto notices = store->takeNotices();
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_EQ(notices[0].text, "2024-W05.md and " + copy + " differed: \"a\", \"b\" kept as the newer has it, the "
                               "other version is in " + own);
    ASSERT_TRUE(store->save(plan, PlannerStore::OutsideChange::TakeIn).ok());
    EXPECT_EQ(folder.trashed(), QStringList{copy});
}

TEST(PlannerStoreIntake, AFileOfWhichOnlyTheToolsCopiesAreLeftIsRebuiltFromThem)
{
    // rclone bisync renames both sides' versions and leaves no week file; the lists
    // file the same way.
    Folder folder;
    folder.put("2024-W05.md..path1", weekText({{monday5, {synced("a", "A"), synced("one", "P1")}}}), earlier);
    folder.put("2024-W05.md..path2", weekText({{monday5, {synced("a", "A")}}, {wednesday5, {synced("two", "P2")}}}), later);
    folder.put("eventually.md..path1", "# eventually\n\n## eventually\n- [ ] read {sync:R}\n", earlier);
    folder.put("eventually.md..path2", "# eventually\n\n## eventually\n- [ ] read {sync:R}\n\n## books\n- [ ] dune {sync:D}\n",
               later);
    auto store = folder.store();
    Planner plan;
    store->loadBase(plan);
    store->loadWeek(week5, plan);
    EXPECT_EQ(describe(plan), "2024-01-29[a one] 2024-01-31[two] list0[read] list1[dune]");

    ASSERT_TRUE(store->save(plan).ok());
    EXPECT_EQ(folder.names(), (QStringList{weekFile, "eventually.md"}));
    EXPECT_EQ(folder.trashed(),
              (QStringList{"2024-W05.md..path1", "2024-W05.md..path2", "eventually.md..path1", "eventually.md..path2"}));
    PlannerStore again(folder.path());
    Planner reread;
    again.loadBase(reread);
    again.loadWeek(week5, reread);
    EXPECT_EQ(describe(reread), describe(plan));
}

TEST(PlannerStoreIntake, ThePlannersOwnConflictCopiesAreNotTakenBack)
{
    Folder folder;
    folder.put(weekFile, weekText({{monday5, {synced("a", "A")}}}));
    const QString own = "2024-W05 (conflict 2024-01-02 030405).md";
    folder.put(own, weekText({{monday5, {synced("a", "A"), synced("old", "O")}}}));
    auto store = folder.store();
    Planner plan;
    store->loadWeek(week5, plan);
    store->loadEverything(plan);
    EXPECT_EQ(describeWeek(plan), "a");
    folder.put(own, weekText({{monday5, {synced("older", "O")}}}));
    EXPECT_FALSE(store->reloadIfChanged(plan));
    EXPECT_TRUE(folder.trashed().isEmpty());
}
