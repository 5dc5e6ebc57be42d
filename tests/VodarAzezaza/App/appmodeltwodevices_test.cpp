// The plan folder kept in step with another device's by a sync tool: the other
// device's writes come in as they land, merge with what is typed here, and nothing
// either side typed is lost, doubled or left behind in a side file.
#include "appmodel.h"
#include "boardselection.h"
#include "modelharness.h"
#include "notesmodel.h"
#include "owntrash.h"
#include "richtext.h"
#include "textdocument.h"
#include "thingnotes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const Day monday{2026, 3, 2};
const Day wednesday{2026, 3, 4};
const Place today = Place::onDay(wednesday);
const QString thisWeek = "2026-W10.md";
const QString nextWeek = "2026-W11.md";
const QString milkID = "0A0A0A0A-0000-4000-8000-000000000001";
const QString mumID = "0A0A0A0A-0000-4000-8000-000000000002";

// The other device's version of this week.
QString week(const QStringList& wednesdayLines)
{
    return weekFile(monday, {{wednesday, wednesdayLines}});
}

QStringList ownConflictCopies(const ModelHarness& h)
{
    return QDir(h.folder()).entryList({"* (conflict *).md"}, QDir::Files, QDir::Name);
}

QStringList sideFiles(const ModelHarness& h)
{
    QStringList out;
    for (const QString& name : QDir(h.folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!QRegularExpression(R"(^\d{4}-(W\d\d|\d\d)\.md$|^eventually\.md$|^repeats\.md$)").match(name).hasMatch())
            out.append(name);
    }
    return out;
}

} // namespace

TEST(AppModelTwoDevices, AnOutsideChangeLandsOnTheBoardWithoutWaitingForTheMinute)
{
    ModelHarness h;
    h.put(thisWeek, week({"- [ ] buy milk {sync:" + milkID + "}"}));
    AppModel& m = h.start();
    const QUuid milk = idOf(m.planner(), "buy milk");
    m.selection().setIDs({milk});

    h.put(thisWeek, week({"- [x] buy milk {sync:" + milkID + "}", "- [ ] from the other desk"}));
    // No refresh: the kernel tells the model, which reads the file as it lands.
    ASSERT_TRUE(waitUntil([&] { return titlesOn(m, today).size() == 2; }));
    EXPECT_TRUE(m.planner().thing(milk)->done);
    EXPECT_EQ(m.selection().ids(), QSet<QUuid>{milk}) << "a thing both versions hold stays selected";
}

// Within the minute after the other device's change, before this one looked: the
// edit typed here applies to the file as it is now.
TEST(AppModelTwoDevices, AnEditMadeBeforeTheLookKeepsTheOutsideChangeToo)
{
    ModelHarness h;
    h.put(thisWeek, week({"- [ ] buy milk {sync:" + milkID + "}"}));
    AppModel& m = h.start();
    for (const char* typed : {"first", "second", "third"}) {
        // A change lands, and at once a thing is typed here.
        const QString theirs = QStringLiteral("from the other desk, before ") + typed;
        const QString milk = "- [ ] buy milk {sync:" + milkID + "}\n";
        h.put(thisWeek, h.text(thisWeek).replace(milk, milk + "- [ ] " + theirs + "\n"));
        m.commit([&](Planner& p) { p.add(QString::fromUtf8(typed), today); });
        EXPECT_TRUE(h.text(thisWeek).contains("- [ ] " + theirs)) << h.text(thisWeek).toStdString();
        EXPECT_TRUE(h.text(thisWeek).contains("- [ ] " + QString::fromUtf8(typed) + " {sync:")) << h.text(thisWeek).toStdString();
        EXPECT_TRUE(titlesOn(m, today).contains(theirs));
        EXPECT_FALSE(m.saveError());
    }
    EXPECT_EQ(sideFiles(h), QStringList());
    // Undo takes back this side's edit, not the other desk's.
    m.undo();
    EXPECT_FALSE(titlesOn(m, today).contains("third"));
    EXPECT_TRUE(titlesOn(m, today).contains("from the other desk, before third"));
}

