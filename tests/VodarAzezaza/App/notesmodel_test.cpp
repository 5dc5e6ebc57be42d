/*
 * Runs NotesModel against a real notes folder inside a temporary directory and checks how it
 * loads, orders, selects, searches, deletes, undoes, saves, renames and creates notes, and which
 * change signals it emits. The fixture writes RTF note files with chosen modification times so
 * list order is fixed. It builds models whose clock returns a constant time, and it counts editor
 * flushes and toasts through callbacks handed to the model. Tests decode files back to compare
 * what reached disk. Some replace the folder with a file or a directory to make writes or reads
 * fail. Table-driven tests rebuild the folder for each case so every case starts from the same
 * notes.
 */
#include "notesmodel.h"

#include "NotesEditor/support/owntrash.h"
#include "richtext.h"
#include "textdocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <cstdio>

#include <unistd.h>

namespace {

// Base modification time for fixture notes. putNotes spaces notes one minute apart from here, and
// notes meant to look changed later use addDays so they land newer than all of them.
const QDateTime longAgo(QDate(2020, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
// The fixed clock given to each model that makeModel builds; tests compare a note's modified()
// with it to tell whether an operation stamped the note.
const QDateTime editTime(QDate(2024, 5, 6), QTime(7, 8, 9), QTimeZone::utc());

// A notes folder of notes "n0" … "n<count-1>" titled "Note 0" …, changed in that
// order, so the list shows them newest first, and a model over it.
class NotesModelTest : public ::testing::Test {
protected:
    // Switches trashing to the helper from owntrash.h before any model exists, then creates the
    // Notes subfolder under the temporary root. The folder is kept as a path string so tests can
    // later delete it or put a file in its place.
    void SetUp() override
    {
        useOwnTrash();
        folder = root.filePath(QStringLiteral("Notes"));
        QDir().mkpath(folder);
    }

    // Writes one note as <id>.rtf, truncating any earlier file of that id, then sets its
    // modification time. A failed ASSERT here returns from this helper only, so the calling test
    // goes on after recording the failure.
    void putNote(const QString& id, const QString& text, const QDateTime& modified) const
    {
        QFile f(folder + u'/' + id + QStringLiteral(".rtf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(RichText::encode(*RichText::plain(text), {}, {}, std::nullopt));
        // The flush comes before setFileTime so that no buffered bytes are written after the time
        // is set, which would move the time again.
        ASSERT_TRUE(f.flush());
        // The modification time decides list order: putNotes(3) gives n0 at longAgo, n1 one minute
        // later and n2 two minutes later, shown as n2, n1, n0.
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    // Note i gets id n<i>, text "Note <i>" and time longAgo plus 60*i seconds, so higher numbers
    // are newer and are listed first.
    void putNotes(int count) const
    {
        for (int i = 0; i < count; ++i)
            putNote(QStringLiteral("n%1").arg(i), QStringLiteral("Note %1").arg(i), longAgo.addSecs(60 * i));
    }
    // Builds a model over folder with editTime as its clock, counts each editor flush in flushes
    // and collects each toast text. The model is not loaded; tests call reload or create
    // themselves. The callbacks capture this, so a model must not outlive the fixture.
    std::unique_ptr<NotesModel> makeModel()
    {
        auto model = std::make_unique<NotesModel>(folder, [] { return editTime; });
        model->setFlushEditor([this] { ++flushes; });
        model->setToast([this](const QString& text) { toasts.append(text); });
        return model;
    }
    // Reads a note's file back as plain text, or returns a marker string when the file can't be
    // opened or decoded, so a failed comparison prints a readable value instead of touching an
    // empty optional.
    QString textOnDisk(const QString& id) const
    {
        QFile f(folder + u'/' + id + QStringLiteral(".rtf"));
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing>");
        const auto decoded = RichText::decode(f.readAll());
        return decoded ? pemby::documentText(*decoded->text) : QStringLiteral("<not a note file>");
    }
    // Puts a file where the folder was, so that nothing can be written into it.
    void blockFolder() const
    {
        // Removing the folder and then opening a file of the same name for writing leaves an empty
        // regular file at that path. Later saves fail because the path is not a directory; tests
        // free it again with QFile::remove.
        ASSERT_TRUE(QDir(folder).removeRecursively());
        QFile f(folder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // Reduces a note list to its ids in list order, which is the form most order checks compare
    // against.
    static QStringList ids(const QList<std::shared_ptr<Note>>& notes)
    {
        QStringList out;
        for (const auto& note : notes)
            out.append(note->id());
        return out;
    }

    // Removed together with everything written under it when the fixture is destroyed.
    QTemporaryDir root;
    QString folder;
    // Incremented by the flush callback from makeModel; tests reset it to zero before the step
    // they measure.
    int flushes = 0;
    // Toast texts, in the order the model raised them.
    QStringList toasts;
};

// Wraps a literal in the optional form that select, setRenaming and selectedID use, so
// expectations compare optionals directly; std::nullopt is written out where no id is meant.
std::optional<QString> id(const char* text)
{
    return QString::fromLatin1(text);
}

} // namespace

// Reload re-reads only when the folder holds something new. The first load sets both revisions to
// 1 and flushes once. A second reload with nothing changed emits nothing and does not flush. A
// note added from outside moves each revision to 2 and flushes again.
TEST_F(NotesModelTest, ReloadsOnlyWhenTheFolderChanged)
{
    putNotes(3);
    auto model = makeModel();
    // The spies are attached before the first load, so each count includes that load's signal.
    QSignalSpy revisions(model.get(), &NotesModel::revisionChanged);
    QSignalSpy diskRevisions(model.get(), &NotesModel::diskRevisionChanged);
    QSignalSpy notes(model.get(), &NotesModel::notesChanged);

    model->reload();
    EXPECT_EQ(ids(model->notes()), (QStringList{"n2", "n1", "n0"}));
    EXPECT_EQ(model->revision(), 1);
    EXPECT_EQ(model->diskRevision(), 1);
    // One flush, for the one load that read the folder.
    EXPECT_EQ(flushes, 1);

    // The first load wrote board.json; that is the model's own doing.
    model->reload();
    // Counts stay at one, so the board file written by the first load is not taken for an outside
    // change.
    EXPECT_EQ(revisions.count(), 1);
    EXPECT_EQ(diskRevisions.count(), 1);
    EXPECT_EQ(notes.count(), 1);
    EXPECT_EQ(flushes, 1);

    // One day after longAgo is newer than any fixture note, so n3 goes to the top.
    putNote(QStringLiteral("n3"), QStringLiteral("from the other app"), longAgo.addDays(1));
    model->reload();
    EXPECT_EQ(ids(model->notes()), (QStringList{"n3", "n2", "n1", "n0"}));
    EXPECT_EQ(model->revision(), 2);
    EXPECT_EQ(model->diskRevision(), 2);
    EXPECT_EQ(flushes, 2);
}

// Removing the file of the note that is both selected and being renamed, then reloading, clears
// both, and selected() gives null rather than a stale note.
TEST_F(NotesModelTest, AReloadDropsASelectionOrRenameWhoseNoteIsGone)
{
    putNotes(2);
    auto model = makeModel();
    model->reload();
    model->select(id("n1"));
    model->setRenaming(id("n1"));
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/n1.rtf")));
    model->reload();
    EXPECT_EQ(model->selectedID(), std::nullopt);
    EXPECT_EQ(model->renaming(), std::nullopt);
    EXPECT_EQ(model->selected(), nullptr);
}

// select flushes the editor and signals only when the selected id really changes. Selecting n0 a
// second time does neither and leaves the rename on n1 alone. Clearing the selection flushes and
// also ends the rename; clearing it again does nothing.
TEST_F(NotesModelTest, SelectFlushesOnlyOnAChange)
{
    putNotes(2);
    auto model = makeModel();
    model->reload();
    QSignalSpy selections(model.get(), &NotesModel::selectedIDChanged);
    model->select(id("n0"));
    model->setRenaming(id("n1"));
    model->select(id("n0"));
    // One flush from reload and one from the first select of n0; the repeat select adds none.
    EXPECT_EQ(flushes, 2);
    EXPECT_EQ(selections.count(), 1);
    EXPECT_EQ(model->renaming(), id("n1"));
    model->select(std::nullopt);
    EXPECT_EQ(flushes, 3);
    EXPECT_EQ(model->renaming(), std::nullopt);
    model->select(std::nullopt);
    EXPECT_EQ(flushes, 3);
}

// setQuery and setRenaming signal only on a real change: the second "x" is ignored, and "a", "a",
// then none gives two renaming signals. requestSearch is a counter, so each call here raises it by
// one and signals, with no query change involved.
TEST_F(NotesModelTest, PropertiesSignalOnlyWhenTheirValueChanges)
{
    auto model = makeModel();
    QSignalSpy queries(model.get(), &NotesModel::queryChanged);
    QSignalSpy renamings(model.get(), &NotesModel::renamingChanged);
    model->setQuery(QStringLiteral("x"));
    model->setQuery(QStringLiteral("x"));
    model->setRenaming(id("a"));
    model->setRenaming(id("a"));
    model->setRenaming(std::nullopt);
    EXPECT_EQ(queries.count(), 1);
    EXPECT_EQ(renamings.count(), 2);

    QSignalSpy searches(model.get(), &NotesModel::searchRequestChanged);
    model->requestSearch();
    model->requestSearch();
    EXPECT_EQ(model->searchRequest(), 2);
    EXPECT_EQ(searches.count(), 2);
}

TEST_F(NotesModelTest, SearchFoldsAndTrimsTheQuery)
{
    putNote(QStringLiteral("a"), QStringLiteral("Lunch at the CAF\u00C9"), longAgo);
    putNote(QStringLiteral("b"), QStringLiteral("Groceries"), longAgo.addSecs(60));
    auto model = makeModel();
    model->reload();
    model->setQuery(QStringLiteral("  \n "));
    EXPECT_EQ(ids(model->visible()), (QStringList{"b", "a"}));
    model->setQuery(QStringLiteral(" cafe "));
    EXPECT_EQ(ids(model->visible()), QStringList{"a"});
    model->setQuery(QStringLiteral("nothing like it"));
    EXPECT_TRUE(model->visible().isEmpty());
}

// moveSelection steps through the visible list and stops at either end. With no selection a step
// of +1 picks the top note; -1 at the top stays there, and +5 from the top stops at the last note,
// n0.
TEST_F(NotesModelTest, MoveSelectionWithinTheVisibleNotes)
{
    putNotes(3);  // shown n2, n1, n0
    auto model = makeModel();
    model->moveSelection(1);
    EXPECT_EQ(model->selectedID(), std::nullopt);  // nothing visible yet

    model->reload();
    model->moveSelection(1);
    EXPECT_EQ(model->selectedID(), id("n2"));
    model->moveSelection(-1);
    EXPECT_EQ(model->selectedID(), id("n2"));
    model->moveSelection(5);
    EXPECT_EQ(model->selectedID(), id("n0"));
    model->moveSelection(-1);
    EXPECT_EQ(model->selectedID(), id("n1"));

    // A selection the search hides counts as none.
    model->setQuery(QStringLiteral("Note 0"));
    // Only n0 is shown, so stepping from no selection lands on it whatever the direction.
    model->moveSelection(-1);
    EXPECT_EQ(model->selectedID(), id("n0"));
}

// Each case rebuilds the folder, sets a query and a selection, deletes one note, and checks the
// new selection, the flush count, that the note and its file are gone, one revision step and the
// undo toast.
TEST_F(NotesModelTest, DeletingMovesTheSelectionToTheNoteNowInItsPlace)
{
    // Cases: deleting the selected middle note selects the one now in its place (n0). Deleting the
    // selected last row selects the row above. Deleting the only note leaves no selection.
    // Deleting an unselected note keeps the selection and does not flush. With "Note 2" showing
    // only n2, deleting hidden n1 leaves no selection. flushes is counted from zero after setup.
    const struct {
        const char* name;
        int notes;
        QString query;
        std::optional<QString> selected;
        QString deleted;
        std::optional<QString> after;
        int flushes;
    } cases[] = {
        {"the selected note in the middle", 3, "", id("n1"), "n1", id("n0"), 1},
        {"the selected last visible note", 3, "", id("n0"), "n0", id("n1"), 1},
        {"the only note", 1, "", id("n0"), "n0", std::nullopt, 1},
        {"a note that is not selected", 3, "", id("n2"), "n1", id("n2"), 0},
        {"the selected note, hidden by the search", 3, "Note 2", id("n1"), "n1", std::nullopt, 1},
        {"the last note the search shows", 3, "Note", id("n0"), "n0", id("n1"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the folder between cases; the model from the earlier case was destroyed at the
        // end of its iteration.
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            QFile::remove(folder + u'/' + name);
        putNotes(c.notes);
        auto model = makeModel();
        model->reload();
        model->setQuery(c.query);
        model->select(c.selected);
        // Reset after setup so only the delete's own flushes and toasts are counted.
        flushes = 0;
        toasts.clear();
        const int revision = model->revision();

        model->deleteNote(c.deleted);
        EXPECT_EQ(model->selectedID(), c.after);
        EXPECT_EQ(flushes, c.flushes);
        EXPECT_FALSE(ids(model->notes()).contains(c.deleted));
        EXPECT_FALSE(QFileInfo::exists(folder + u'/' + c.deleted + QStringLiteral(".rtf")));
        EXPECT_EQ(model->revision(), revision + 1);
        // The toast names the undo shortcut in the platform's native text, so the expectation
        // builds it the same way instead of writing a fixed key name.
        const QString undo = QKeySequence(Qt::CTRL | Qt::Key_Z).toString(QKeySequence::NativeText);
        EXPECT_EQ(toasts, QStringList{QStringLiteral("In the Trash. %1 if that was a mistake.").arg(undo)});
    }
}

// Undo after a delete puts the note back in its place in the list, selects it, writes its file
// back with the original text and raises the disk revision by one. A second undo has nothing to
// restore and leaves the revision alone, and the restored file is not taken as an outside change.
TEST_F(NotesModelTest, UndoBringsTheNoteBack)
{
    putNotes(3);
    auto model = makeModel();
    model->reload();
    model->select(id("n1"));
    model->deleteNote(QStringLiteral("n1"));
    const int diskRevision = model->diskRevision();

    model->undo();
    EXPECT_EQ(ids(model->notes()), (QStringList{"n2", "n1", "n0"}));
    EXPECT_EQ(model->selectedID(), id("n1"));
    EXPECT_EQ(model->diskRevision(), diskRevision + 1);
    EXPECT_EQ(textOnDisk(QStringLiteral("n1")), QStringLiteral("Note 1"));
    EXPECT_EQ(model->saveError(), std::nullopt);

    // Nothing more to bring back.
    const int revision = model->revision();
    model->undo();
    EXPECT_EQ(model->revision(), revision);

    // The model's own writes cause no reload.
    flushes = 0;
    // No flush means this reload found nothing new, so the restored file counts as the model's own
    // write.
    model->reload();
    EXPECT_EQ(flushes, 0);
}

// With the store's trash hook replaced by one that returns nullopt, the delete fails: the note
// stays listed, selected and on disk, saveError is set, no toast is shown, and no undo group is
// recorded.
TEST_F(NotesModelTest, ADeleteWhoseFileCannotMoveToTheTrashKeepsTheNote)
{
    putNotes(3);
    auto model = makeModel();
    model->reload();
    model->store().setTrashFile([](const QString&) { return std::nullopt; });
    model->select(id("n1"));

    model->deleteNote(QStringLiteral("n1"));
    EXPECT_EQ(ids(model->notes()), (QStringList{"n2", "n1", "n0"}));
    EXPECT_EQ(model->selectedID(), id("n1"));
    EXPECT_EQ(textOnDisk(QStringLiteral("n1")), QStringLiteral("Note 1"));
    EXPECT_EQ(model->saveError(), QStringLiteral("Couldn't move the note to the Trash."));
    EXPECT_TRUE(toasts.isEmpty());

    // Nothing was deleted, so there is nothing to undo.
    const int revision = model->revision();
    model->undo();
    EXPECT_EQ(model->revision(), revision);
}

// Deleting 51 notes one by one and then undoing 51 times brings back 50. The history keeps fifty
// groups, and the first delete, of n0, was dropped. The last restore is n1, which ends up
// selected.
TEST_F(NotesModelTest, TheFiftyFirstDeleteDropsTheOldestGroup)
{
    putNotes(51);
    auto model = makeModel();
    model->reload();
    for (int i = 0; i < 51; ++i)
        model->deleteNote(QStringLiteral("n%1").arg(i));
    EXPECT_TRUE(model->notes().isEmpty());

    // The last of these undos finds an empty history.
    for (int i = 0; i < 51; ++i)
        model->undo();
    EXPECT_EQ(model->notes().size(), 50);
    EXPECT_FALSE(ids(model->notes()).contains(QStringLiteral("n0")));
    EXPECT_EQ(model->selectedID(), id("n1"));
}

// The folder becomes a file after the delete, so writing n0 back fails. The error starts with a
// fixed prefix followed by some detail, and the group is discarded, so a second undo is a no-op.
TEST_F(NotesModelTest, AFailedUndoIsReportedAndDropped)
{
    putNotes(2);
    auto model = makeModel();
    model->reload();
    model->deleteNote(QStringLiteral("n0"));
    blockFolder();

    model->undo();
    ASSERT_TRUE(model->saveError());
    EXPECT_TRUE(model->saveError()->startsWith(QStringLiteral("Couldn't bring it back: "))) << model->saveError()->toStdString();
    EXPECT_GT(model->saveError()->size(), QStringLiteral("Couldn't bring it back: ").size());
    // The group is gone; there is nothing left to try.
    const int revision = model->revision();
    model->undo();
    EXPECT_EQ(model->revision(), revision);
}

// edited(note, true) stamps the note with the model clock, moves it to the top and saves it;
// edited(note, false) saves without touching the date. A blocked folder sets saveError, signalled
// once, and the note stays at the top. Once the folder is free again, the next save clears the
// error.
TEST_F(NotesModelTest, EditedSavesTheNoteAndReportsFailures)
{
    putNotes(3);
    auto model = makeModel();
    model->reload();
    // Taken before any edit; the list is n2, n1, n0 here.
    const auto note = model->notes().last();  // n0, the oldest
    QSignalSpy errors(model.get(), &NotesModel::saveErrorChanged);

    note->setAttributedText(RichText::plain(QStringLiteral("Rewritten")));
    model->edited(note, true);
    EXPECT_EQ(note->modified(), editTime);
    // n0 was the oldest, so the new date moves it from last to first, leaving n0, n2, n1.
    EXPECT_EQ(model->notes().first(), note);
    EXPECT_EQ(textOnDisk(QStringLiteral("n0")), QStringLiteral("Rewritten"));
    EXPECT_EQ(errors.count(), 0);

    // Only the fold state changed: saved, but the note keeps its date.
    const auto other = model->notes().last();  // n1
    const QDateTime before = other->modified();
    other->setCollapsibleSections({0});
    model->edited(other, false);
    EXPECT_EQ(other->modified(), before);

    blockFolder();
    model->edited(note, true);
    ASSERT_TRUE(model->saveError());
    EXPECT_TRUE(model->saveError()->startsWith(QStringLiteral("Couldn't save to Pemby Notes' folder: ")));
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(model->notes().first(), note);

    // This leaves no folder at all, yet the next save succeeds and the file is readable, so saving
    // creates the folder again.
    ASSERT_TRUE(QFile::remove(folder));
    model->edited(note, true);
    EXPECT_EQ(model->saveError(), std::nullopt);
    EXPECT_EQ(textOnDisk(QStringLiteral("n0")), QStringLiteral("Rewritten"));
}

// Pemby Notes saved the note while it was open here: both versions are kept, and
// the typing goes on in the copy that holds ours.
TEST_F(NotesModelTest, ANoteChangedElsewhereKeepsBothVersions)
{
    putNotes(2);
    auto model = makeModel();
    model->reload();
    model->select(id("n1"));
    const auto note = model->selected();
    // Written after the load with a later time, so n1's file no longer matches what the model read
    // for it.
    putNote(QStringLiteral("n1"), QStringLiteral("Note 1, changed in Pemby Notes"), longAgo.addDays(1));
    const int diskRevision = model->diskRevision();

    note->setAttributedText(RichText::plain(QStringLiteral("Note 1, typed here")));
    // The save finds the outside change and does not overwrite it. n1 keeps the other app's text,
    // and the in-memory note takes that text too. The typed text goes into a new note that becomes
    // the selection, so there are now three notes.
    model->edited(note, true);
    // The message quotes the title of the text typed here between curly quotes.
    const QString said = QStringLiteral("Couldn't save to Pemby Notes' folder: \u201CNote 1, typed here\u201D was "
                                        "changed elsewhere; your version is a new note beside it.");
    EXPECT_EQ(model->saveError(), said);
    EXPECT_EQ(textOnDisk(QStringLiteral("n1")), QStringLiteral("Note 1, changed in Pemby Notes"));
    EXPECT_EQ(note->text(), QStringLiteral("Note 1, changed in Pemby Notes"));
    ASSERT_TRUE(model->selected());
    EXPECT_NE(model->selectedID(), id("n1"));
    EXPECT_EQ(model->selected()->text(), QStringLiteral("Note 1, typed here"));
    EXPECT_EQ(textOnDisk(*model->selectedID()), QStringLiteral("Note 1, typed here"));
    EXPECT_EQ(model->notes().size(), 3);
    // The new copy's file was written, so the disk revision moved on.
    EXPECT_GT(model->diskRevision(), diskRevision);

    // Typing on saves the copy, and the line still says why it is there.
    const auto copy = model->selected();
    copy->setAttributedText(RichText::plain(QStringLiteral("Note 1, typed here and on")));
    model->edited(copy, true);
    EXPECT_EQ(model->saveError(), said);
    EXPECT_EQ(textOnDisk(copy->id()), QStringLiteral("Note 1, typed here and on"));
    // Our own writes are no change from outside.
    const int revision = model->revision();
    model->reload();
    // The revision is unchanged, so neither the copy nor its saves were seen as outside changes.
    EXPECT_EQ(model->revision(), revision);

    // A clean save of an unrelated note clears the message, which saves of the copy kept.
    const auto other = model->notes().last();  // n0
    other->setAttributedText(RichText::plain(QStringLiteral("Note 0, edited")));
    model->edited(other, true);
    EXPECT_EQ(model->saveError(), std::nullopt);
}

// The file went unreadable while the note was open here (something else took its
// place): what was typed goes to a new note beside it, and the line says so.
TEST_F(NotesModelTest, ANoteWhoseFileCannotBeReadAtSaveTimeGoesBesideIt)
{
    putNotes(2);
    auto model = makeModel();
    model->reload();
    model->select(QStringLiteral("n1"));
    const auto note = model->selected();
    ASSERT_TRUE(note);
    const QString path = folder + QStringLiteral("/n1.rtf");
    ASSERT_TRUE(QFile::remove(path));
    // A directory now stands at n1.rtf, so the file can't be read when the note is saved.
    ASSERT_TRUE(QDir().mkdir(path));

    note->setAttributedText(RichText::plain(QStringLiteral("Note 1, typed here")));
    // Only the start and end of the message are compared, since the part in parentheses is not
    // fixed by this test.
    model->edited(note, true);
    ASSERT_TRUE(model->saveError());
    const QString said = *model->saveError();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Couldn't save to Pemby Notes' folder: \u201CNote 1, typed here\u201D "
                                               "can't be read (")))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral("); your version is a new note beside it."))) << said.toStdString();
    EXPECT_TRUE(QFileInfo(path).isDir()) << "what stands in its place is left alone";
    ASSERT_TRUE(model->selected());
    EXPECT_NE(model->selectedID(), QStringLiteral("n1"));
    EXPECT_EQ(model->selected()->text(), QStringLiteral("Note 1, typed here"));
    EXPECT_EQ(textOnDisk(*model->selectedID()), QStringLiteral("Note 1, typed here"));
    // n1 leaves the list and its copy joins n0, so the count stays at two.
    EXPECT_EQ(model->notes().size(), 2) << "the unreadable note leaves the list, the copy joins it";

    // Typing on goes to the copy, and the line still says why it is there.
    const auto copy = model->selected();
    copy->setAttributedText(RichText::plain(QStringLiteral("Note 1, typed here and on")));
    model->edited(copy, true);
    EXPECT_EQ(model->saveError(), said);
    EXPECT_EQ(textOnDisk(copy->id()), QStringLiteral("Note 1, typed here and on"));
}

// A rename whose text trims to the current title, or to nothing, only ends the rename: no flush,
// no disk write, and the note's version stays 0. A real new title is trimmed, replaces the first
// line, stamps the date, saves and flushes once. Renaming an unknown id does nothing.
TEST_F(NotesModelTest, RenameRewritesTheFirstLine)
{
    putNote(QStringLiteral("a"), QStringLiteral("Old title\nbody"), longAgo);
    auto model = makeModel();
    model->reload();
    const auto note = model->notes().first();

    // Each of these either equals "Old title" after trimming or is blank, so none counts as a
    // rename.
    for (const QString& same : {QStringLiteral("Old title"), QStringLiteral("  Old title \n"), QStringLiteral("   "), QString()}) {
        model->setRenaming(id("a"));
        flushes = 0;
        const int diskRevision = model->diskRevision();
        model->rename(QStringLiteral("a"), same);
        EXPECT_EQ(model->renaming(), std::nullopt);
        EXPECT_EQ(flushes, 0);
        EXPECT_EQ(model->diskRevision(), diskRevision);
        EXPECT_EQ(note->version(), 0);
    }

    const int diskRevision = model->diskRevision();
    model->rename(QStringLiteral("a"), QStringLiteral(" New title "));
    // flushes was reset to zero in the loop, so this is the rename's single flush.
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(note->text(), QStringLiteral("New title\nbody"));
    EXPECT_EQ(note->modified(), editTime);
    EXPECT_EQ(textOnDisk(QStringLiteral("a")), QStringLiteral("New title\nbody"));
    EXPECT_EQ(model->diskRevision(), diskRevision + 1);

    model->rename(QStringLiteral("missing"), QStringLiteral("Anything"));
    EXPECT_EQ(flushes, 1);
}

// create makes an empty note at the top, selects it, clears the search so the note is visible, and
// raises editRequest once. The model was never reloaded, yet three notes are listed, so create
// loaded the folder first. The new note has no file yet and survives the following reload.
TEST_F(NotesModelTest, CreateSelectsANewNoteThatTheNextReloadKeeps)
{
    putNotes(2);
    auto model = makeModel();
    model->setQuery(QStringLiteral("Note 1"));
    QSignalSpy edits(model.get(), &NotesModel::editRequestChanged);

    model->create();
    ASSERT_EQ(model->notes().size(), 3);
    // The new note is listed first.
    const auto created = model->notes().first();
    EXPECT_TRUE(created->isEmpty());
    EXPECT_EQ(model->selectedID(), created->id());
    EXPECT_EQ(model->selected(), created);
    EXPECT_EQ(model->query(), QString());
    EXPECT_EQ(model->editRequest(), 1);
    EXPECT_EQ(edits.count(), 1);
    EXPECT_EQ(model->revision(), 2);  // the reload, then the new note

    // Creating wrote the board, but that is no change from outside: the new note,
    // which has no file yet, stays.
    model->reload();
    EXPECT_EQ(model->notes().first(), created);
    EXPECT_EQ(model->selectedID(), created->id());
    EXPECT_EQ(model->revision(), 2);
}

namespace {

// The model's change signals in the order they are declared, with what each tells of.
const std::pair<const char*, void (NotesModel::*)()> changeSignals[] = {
    {"notes", &NotesModel::notesChanged},
    {"revision", &NotesModel::revisionChanged},
    {"disk revision", &NotesModel::diskRevisionChanged},
    {"selected", &NotesModel::selectedIDChanged},
    {"renaming", &NotesModel::renamingChanged},
    {"query", &NotesModel::queryChanged},
    {"search request", &NotesModel::searchRequestChanged},
    {"edit request", &NotesModel::editRequestChanged},
    {"save error", &NotesModel::saveErrorChanged},
};

// What the views can see of the model, one entry for each change signal above.
QStringList observed(const NotesModel& model)
{
    // Shows an absent optional as "none" so every entry is plain text that compares directly.
    const auto optional = [](const std::optional<QString>& value) { return value.value_or(QStringLiteral("none")); };
    // Lists id and title per note, so a change of order or of a title shows as a change in the
    // notes entry.
    QStringList notes;
    for (const auto& note : model.notes())
        notes.append(note->id() + u' ' + note->title());
    // The entries follow changeSignals one for one and in the same order; the test relies on this
    // to map a differing entry's index to a signal name.
    return {QStringLiteral("notes: ") + notes.join(QStringLiteral(", ")),
            QStringLiteral("revision: %1").arg(model.revision()),
            QStringLiteral("disk revision: %1").arg(model.diskRevision()),
            QStringLiteral("selected: ") + optional(model.selectedID()),
            QStringLiteral("renaming: ") + optional(model.renaming()),
            QStringLiteral("query: ") + model.query(),
            QStringLiteral("search request: %1").arg(model.searchRequest()),
            QStringLiteral("edit request: %1").arg(model.editRequest()),
            QStringLiteral("save error: ") + optional(model.saveError())};
}

} // namespace

// A view that hears one change signal reads the rest of the model right then: an
// operation reaches its whole new state first (a new note is listed with the selection
// already on it), and then each property that ended up different says so once, in the
// order the signals are declared, and no other does.
TEST_F(NotesModelTest, AnOperationSignalsOnlyOnceItsWholeStateIsNew)
{
    // Replaces the flush callback, so flushes no longer counts for that model. Each flush writes
    // the text into the selected note and reports it edited, which moves it to the top. The
    // equality check makes repeat flushes do nothing once the text is in.
    const auto typeInto = [](NotesModel& model, const char* text) {
        // The editor's flush: it stores what was typed into the shown note, which puts
        // the note at the top of the list.
        model.setFlushEditor([&model, text = QString::fromLatin1(text)] {
            const auto note = model.selected();
            if (!note || note->text() == text)
                return;
            note->setAttributedText(RichText::plain(text));
            model.edited(note, true);
        });
    };
    // before sets the scene after the first load and before listening starts; only operation is
    // observed.
    const struct {
        const char* name;
        std::function<void(NotesModel&)> before;
        std::function<void(NotesModel&)> operation;
    } cases[] = {
        {"a new note while a search and a rename are on",
         [](NotesModel& m) {
             m.select(id("n1"));
             m.setRenaming(id("n1"));
             m.setQuery(QStringLiteral("Note 1"));
         },
         [](NotesModel& m) { m.create(); }},
        {"a new note when the folder changed meanwhile",
         [this](NotesModel& m) {
             m.select(id("n0"));
             ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/n0.rtf")));
         },
         [](NotesModel& m) { m.create(); }},
        {"deleting the selected note", [](NotesModel& m) { m.select(id("n1")); },
         [](NotesModel& m) { m.deleteNote(QStringLiteral("n1")); }},
        {"deleting the note being renamed", [](NotesModel& m) { m.setRenaming(id("n2")); },
         [](NotesModel& m) { m.deleteNote(QStringLiteral("n2")); }},
        {"a delete whose file cannot move to the trash",
         [](NotesModel& m) {
             m.store().setTrashFile([](const QString&) { return std::nullopt; });
             m.select(id("n1"));
         },
         [](NotesModel& m) { m.deleteNote(QStringLiteral("n1")); }},
        {"undoing a delete",
         [](NotesModel& m) {
             m.select(id("n1"));
             m.deleteNote(QStringLiteral("n1"));
             m.select(id("n2"));
         },
         [](NotesModel& m) { m.undo(); }},
        {"selecting while the editor holds typing",
         [&](NotesModel& m) {
             m.select(id("n0"));
             typeInto(m, "Typed into note 0");
         },
         [](NotesModel& m) { m.select(id("n2")); }},
        {"moving the selection while the editor holds typing",
         [&](NotesModel& m) {
             m.select(id("n1"));
             typeInto(m, "Typed into note 1");
         },
         [](NotesModel& m) { m.moveSelection(1); }},
        {"a re-read that loses the selected and the renamed note",
         [this](NotesModel& m) {
             m.select(id("n1"));
             m.setRenaming(id("n1"));
             ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/n1.rtf")));
         },
         [](NotesModel& m) { m.reload(); }},
        {"a re-read while the editor holds typing",
         [&](NotesModel& m) {
             m.select(id("n0"));
             typeInto(m, "Typed into note 0");
             putNote(QStringLiteral("n3"), QStringLiteral("Note 3"), longAgo.addSecs(180));
         },
         [](NotesModel& m) { m.reload(); }},
        {"the end of a read in steps that loses the selected note",
         [this](NotesModel& m) {
             m.select(id("n0"));
             ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/n0.rtf")));
             putNote(QStringLiteral("n3"), QStringLiteral("Note 3"), longAgo.addSecs(180));
             // The first budget value caps notes per step: 3 gave three rows in the later test, so
             // 1 keeps this read unfinished when finishLoading runs.
             m.setStepBudget({1, {}});
             m.reloadInSteps();
             ASSERT_TRUE(m.isLoading());
         },
         [](NotesModel& m) { m.finishLoading(); }},
        {"a rename that moves the note to the top",
         [](NotesModel& m) {
             m.select(id("n2"));
             m.setRenaming(id("n0"));
         },
         [](NotesModel& m) { m.rename(QStringLiteral("n0"), QStringLiteral("Renamed")); }},
        {"a save beside a note changed elsewhere",
         [this](NotesModel& m) {
             m.select(id("n1"));
             putNote(QStringLiteral("n1"), QStringLiteral("Note 1, changed elsewhere"), longAgo.addDays(1));
         },
         [](NotesModel& m) {
             const auto note = m.selected();
             note->setAttributedText(RichText::plain(QStringLiteral("Note 1, typed here")));
             m.edited(note, true);
         }},
    };
    // Each case starts from the same three loaded notes. A snapshot is taken after before, each
    // signal gets a listener that records its index and a fresh snapshot, and then the operation
    // runs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder));
        putNotes(3);
        auto model = makeModel();
        model->reload();
        c.before(*model);
        const QStringList start = observed(*model);

        QList<std::pair<qsizetype, QStringList>> heard;  // which signal, and what it saw
        for (qsizetype i = 0; i < qsizetype(std::size(changeSignals)); ++i)
            QObject::connect(model.get(), changeSignals[i].second, [&, i] { heard.append({i, observed(*model)}); });
        c.operation(*model);
        const QStringList end = observed(*model);

        // Names of the entries that differ between start and end, in declaration order. The
        // signals heard must match this list exactly, so an extra, missing, repeated or
        // out-of-order signal fails. Each snapshot taken in a handler must already equal the final
        // state.
        QStringList changed;
        for (qsizetype i = 0; i < start.size(); ++i) {
            if (start[i] != end[i])
                changed.append(QString::fromLatin1(changeSignals[i].first));
        }
        // Guards against a case that passes only because nothing happened.
        ASSERT_FALSE(changed.isEmpty()) << "the case changes nothing";
        QStringList told;
        for (const auto& [signal, seen] : std::as_const(heard)) {
            told.append(QString::fromLatin1(changeSignals[signal].first));
            EXPECT_EQ(seen, end) << "when " << changeSignals[signal].first << " changed";
        }
        EXPECT_EQ(told, changed);
    }
}

// The sibling folder lookup returns the environment variable when it is set and otherwise the
// store's default directory, which ends in /Notes. The variable is unset before the second check
// so it sees the default.
TEST(NotesModel, TheSiblingAppsFolder)
{
    qputenv("PEMBY_NOTES_APP_DIR", "/somewhere/Notes");
    EXPECT_EQ(NotesModel::pembyNotesFolder(), QStringLiteral("/somewhere/Notes"));
    qunsetenv("PEMBY_NOTES_APP_DIR");
    EXPECT_EQ(NotesModel::pembyNotesFolder(), NoteStore::defaultDirectory());
    EXPECT_TRUE(NoteStore::defaultDirectory().endsWith(QStringLiteral("/Notes")));
}

// A read in steps of three shows the three newest notes first, then fills in over event-loop turns
// without the list ever shrinking or the selection moving. Files changed, removed or added
// meanwhile are reflected when the read ends, with changed notes placed by their new dates.
TEST_F(NotesModelTest, AReadInStepsShowsTheNewestFirstAndEndsWithWhatTheFolderHoldsThen)
{
    putNotes(10);
    auto model = makeModel();
    model->setStepBudget({3, {}});
    model->reloadInSteps();
    ASSERT_TRUE(model->isLoading());
    EXPECT_EQ(ids(model->notes()), (QStringList{"n9", "n8", "n7"}));
    model->select(id("n9"));

    // Changed outside while the read goes on: a note read already, one not reached
    // yet, one gone, one new.
    putNote(QStringLiteral("n8"), QStringLiteral("Note 8, changed"), longAgo.addDays(2));
    putNote(QStringLiteral("n2"), QStringLiteral("Note 2, changed"), longAgo.addDays(1));
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/n5.rtf")));
    putNote(QStringLiteral("n10"), QStringLiteral("Note 10"), longAgo.addDays(3));

    QList<qsizetype> rows;
    // Runs until the read has ended and ten notes are listed, with a cap of 100 turns so a stuck
    // read fails instead of hanging. Each turn records the row count and lets queued steps run.
    for (int turn = 0; turn < 100 && (model->isLoading() || model->notes().size() != 10); ++turn) {
        rows.append(model->notes().size());
        EXPECT_EQ(model->selectedID(), id("n9"));
        QCoreApplication::processEvents();
    }
    EXPECT_GE(rows.size(), 3) << "the rows came in turns";
    EXPECT_TRUE(std::is_sorted(rows.cbegin(), rows.cend())) << "and none went away meanwhile";
    EXPECT_FALSE(model->isLoading());
    // n10, n8 and n2 carry the newest dates (three, two and one day after longAgo), then the rest
    // by minute; n5 is gone.
    EXPECT_EQ(ids(model->notes()), (QStringList{"n10", "n8", "n2", "n9", "n7", "n6", "n4", "n3", "n1", "n0"}));
    for (const char* changed : {"n8", "n2"}) {
        const auto it = std::find_if(model->notes().cbegin(), model->notes().cend(),
                                     [&](const auto& n) { return n->id() == QLatin1String(changed); });
        EXPECT_TRUE((*it)->text().endsWith(QStringLiteral(", changed"))) << changed;
    }
    EXPECT_EQ(model->selectedID(), id("n9"));
}

// An edit during a stepped read ends the read, and the save then meets n1's new file and keeps
// both versions: seven notes, with the typed text in a new, selected note.
TEST_F(NotesModelTest, AnEditDuringAReadInStepsMeetsTheChangeElsewhereAndKeepsBoth)
{
    putNotes(6);
    auto model = makeModel();
    model->reload();
    model->select(id("n1"));
    const auto note = model->selected();

    // The sibling app saves the note; the next read has not reached it when the
    // editor stores what was typed into it.
    putNote(QStringLiteral("n1"), QStringLiteral("Note 1, changed in Pemby Notes"), longAgo.addSecs(60));
    // n4 now has the newest date, so with one note per step the read takes n4 first and has not
    // reached n1 when the edit arrives.
    putNote(QStringLiteral("n4"), QStringLiteral("Note 4, changed"), longAgo.addDays(1));
    model->setStepBudget({1, {}});
    model->reloadInSteps();
    ASSERT_TRUE(model->isLoading());
    note->setAttributedText(RichText::plain(QStringLiteral("Note 1, typed here")));
    model->edited(note, true);

    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(textOnDisk(QStringLiteral("n1")), QStringLiteral("Note 1, changed in Pemby Notes"));
    ASSERT_TRUE(model->selected());
    EXPECT_EQ(model->selected()->text(), QStringLiteral("Note 1, typed here"));
    EXPECT_EQ(textOnDisk(*model->selectedID()), QStringLiteral("Note 1, typed here"));
    EXPECT_EQ(model->notes().size(), 7);
    EXPECT_TRUE(model->saveError().value_or(QString()).contains(QStringLiteral("changed elsewhere")));
}

// A file of 60,000 item lines is listed and titled by its first line but marked cut short.
// Renaming it is refused with an error, there is no flush beyond the load's one, and the bytes on
// disk stay exactly as written.
TEST_F(NotesModelTest, ANoteTooLongToReadWholeIsListedButNeverRenamed)
{
    putNotes(1);
    // Hand-written RTF: a header, the title line, then 60,000 item lines, each ended by \par.
    QByteArray lines = "{\\rtf1\\ansi Packing list\\par ";
    for (int i = 0; i < 60'000; ++i)
        lines += "item\\par ";
    QFile f(folder + QStringLiteral("/long.rtf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(lines + "}");
    f.close();
    auto model = makeModel();
    model->reload();
    ASSERT_EQ(ids(model->notes()), (QStringList{"long", "n0"}));
    const auto note = model->notes().first();
    EXPECT_TRUE(note->isCutShort());
    EXPECT_EQ(note->title(), QStringLiteral("Packing list"));

    model->rename(QStringLiteral("long"), QStringLiteral("Unpacking list"));
    EXPECT_EQ(note->title(), QStringLiteral("Packing list"));
    EXPECT_EQ(model->saveError(), QStringLiteral("Couldn't save to Pemby Notes' folder: \u201CPacking list\u201D is too "
                                                 "long to edit here, so its file was left as it is."));
    EXPECT_EQ(flushes, 1);
    QFile again(folder + QStringLiteral("/long.rtf"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), lines + "}");
}

// A save here takes only its own file as seen: a note another app changed meanwhile
// is still read at the next look, not hidden until something else changes.
TEST_F(NotesModelTest, ASaveHereLeavesANoteChangedElsewhereToTheNextReload)
{
    putNotes(3);
    auto model = makeModel();
    model->reload();
    const auto mine = model->notes().last();  // n0

    // n1 changes from outside with text of a different length and a later date, and no reload
    // happens before n0 is saved.
    putNote(QStringLiteral("n1"), QStringLiteral("Changed by the other app, longer"), longAgo.addDays(2));
    mine->setAttributedText(RichText::plain(QStringLiteral("Typed here")));
    model->edited(mine, true);
    EXPECT_EQ(textOnDisk(QStringLiteral("n0")), QStringLiteral("Typed here"));

    // n1 moves ahead of n2 on its new date and its new text is read, so the save of n0 did not
    // mark the rest of the folder as seen.
    model->reload();
    ASSERT_EQ(ids(model->notes()), (QStringList{"n0", "n1", "n2"}));
    EXPECT_EQ(model->notes().first(), mine);
    EXPECT_EQ(pemby::documentText(model->notes()[1]->attributedText()),
              QStringLiteral("Changed by the other app, longer"));
}

// The look for outside changes lists only what the kernel says changed, and still
// sees every change: a write that keeps the size and the time, the other app's save
// renamed over the note, a new note, a deleted one, a change through another name of
// the file, one made while the folder was moved away, a link put in a note's place;
// and after each, the changes that follow.
TEST_F(NotesModelTest, EveryOutsideChangeIsSeenAtTheNextReload)
{
    const QString n1 = QStringLiteral("n1.rtf");
    const auto encoded = [](const char* text) { return RichText::encode(*RichText::plain(QString::fromUtf8(text)), {}, {}, std::nullopt); };
    // Like putNote, but for any path, so it can write the temporary file, the hard link elsewhere
    // or the file in the moved folder.
    const auto writeAt = [&](const QString& path, const char* text, const QDateTime& modified) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(encoded(text));
        ASSERT_TRUE(f.flush());
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    // n1's original time. Keeping it, with text of the same length as "Note 1", makes the first
    // case a write that size and time don't reveal.
    const QDateTime n1Time = longAgo.addSecs(60);
    // titles is the expected title list after the change. skipped holds the files the model
    // reports as skipped: a link in the note's place is listed there and its note is left out.
    const struct {
        const char* name;
        std::function<void(const QString& elsewhere)> change;
        QStringList titles;
        QStringList skipped;
    } cases[] = {
        {"same size, same time", [&](const QString&) { writeAt(folder + u'/' + n1, "Note X", n1Time); },
         {"Note 2", "Note X", "Note 0"}, {}},
        {"renamed over",
         [&](const QString&) {
             writeAt(folder + QStringLiteral("/.n1.tmp"), "Renamed in", n1Time);
             // ::rename puts a new file at n1.rtf in one step, without writing into the old file
             // at that path.
             ASSERT_EQ(::rename(QFile::encodeName(folder + QStringLiteral("/.n1.tmp")).constData(),
                                QFile::encodeName(folder + u'/' + n1).constData()),
                       0);
         },
         {"Note 2", "Renamed in", "Note 0"}, {}},
        {"a new note", [&](const QString&) { putNote(QStringLiteral("n3"), QStringLiteral("Note 3"), longAgo.addSecs(180)); },
         {"Note 3", "Note 2", "Note 1", "Note 0"}, {}},
        {"deleted", [&](const QString&) { ASSERT_TRUE(QFile::remove(folder + u'/' + n1)); }, {"Note 2", "Note 0"}, {}},
        {"through another name elsewhere", [&](const QString& elsewhere) { writeAt(elsewhere, "Through the link", n1Time); },
         {"Note 2", "Through the link", "Note 0"}, {}},
        {"while the folder was away",
         [&](const QString&) {
             // The write happens under the folder's other name, so it can only be seen by looking
             // at the files themselves once the folder is back.
             const QString away = folder + QStringLiteral(" away");
             ASSERT_TRUE(QDir().rename(folder, away));
             writeAt(away + u'/' + n1, "Changed while away", n1Time);
             ASSERT_TRUE(QDir().rename(away, folder));
         },
         {"Note 2", "Changed while away", "Note 0"}, {}},
        {"a link in its place",
         [&](const QString& elsewhere) {
             ASSERT_TRUE(QFile::remove(folder + u'/' + n1));
             ASSERT_TRUE(QFile::link(elsewhere, folder + u'/' + n1));
         },
         {"Note 2", "Note 0"}, {"n1.rtf"}},
    };
    // Each case runs once with the plain reload and once with the stepped read; with no step
    // budget set, the stepped read must have ended when the call returns.
    for (const bool inSteps : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (inSteps ? ", in steps" : ""));
            ASSERT_TRUE(QDir(folder).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(folder));
            putNotes(3);
            QTemporaryDir other;
            const QString elsewhere = other.filePath(n1);
            // A hard link to n1.rtf in another temporary directory, made before the model loads.
            // It gives the "through another name" case a second path to the same file and gives
            // the link case its target.
            ASSERT_EQ(::link(QFile::encodeName(folder + u'/' + n1).constData(), QFile::encodeName(elsewhere).constData()), 0);
            auto model = makeModel();
            model->reload();
            ASSERT_EQ(model->notes().size(), 3);
            c.change(elsewhere);
            if (inSteps)
                model->reloadInSteps();
            else
                model->reload();
            ASSERT_FALSE(model->isLoading());
            QStringList titles;
            for (const auto& note : model->notes())
                titles.append(note->title());
            EXPECT_EQ(titles, c.titles);
            EXPECT_EQ(model->skippedFiles(), c.skipped);

            // And the changes after it, each at the next reload.
            for (const char* text : {"Note 2, again", "Note 2, once more", "Note 2, at last"}) {
                writeAt(folder + QStringLiteral("/n2.rtf"), text, longAgo.addDays(1));
                if (inSteps)
                    model->reloadInSteps();
                else
                    model->reload();
                ASSERT_FALSE(model->isLoading());
                EXPECT_EQ(model->notes().first()->title(), QString::fromUtf8(text));
                EXPECT_EQ(model->notes().size(), c.titles.size());
            }
        }
    }
}

// Once the folder's files are old enough to be trusted by their looks, each outside
// change in turn costs a read of that note alone, and the list is what a fresh read
// of the folder gives, whichever way the note's date moved it.
TEST_F(NotesModelTest, EachOutsideChangeInTurnReadsThatNoteAlone)
{
    putNotes(5);
    // A throwaway model does the first read so the board file exists before the wait.
    makeModel()->reload();  // the board the first read writes
    // Lets the files age about 3.2 seconds before the measured model does its read.
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    auto model = makeModel();
    model->reload();
    // filesRead counts reads by this model's store; each change below must add exactly one.
    const int reads = model->store().filesRead();
    // minutes is the new time in minutes after longAgo. 10 and then 11 put n1 at the top, -1 puts
    // n3 below n0, 4 puts n0 beside n4 (also at 4), and 2 puts n1 beside n2 in the middle.
    const struct {
        const char* id;
        const char* text;
        int minutes;
    } changes[] = {
        {"n1", "Note 1, to the top", 10}, {"n1", "Note 1, changed again", 11}, {"n3", "Note 3, to the bottom", -1},
        {"n0", "Note 0, beside note 4", 4}, {"n1", "Note 1, in the middle", 2},
    };
    for (qsizetype i = 0; i < qsizetype(std::size(changes)); ++i) {
        const auto& change = changes[i];
        SCOPED_TRACE(change.text);
        putNote(QString::fromLatin1(change.id), QString::fromLatin1(change.text), longAgo.addSecs(60 * change.minutes));
        model->reload();
        // The change at index i, counted from zero, brings the total to reads plus i plus 1, so
        // each change costs a read of that note alone.
        EXPECT_EQ(model->store().filesRead(), reads + i + 1);
        // A model built from scratch reads the whole folder; the list kept up to date one change
        // at a time must match its ids, manual order and titles.
        auto fresh = makeModel();
        fresh->reload();
        EXPECT_EQ(ids(model->notes()), ids(fresh->notes()));
        EXPECT_EQ(model->store().manualOrder(), fresh->store().manualOrder());
        for (qsizetype k = 0; k < fresh->notes().size() && k < model->notes().size(); ++k)
            EXPECT_EQ(model->notes()[k]->title(), fresh->notes()[k]->title());
    }
}
