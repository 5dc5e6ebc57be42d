/*
 * Tests notes through the model's thingNotes part on the harness. saveNote writes the rich text to
 * the notes folder as <noteID>.rtf and puts the trimmed text and the id on the thing, which then
 * shows in the week file as "{note:id}" and "> text" lines. A failed save sets saveError to
 * "Couldn't save the note: ..." and leaves the plan and the file unchanged. Blank text deletes the
 * note. A file changed by another program keeps its text, and the typed text goes to a copy named
 * in the toast. Saving a note pushes no undo step, and undo and redo leave the note as saved.
 */
#include "addlink.h"
#include "appmodel.h"
#include "boardselection.h"
#include "modelharness.h"
#include "textutil.h"

#include <QDir>
#include <QFile>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

const Day monday{2026, 3, 2};
const Day wednesday{2026, 3, 4};
const Day thursday{2026, 3, 5};
// Wednesday 4 March 2026 is the harness's today. It falls in ISO week 10, whose Monday is 2 March,
// so its plan file is "2026-W10.md".
const Place today = Place::onDay(wednesday);

// Returns empty bytes when the file cannot be opened, so a missing file compares equal to "".
QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The note's file: the notes folder, then the id, then ".rtf".
QString notePath(const ModelHarness& h, const QString& noteID)
{
    return h.notesFolder() + "/" + noteID + ".rtf";
}

} // namespace

TEST(AppModelThingNotes, ANoteLivesInTheNotesFolderUntilItIsEmptied)
{
    ModelHarness h;
    AppModel& m = h.start();
    const QUuid id = *m.add("buy milk", today);
    // Remembered so the end of the test can show that no note save pushed an undo step.
    const qsizetype undo = m.undoStack().size();
    // A thing without a note has no rich text and empty text.
    EXPECT_EQ(m.thingNotes().noteContent(id), (ThingNotes::NoteContent{std::nullopt, ""}));
    ASSERT_FALSE(QDir(h.notesFolder()).exists());

    // The first note gets a lower-case id; the folder is made for it.
    m.thingNotes().saveNote(id, QByteArray("{\\rtf1 two litres}"), "  two litres\n");
    const auto noted = m.planner().thing(id);
    ASSERT_TRUE(noted->noteID);
    const QString noteID = *noted->noteID;
    // 36 characters: 32 hex digits and 4 hyphens, the usual UUID text.
    EXPECT_EQ(noteID.size(), 36);
    EXPECT_TRUE(pemby::isUuidText(noteID));
    EXPECT_EQ(noteID, noteID.toLower());
    EXPECT_EQ(noted->note, "two litres");
    EXPECT_EQ(read(notePath(h, noteID)), "{\\rtf1 two litres}");
    EXPECT_EQ(m.thingNotes().noteContent(id), (ThingNotes::NoteContent{QByteArray("{\\rtf1 two litres}"), "two litres"}));
    // The week file holds the note's id in braces and its text on a "> " line.
    const QString week = h.text("2026-W10.md");
    EXPECT_TRUE(week.contains("{note:" + noteID + "}")) << week.toStdString();
    EXPECT_TRUE(week.contains("> two litres")) << week.toStdString();

    // Saved again: the same id, the new bytes.
    m.thingNotes().saveNote(id, QByteArray("{\\rtf1 three litres}"), "three litres");
    EXPECT_EQ(m.planner().thing(id)->noteID, noteID);
    EXPECT_EQ(read(notePath(h, noteID)), "{\\rtf1 three litres}");

    // Text without its rich text could not be written out: the note stays as it was.
    m.thingNotes().saveNote(id, std::nullopt, "four litres");
    // The failure is reported and the thing's text stays at the last good save, "three litres".
    ASSERT_TRUE(m.saveError());
    EXPECT_TRUE(m.saveError()->startsWith("Couldn't save the note: ")) << m.saveError()->toStdString();
    EXPECT_EQ(m.planner().thing(id)->note, "three litres");
    EXPECT_EQ(read(notePath(h, noteID)), "{\\rtf1 three litres}");

    // Blank text empties it, file and all, with or without rich text.
    m.thingNotes().saveNote(id, QByteArray("{\\rtf1  }"), " \n\t");
    EXPECT_EQ(m.planner().thing(id)->noteID, std::nullopt);
    EXPECT_EQ(m.planner().thing(id)->note, "");
    EXPECT_FALSE(QFile::exists(notePath(h, noteID)));
    EXPECT_FALSE(h.text("2026-W10.md").contains("note")) << "saved";
    EXPECT_EQ(m.saveError(), std::nullopt) << "the plan's save went through";
    // A note saved after being emptied gets a fresh id, not the old one back.
    m.thingNotes().saveNote(id, QByteArray("{\\rtf1 again}"), "again");
    const QString second = *m.planner().thing(id)->noteID;
    EXPECT_NE(second, noteID);
    // Empty text with no rich text still empties the note; only non-blank text needs rich text.
    m.thingNotes().saveNote(id, std::nullopt, "");
    EXPECT_FALSE(QFile::exists(notePath(h, second)));

    EXPECT_EQ(m.undoStack().size(), undo) << "a note is no undo step";
    // An id that names no thing writes nothing, so the folder holds no note files.
    m.thingNotes().saveNote(QUuid::createUuid(), QByteArray("{\\rtf1 x}"), "x");
    EXPECT_TRUE(QDir(h.notesFolder()).entryList(QDir::Files).isEmpty());
}