TEST(AppModelTwoDevices, TheSameFieldChangedOnBothSidesKeepsOursAndNamesTheOtherInTheFootnote)
{
    ModelHarness h;
    h.put(thisWeek, week({"- [ ] buy milk {sync:" + milkID + "}"}));
    AppModel& m = h.start();
    h.put(thisWeek, week({"- [ ] buy oat milk {sync:" + milkID + "}"}));
    m.commit([&](Planner& p) { p.update(idOf(p, "buy milk"), [](Thing& t) { t.title = QStringLiteral("buy soy milk"); }); });

    EXPECT_EQ(titlesOn(m, today), QStringList{"buy soy milk"});
    const QStringList copies = ownConflictCopies(h);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(h.text(copies.first()).contains("- [ ] buy oat milk {sync:" + milkID + "}"));
    EXPECT_EQ(m.footnote(), "2026-W10.md was changed elsewhere too: \"buy oat milk\" kept as you had it, the other "
                            "version is in " + copies.first());
    // The note stays while the copy is there; once the user removed it, it goes.
    m.commit([](Planner& p) { p.add(QStringLiteral("next"), today); });
    EXPECT_TRUE(m.footnote().contains(copies.first()));
    ASSERT_TRUE(QFile::remove(h.folder() + "/" + copies.first()));
    m.refresh(h.now());
    EXPECT_FALSE(m.footnote().contains(copies.first())) << m.footnote().toStdString();
}

// A sync tool kept both versions of the week: merged, trashed, and said so; the
// family store ends with both devices' things and nothing the merge dropped.
TEST(AppModelTwoDevices, ASyncToolsCopyIsMergedTrashedAndPublished)
{
    useOwnTrash();
    ModelHarness h;
    h.put(thisWeek, week({"- [ ] buy milk {sync:" + milkID + "}"}));
    AppModel& m = h.start();
    ASSERT_TRUE(waitForSync(m));

    const QString copy = "2026-W10.sync-conflict-20260304-101530-AP2QEP6.md";
    h.put(copy, week({"- [ ] buy milk {sync:" + milkID + "}", "- [ ] call mum {sync:" + mumID + "}"}));
    m.refresh(h.now());
    EXPECT_EQ(titlesOn(m, today), (QStringList{"buy milk", "call mum"}));
    EXPECT_EQ(sideFiles(h), QStringList());
    EXPECT_TRUE(h.text(thisWeek).contains("- [ ] call mum {sync:" + mumID + "}"));
    EXPECT_EQ(m.footnote(), "merged " + copy + " into 2026-W10.md and moved it to the trash");
    ASSERT_TRUE(waitForSync(m));
    EXPECT_TRUE(storedRow(h.family(), mumID));
    EXPECT_TRUE(storedRow(h.family(), milkID));
    // The next change of the user's is news enough.
    m.commit([](Planner& p) { p.add(QStringLiteral("water the plants"), today); });
    EXPECT_FALSE(m.footnote().contains("merged"));
}

// A moved thing and its stale copy: each device ends with the thing once, where the
// move put it, under its sync id; the other device's line in the old week stays.
TEST(AppModelTwoDevices, AThingMovedOnOneDeviceIsKeptOnceWhereItWasMoved)
{
    const QString moved = "- [ ] call mum {z} {sync:" + mumID + "}";
    const QString old = "- [ ] call mum {sync:" + mumID + "}";
    const QString unrelated = "- [ ] added on the other desk";
    {
        SCOPED_TRACE("the device that moved it reads the other's old week");
        ModelHarness h;
        h.put(thisWeek, week({old}));
        AppModel& m = h.start();
        m.commit([&](Planner& p) { p.notThisWeek(idOf(p, "call mum")); });
        ASSERT_TRUE(h.text(nextWeek).contains("call mum"));
        h.put(thisWeek, week({old, unrelated}));
        m.refresh(h.now());
        EXPECT_EQ(titlesOn(m, today), QStringList{"added on the other desk"});
        EXPECT_EQ(titlesOn(m, Place::onDay(Day{2026, 3, 11})), QStringList{"call mum"});
        EXPECT_FALSE(h.text(thisWeek).contains("call mum"));
    }
    {
        SCOPED_TRACE("the device that edited the old week reads the move");
        ModelHarness h;
        h.put(thisWeek, week({old}));
        AppModel& m = h.start();
        m.commit([&](Planner& p) { p.add(QStringLiteral("added on the other desk"), today); });
        h.put(nextWeek, weekFile(Day{2026, 3, 9}, {{Day{2026, 3, 11}, {moved}}}));
        m.refresh(h.now());
        EXPECT_EQ(titlesOn(m, today), QStringList{"added on the other desk"});
        EXPECT_EQ(titlesOn(m, Place::onDay(Day{2026, 3, 11})), QStringList{"call mum"});
        EXPECT_EQ(m.planner().things(Place::onDay(Day{2026, 3, 11})).first().syncID, SyncID(mumID));
        EXPECT_FALSE(h.text(thisWeek).contains("call mum"));
    }
    {
        SCOPED_TRACE("a line copied by hand within its week is a thing of its own");
        ModelHarness h;
        h.put(thisWeek, week({old}));
        AppModel& m = h.start();
        h.put(thisWeek, week({old, old}));
        m.refresh(h.now());
        const QList<Thing> both = m.planner().things(today);
        ASSERT_EQ(both.size(), 2);
        EXPECT_EQ(both[0].syncID, SyncID(mumID));
        EXPECT_NE(both[1].syncID, SyncID(mumID));
    }
}