TEST(AppModelThingNotes, ANoteIDThatIsNoUUIDNeverBecomesAPath)
{
    ModelHarness h;
    AppModel& m = h.start();
    const QUuid id = *m.add("odd", today);
    QDir().mkpath(h.notesFolder());
    QFile outside(h.root() + "/escape.rtf");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("not a note");
    outside.close();
    // Puts a non-UUID noteID straight on the thing, bypassing saveNote.
    m.update(id, [](Thing& t) {
        t.noteID = "../escape";
        t.note = "n";
    });

    // A noteID that is no UUID reads as no rich text instead of opening escape.rtf.
    EXPECT_EQ(m.thingNotes().noteContent(id).rtf, std::nullopt);
    // Saving replaces the bad id with a fresh UUID, and the outside file keeps its bytes.
    m.thingNotes().saveNote(id, QByteArray("{\\rtf1 n}"), "n");
    const auto noteID = m.planner().thing(id)->noteID;
    ASSERT_TRUE(noteID);
    EXPECT_TRUE(pemby::isUuidText(*noteID));
    EXPECT_EQ(read(h.root() + "/escape.rtf"), "not a note");
    m.update(id, [](Thing& t) { t.noteID = "../escape"; });
    // Emptying a note whose id is bad deletes nothing outside the notes folder.
    m.thingNotes().saveNote(id, std::nullopt, "");
    EXPECT_TRUE(QFile::exists(h.root() + "/escape.rtf"));
    EXPECT_FALSE(m.thingNotes().writeNote("../escape", "x").ok());
}

TEST(AppModelThingNotes, AFolderThatCannotBeWrittenKeepsTheOldNote)
{
    ModelHarness h;
    // Must run before start(), as the harness requires.
    h.blockNotesFolder();
    AppModel& m = h.start();
    const QUuid id = *m.add("buy milk", today);
    m.update(id, [](Thing& t) { t.note = "old"; });
    const Planner before = m.planner();

    m.thingNotes().saveNote(id, QByteArray("{\\rtf1 new}"), "new");
    ASSERT_TRUE(m.saveError());
    EXPECT_TRUE(m.saveError()->startsWith("Couldn't save the note: couldn't create the folder"))
        << m.saveError()->toStdString();
    // The footnote shows the same text as saveError.
    EXPECT_EQ(m.footnote(), *m.saveError());
    // The whole plan is unchanged, so the note stays "old".
    EXPECT_EQ(m.planner(), before);
}

TEST(AppModelThingNotes, ANoteThatCannotBeWrittenIsNamedInTheError)
{
    ModelHarness h;
    AppModel& m = h.start();
    const QUuid id = *m.add("buy milk", today);
    m.thingNotes().saveNote(id, QByteArray("{\\rtf1 old}"), "old");
    const QString noteID = *m.planner().thing(id)->noteID;
    // A folder where the note's file should be: its write fails, whatever the user.
    ASSERT_TRUE(QFile::remove(h.notesFolder() + "/" + noteID + ".rtf"));
    ASSERT_TRUE(QDir().mkpath(h.notesFolder() + "/" + noteID + ".rtf"));
    m.thingNotes().saveNote(id, QByteArray("{\\rtf1 new}"), "new");
    ASSERT_TRUE(m.saveError());
    EXPECT_TRUE(m.saveError()->startsWith("Couldn't save the note: ")) << m.saveError()->toStdString();
    EXPECT_TRUE(m.saveError()->contains(noteID + ".rtf")) << m.saveError()->toStdString();
    EXPECT_EQ(m.planner().thing(id)->note, "old");

    // A note too long for its week's file to be read back is not taken.
    ASSERT_TRUE(QDir(h.notesFolder() + "/" + noteID + ".rtf").removeRecursively());
    const QString week = h.text("2026-W10.md");
    // The limit is AddLink::maxNote, 100000 as the message shows. One character more, 100001, is
    // refused before anything is written, and the week file stays byte for byte.
    EXPECT_FALSE(m.thingNotes().saveNote(id, QByteArray("{\\rtf1 long}"), QString(AddLink::maxNote + 1, u'x')));
    EXPECT_EQ(m.saveError(), "Couldn't save the note: it has 100001 characters, more than 100000");
    EXPECT_EQ(m.planner().thing(id)->note, "old");
    EXPECT_EQ(h.text("2026-W10.md"), week);
    // Exactly maxNote characters is accepted.
    EXPECT_TRUE(m.thingNotes().saveNote(id, QByteArray("{\\rtf1 long}"), QString(AddLink::maxNote, u'x')));
    EXPECT_EQ(m.planner().thing(id)->note.size(), AddLink::maxNote);
}

// A sibling app saved the note while the sheet had it open: its file and its text stay
// the thing's note, and what was typed here is in a file beside it that the toast names.
TEST(AppModelThingNotes, ANoteChangedElsewhereKeepsTheirTextAndTheToastNamesOurs)
{
    ModelHarness h;
    AppModel& m = h.start();
    const QUuid id = *m.add("buy milk", today);
    ASSERT_TRUE(m.thingNotes().saveNote(id, QByteArray("{\\rtf1 two litres}"), "two litres"));
    const QString noteID = *m.planner().thing(id)->noteID;
    // Reading it here makes the file's current bytes the known ones, just as the sheet opening
    // does.
    ASSERT_TRUE(m.thingNotes().noteContent(id).rtf);  // the sheet opens on it

    // Another program rewrites the note file in place after the sheet opened it.
    QFile file(notePath(h, noteID));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{\\rtf1 three litres, oat}");
    file.close();
    // The save still reports success: the typed text is kept, only not in the note file.
    EXPECT_TRUE(m.thingNotes().saveNote(id, QByteArray("{\\rtf1 two litres, skimmed}"), "two litres, skimmed"));

    EXPECT_EQ(read(notePath(h, noteID)), "{\\rtf1 three litres, oat}");
    EXPECT_EQ(m.planner().thing(id)->noteID, noteID);
    // The thing's text follows the kept file, not what was typed.
    EXPECT_EQ(m.planner().thing(id)->note, "three litres, oat");
    const QStringList files = QDir(h.notesFolder()).entryList({"*.rtf"});
    ASSERT_EQ(files.size(), 2);
    // The copy is whichever of the two .rtf names is not the note's own.
    const QString copy = files[files[0] == noteID + ".rtf" ? 1 : 0];
    EXPECT_EQ(read(h.notesFolder() + "/" + copy), "{\\rtf1 two litres, skimmed}");
    ASSERT_TRUE(m.toast());
    EXPECT_TRUE(m.toast()->contains(copy)) << m.toast()->toStdString();
    EXPECT_TRUE(h.text("2026-W10.md").contains("> three litres, oat"));
}

TEST(AppModelThingNotes, UndoAndRedoKeepTheNoteAsSaved)
{
    ModelHarness h;
    AppModel& m = h.start();
    const QUuid id = *m.add("buy milk", today);
    // The rename is an undo step; the note save after it is not.
    m.rename(id, "buy oat milk");
    m.thingNotes().saveNote(id, QByteArray("{\\rtf1 two litres}"), "two litres");
    const QString noteID = *m.planner().thing(id)->noteID;

    // Undo takes back only the rename, and the note stays as saved.
    m.undo();
    EXPECT_EQ(m.planner().thing(id)->title, "buy milk");
    EXPECT_EQ(m.planner().thing(id)->noteID, noteID);
    EXPECT_EQ(m.planner().thing(id)->note, "two litres");
    EXPECT_TRUE(h.text("2026-W10.md").contains("{note:" + noteID + "}"));

    // Emptied while the rename waits on the redo stack: redo brings no dead note id.
    m.thingNotes().saveNote(id, std::nullopt, "");
    // Redo brings back the title but not the emptied note's id.
    m.redo();
    EXPECT_EQ(m.planner().thing(id)->title, "buy oat milk");
    EXPECT_EQ(m.planner().thing(id)->noteID, std::nullopt);
    EXPECT_EQ(m.planner().thing(id)->note, "");
    // Two undos remove the rename and then the add itself.
    m.undo();
    m.undo();
    EXPECT_FALSE(m.planner().thing(id)) << "the add is undone as ever";
    m.redo();
    // Redoing the add brings the thing back with no noteID.
    EXPECT_EQ(m.planner().thing(id)->noteID, std::nullopt);
}