TEST(AppModelTwoDevices, ARichNoteTheSyncedTextLeftBehindFollowsIt)
{
    ModelHarness h;
    AppModel& m = h.start();
    m.commit([](Planner& p) { p.add(QStringLiteral("buy milk"), today); });
    const QUuid milk = idOf(m.planner(), "buy milk");
    const QByteArray rich = RichText::encode(*RichText::plain("oat\nsoy"), {}, {}, std::nullopt);
    ASSERT_TRUE(m.thingNotes().saveNote(milk, rich, "oat\nsoy"));
    const QString noteID = *m.planner().thing(milk)->noteID;
    const QString notePath = h.notesFolder() + "/" + noteID + ".rtf";
    EXPECT_EQ(m.thingNotes().noteContent(milk).rtf, rich) << "a rich text that holds the plan's text is shown as it is";

    // The other device added a line to the note; its rich text stayed over there.
    h.put(thisWeek, h.text(thisWeek).replace("    > soy\n", "    > soy\n    > rice\n"));
    m.refresh(h.now());
    const QUuid now = idOf(m.planner(), "buy milk");
    EXPECT_EQ(m.planner().thing(now)->note, "oat\nsoy\nrice");
    // The rich text was rewritten from the plan's at once, for the sibling apps too.
    QFile file(notePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto decoded = RichText::decode(file.readAll());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(pemby::documentText(*decoded->text), "oat\nsoy\nrice");
    const ThingNotes::NoteContent content = m.thingNotes().noteContent(now);
    EXPECT_EQ(content.plain, "oat\nsoy\nrice");
    ASSERT_TRUE(content.rtf);
    EXPECT_EQ(pemby::documentText(*RichText::decode(*content.rtf)->text), "oat\nsoy\nrice");
}

// A refused save (here: the week file turned unreadable) keeps the footnote; what the
// other files bring in is published all the same.
TEST(AppModelTwoDevices, ThingsReadFromFilesArePublishedWhileASaveErrorStands)
{
    ModelHarness h;
    h.put(thisWeek, week({"- [ ] buy milk {sync:" + milkID + "}"}));
    AppModel& m = h.start();
    ASSERT_TRUE(waitForSync(m));
    QFile broken(h.folder() + "/" + thisWeek);
    ASSERT_TRUE(broken.open(QIODevice::Append));
    broken.write("- [ ] caf\xE9\n");
    broken.close();
    m.commit([](Planner& p) { p.add(QStringLiteral("typed here"), today); });
    ASSERT_TRUE(m.saveError());

    h.put(nextWeek, weekFile(Day{2026, 3, 9}, {{Day{2026, 3, 10}, {"- [ ] call mum {sync:" + mumID + "}"}}}));
    m.refresh(h.now());
    ASSERT_TRUE(waitForSync(m));
    EXPECT_TRUE(m.saveError());
    EXPECT_TRUE(storedRow(h.family(), mumID)) << "read from a file, published";
    EXPECT_TRUE(storedRow(h.family(), milkID));
}

TEST(AppModelTwoDevices, ANotesConflictCopySaysWhoseCopyItIs)
{
    ModelHarness h;
    const QString id = "5B0E7A0C-4F1D-4B8E-9C61-2D7E1C4B9A10";
    QDir().mkpath(h.notesAppFolder());
    for (const QString& name : {id + ".rtf", id + ".sync-conflict-20260304-101530-AP2QEP6.rtf"}) {
        QFile f(h.notesAppFolder() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(RichText::encode(*RichText::plain("groceries\nmilk"), {}, {}, std::nullopt));
    }
    AppModel& m = h.start();
    m.notes().reload();
    ASSERT_EQ(m.notes().notes().size(), 2);
    for (const auto& note : m.notes().notes()) {
        SCOPED_TRACE(note->id().toStdString());
        EXPECT_EQ(m.notes().origin(*note), note->id() == id ? QString() : QStringLiteral("conflict copy of \u201Cgroceries\u201D"));
    }
}
