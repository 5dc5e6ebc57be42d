// The note sheet over a real model: it loads the thing's note once, saves a pause after
// the last keystroke, on Done, Escape, hiding and quitting, follows its thing through a
// re-read, reads another app's note only through the model (a hostile note id names no
// file), and writes nothing when nothing was typed.
#include "findbar.h"
#include "modelharness.h"
#include "noteeditor.h"
#include "notesheet.h"
#include "notetextview.h"
#include "otherapps.h"
#include "sheets.h"
#include "richtext.h"
#include "spellingmarks.h"
#include "textdocument.h"
#include "textutil.h"
#include "thingnotes.h"
#include "wordlist.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The first day of the week file that SetUp writes; weekFile starts the file from it, and today
// two days on is the day both things are listed under.
const Day monday{2026, 3, 2};
const Day today{2026, 3, 4};

// Seeds notes in the form RichText writes them, plain text with no extra arguments; the same bytes
// also serve as the expected contents of the outside file.
QByteArray noteFile(const QString& text)
{
    return RichText::encode(*RichText::plain(text), {}, {}, std::nullopt);
}

// Reads what the editor shows from the text view's document, not from the model, so a test can
// tell shown text apart from saved text.
QString shownText(const NoteSheet& sheet)
{
    return pemby::documentText(*sheet.editor().textView()->document());
}

// Each test starts from a one-week plan with two open things today, a shown and exposed window,
// and id naming "buy milk"; tests that need a blocked notes folder start the harness again and
// look id up anew.
class NoteSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Written before start() so that the model reads the week on starting.
        h.put(QStringLiteral("2026-W10.md"), weekFile(monday, {{today, {"- [ ] buy milk", "- [ ] call mum"}}}));
        h.start();
        // Looked up by title; a null id stops the test here, before any test body dereferences
        // thing().
        id = idOf(model().planner(), QStringLiteral("buy milk"));
        ASSERT_FALSE(id.isNull());
        // The dialog in present() is a window-modal child of this window, so the window must be
        // shown and exposed first.
        window.resize(900, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    AppModel& model() { return h.model(); }
    // Reads the planner anew on each call, so it reflects the latest save; it is empty once the
    // thing has left the plan.
    std::optional<Thing> thing() { return h.model().planner().thing(id); }

    // As the main window presents it: a window-modal dialog opened with open(), never
    // a nested event loop.
    NoteSheet* present(const NoteSheet::Target& target, std::chrono::milliseconds delay = 60ms)
    {
        // dialog and sheet are QPointers: deleting the dialog nulls both, so a test may delete it
        // and call present() again for the next case.
        dialog = new QDialog(&window);
        dialog->setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        // delay is the pause after the last keystroke before the sheet saves; tests pass 1h so
        // that the timer never fires and only an explicit occasion can save.
        sheet = new NoteSheet(model(), target, dialog, delay);
        layout->addWidget(sheet);
        dialog->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // Key clicks in type() go to the text view, so present() only returns once focus has
        // landed there.
        EXPECT_TRUE(waitUntil([&] { return sheet->editor().textView()->hasFocus(); }));
        return sheet;
    }
    // keyClicks does not run the event loop between keys, so a pending save timer cannot fire
    // while typing.
    void type(const QString& text) { QTest::keyClicks(sheet->editor().textView(), text); }

    // Reads the saved file straight from the notes folder as the note id plus ".rtf"; a missing
    // id, a missing file and an undecodable file each come back as a marker string, so a failed
    // expectation prints something readable instead of crashing.
    QString noteFileText(const std::optional<QString>& noteID) const
    {
        if (!noteID)
            return QStringLiteral("<no note id>");
        QFile f(h.notesFolder() + u'/' + *noteID + QStringLiteral(".rtf"));
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing>");
        const auto decoded = RichText::decode(f.readAll());
        return decoded ? pemby::documentText(*decoded->text) : QStringLiteral("<not a note file>");
    }

    ModelHarness h;
    QUuid id;
    QWidget window;
    QPointer<QDialog> dialog;
    QPointer<NoteSheet> sheet;
};

} // namespace

TEST_F(NoteSheetTest, LoadsOnceAndSavesOnceAPauseAfterTheLastKeystroke)
{
    // Saved through the model before the sheet opens, so the sheet has a note file to load.
    ASSERT_TRUE(model().thingNotes().saveNote(id, noteFile(QStringLiteral("two litres")), QStringLiteral("two litres")));
    model().setEditingNote(id);
    present(NoteSheet::Target::thing(id), 150ms);
    EXPECT_EQ(sheet->shownTitle(), QStringLiteral("buy milk"));
    EXPECT_EQ(shownText(*sheet), QStringLiteral("two litres"));

    // Counts plannerChanged from here on as the number of saves; the initial load happens before
    // this, so it is not counted.
    const SignalCount saves(model(), &AppModel::plannerChanged);
    // Keystrokes arrive without the event loop running in between: the pause has not
    // begun, so nothing may be written yet.
    type(QStringLiteral(", oat"));
    type(QStringLiteral(" please"));
    // Still the old text because the event loop has not run since typing, so the save timer has
    // had no chance to fire.
    EXPECT_EQ(thing()->note, QStringLiteral("two litres"));

    // waitUntil spins the event loop; the 150ms pause ends after the last keystroke and the note
    // becomes the joined text.
    ASSERT_TRUE(waitUntil([&] { return thing()->note == QStringLiteral("two litres, oat please"); }));
    // Both bursts of typing fall inside one pause, so exactly one save results.
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(noteFileText(thing()->noteID), QStringLiteral("two litres, oat please"));

    // A change of the plan elsewhere neither reloads the sheet nor loses the text; the
    // title follows a rename.
    type(QStringLiteral("!"));
    // A rename arrives while a save is pending; the sheet must update its title but keep its
    // unsaved text, and the text still saves afterwards.
    model().rename(id, QStringLiteral("buy oat milk"));
    EXPECT_EQ(sheet->shownTitle(), QStringLiteral("buy oat milk"));
    EXPECT_EQ(shownText(*sheet), QStringLiteral("two litres, oat please!"));
    ASSERT_TRUE(waitUntil([&] { return thing()->note == QStringLiteral("two litres, oat please!"); }));
}

TEST_F(NoteSheetTest, DoneAndEscapeSaveAtOnceAndEndTheEditing)
{
    // Each way to finish, Done or Escape, must save at once, even though the 1h pause never fires.
    const struct {
        const char* name;
        std::function<void(NoteSheet&)> finish;
    } cases[] = {
        {"Done", [](NoteSheet& s) { QTest::mouseClick(s.doneButton(), Qt::LeftButton); }},
        {"Escape", [](NoteSheet& s) { QTest::keyClick(s.editor().textView(), Qt::Key_Escape); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the note first (no file, empty text), so each case writes only its own name.
        ASSERT_TRUE(model().thingNotes().saveNote(id, std::nullopt, QString()));
        model().setEditingNote(id);
        // The external editing state is set too, to check that finishing clears both kinds of
        // editing.
        model().setEditingExternalNote(QStringLiteral("todo-1"));
        present(NoteSheet::Target::thing(id), 1h);
        type(QString::fromLatin1(c.name));

        c.finish(*sheet);
        EXPECT_EQ(thing()->note, QString::fromLatin1(c.name));
        EXPECT_EQ(model().editingNote(), std::nullopt);
        EXPECT_EQ(model().editingExternalNote(), std::nullopt);
        // Deleting the dialog nulls both QPointers, so the next case presents a new sheet.
        delete dialog;
    }
}

TEST_F(NoteSheetTest, TheFindBarUnderTheTextKeepsItsKeysFromTheSheet)
{
    ASSERT_TRUE(model().thingNotes().saveNote(id, noteFile(QStringLiteral("oat milk or soy milk")), QStringLiteral("oat milk or soy milk")));
    model().setEditingNote(id);
    present(NoteSheet::Target::thing(id), 1h);
    FindBar& bar = *sheet->editor().findBar();
    // Ctrl+F in the text view opens the editor's find bar.
    QTest::keyClick(sheet->editor().textView(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar.isVisible());
    // The bar lies below the text: its top, mapped into the sheet, is lower than the text view's
    // top.
    EXPECT_GT(bar.mapTo(sheet, QPoint()).y(), sheet->editor().textView()->mapTo(sheet, QPoint()).y());
    QTest::keyClicks(bar.findField(), QStringLiteral("milk"));
    // Return goes to the next match, not to the sheet's "Done"; Escape closes the bar only.
    QTest::keyClick(bar.findField(), Qt::Key_Return);
    // Return in the find field selects the next match; the first "milk" becomes the selection.
    EXPECT_EQ(sheet->editor().textView()->textCursor().selectedText(), QStringLiteral("milk"));
    QTest::keyClick(bar.findField(), Qt::Key_Escape);
    EXPECT_FALSE(bar.isVisible());
    // Escape closed only the bar; the dialog stays and editing goes on.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(model().editingNote(), id);
    EXPECT_TRUE(sheet->editor().textView()->hasFocus());
    // With the keys back in the text, Escape is the sheet's again.
    QTest::keyClick(sheet->editor().textView(), Qt::Key_Escape);
    EXPECT_EQ(model().editingNote(), std::nullopt);
}

TEST_F(NoteSheetTest, ANoteClearedToWhiteSpaceGoesFileAndAll)
{
    ASSERT_TRUE(model().thingNotes().saveNote(id, noteFile(QStringLiteral("two litres")), QStringLiteral("two litres")));
    // The file's path is taken before the sheet opens, so its removal can be checked afterwards.
    const QString file = h.notesFolder() + u'/' + *thing()->noteID + QStringLiteral(".rtf");
    ASSERT_TRUE(QFileInfo::exists(file));
    model().setEditingNote(id);
    present(NoteSheet::Target::thing(id), 1h);

    // Select all, then replace the text with two spaces and a newline, leaving only white space.
    QTest::keyClick(sheet->editor().textView(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(sheet->editor().textView(), QStringLiteral("  "));
    QTest::keyClick(sheet->editor().textView(), Qt::Key_Return);
    sheet->finish();
    EXPECT_EQ(thing()->note, QString());
    // Text that is only white space drops both the note text and its note id.
    EXPECT_EQ(thing()->noteID, std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(NoteSheetTest, WhatWasTypedIsSavedWhenTheSheetHidesOrTheAppQuits)
{
    model().setEditingNote(id);
    present(NoteSheet::Target::thing(id), 1h);
    // With a 1h pause this typing stays unsaved until an explicit occasion.
    type(QStringLiteral("at quit"));
    // Quitting, or another folder, asks the open sheet first.
    sheet->saveNow();
    EXPECT_EQ(thing()->note, QStringLiteral("at quit"));

    type(QStringLiteral(", hidden"));
    // Hiding the dialog saves the text typed since the last save.
    dialog->hide();
    EXPECT_EQ(thing()->note, QStringLiteral("at quit, hidden"));
}

TEST_F(NoteSheetTest, ASheetOpenedAndClosedWithoutTypingWritesNothing)
{
    // A sibling's file may hold more than the editor keeps: viewing must not rewrite it.
    ASSERT_TRUE(model().thingNotes().saveNote(id, noteFile(QStringLiteral("two litres")), QStringLiteral("two litres")));
    const QString file = h.notesFolder() + u'/' + *thing()->noteID + QStringLiteral(".rtf");
    // Hand-written bytes with a group the editor does not keep; the test checks that these exact
    // bytes survive a view.
    const QByteArray theirs = QByteArray("{\\rtf1\\ansi{\\*\\sibling kept}two litres}");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(theirs);
    }
    // Counting starts before the sheet opens, so a load, the Done click or the delete would all
    // show up as a change.
    const SignalCount changes(model(), &AppModel::plannerChanged);
    model().setEditingNote(id);
    // The default 60ms pause applies, so anything counted as an edit would also have time to save.
    present(NoteSheet::Target::thing(id));
    EXPECT_EQ(shownText(*sheet), QStringLiteral("two litres"));
    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    dialog->hide();
    delete dialog;

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Byte for byte the same after Done, hiding and deleting.
    EXPECT_EQ(f.readAll(), theirs);
    EXPECT_EQ(changes(), 0);
}

TEST_F(NoteSheetTest, SpellingMarksAreNoEditAndWriteNothing)
{
    // Only "two" is known, so "litrse" is the one misspelling in the note.
    WordList words({{QStringLiteral("en"), {QStringLiteral("two")}}});
    SharedSpelling spelling(words);
    ASSERT_TRUE(model().thingNotes().saveNote(id, noteFile(QStringLiteral("two litrse")), QStringLiteral("two litrse")));
    const QString file = h.notesFolder() + u'/' + *thing()->noteID + QStringLiteral(".rtf");
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // The bytes as written before the sheet opens, compared at the end.
    const QByteArray written = before.readAll();
    const SignalCount changes(model(), &AppModel::plannerChanged);
    model().setEditingNote(id);
    present(NoteSheet::Target::thing(id), 30ms);
    NoteTextView* view = sheet->editor().textView();
    view->spelling()->checkAll();
    // One mark in the first block, for "litrse".
    ASSERT_EQ(view->spelling()->marks(view->document()->firstBlock()).size(), 1);
    // Learning the word removes its mark; that change to the document must not count as typing.
    words.learn(QStringLiteral("litrse"), 0);
    EXPECT_TRUE(view->spelling()->marks(view->document()->firstBlock()).isEmpty());
    // Waits well past the 30ms pause, so any save wrongly set off by the marks would have run.
    QTest::qWait(100);
    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    delete dialog;

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), written);
    EXPECT_EQ(changes(), 0);
}

TEST_F(NoteSheetTest, FollowsItsThingThroughAReReadAndSavesAndClosesWhenItIsGone)
{
    model().setEditingNote(id);
    present(NoteSheet::Target::thing(id), 1h);
    // Unsaved text held only in the sheet when the file is re-read.
    type(QStringLiteral("typed before the re-read"));

    // The week file is rewritten by hand: its lines lose their sync ids and "buy milk"
    // is ticked, so it reads as a thing of its own, with a fresh id.
    h.put(QStringLiteral("2026-W10.md"), weekFile(monday, {{today, {"- [x] buy milk", "- [ ] call mum", "- [ ] new"}}}));
    model().refresh(h.now());
    const QUuid fresh = idOf(model().planner(), QStringLiteral("buy milk"));
    ASSERT_NE(fresh, id);
    // The model itself moved the editing to the fresh id; the sheet still targets the old one
    // until retarget.
    ASSERT_EQ(model().editingNote(), fresh);

    // Retargeting keeps the typed text rather than loading the fresh thing's empty note.
    ASSERT_TRUE(sheet->retarget(NoteSheet::Target::thing(fresh)));
    EXPECT_EQ(shownText(*sheet), QStringLiteral("typed before the re-read"));
    sheet->saveNow();
    EXPECT_EQ(model().planner().thing(fresh)->note, QStringLiteral("typed before the re-read"));

    // A thing that is gone ends the editing; what the sheet does then writes nowhere.
    h.put(QStringLiteral("2026-W10.md"), weekFile(monday, {{today, {"- [ ] call mum"}}}));
    model().refresh(h.now());
    EXPECT_EQ(model().editingNote(), std::nullopt);
    type(QStringLiteral(" and after"));
    sheet->saveNow();
    // Typing and saving after the thing is gone must not bring back a "buy milk" thing.
    EXPECT_EQ(idOf(model().planner(), QStringLiteral("buy milk")), QUuid());
}

TEST_F(NoteSheetTest, RetargetingIsOnlyForAThingThatGotAFreshID)
{
    model().setEditingNote(id);
    present(NoteSheet::Target::thing(id));
    // The present thing is still there: another thing's note is another sheet.
    EXPECT_FALSE(sheet->retarget(NoteSheet::Target::thing(idOf(model().planner(), QStringLiteral("call mum")))));
    EXPECT_EQ(sheet->target(), NoteSheet::Target::thing(id));
    delete dialog;

    // External targets are refused too, even to another row id.
    present(NoteSheet::Target::external(QStringLiteral("todo-1")));
    EXPECT_FALSE(sheet->retarget(NoteSheet::Target::external(QStringLiteral("todo-2"))));
}

TEST_F(NoteSheetTest, AnotherAppsNoteIsReadByItsIDAndAHostileIDNamesNoFile)
{
    QDir().mkpath(h.notesFolder());
    // The one id in the cases whose file exists and decodes.
    const QString goodID = QStringLiteral("0b7c8f9e-1d2a-4b3c-8d4e-5f6a7b8c9d0e");
    {
        QFile f(h.notesFolder() + u'/' + goodID + QStringLiteral(".rtf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(noteFile(QStringLiteral("rich from todo")));
    }
    // A file outside the notes folder that a crafted row points at.
    const QString outside = h.root() + QStringLiteral("/outside.rtf");
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(noteFile(QStringLiteral("not yours")));
    }

    // Only the first case has a readable file; every other case must fall back to the row's plain
    // note text.
    const struct {
        const char* name;
        std::optional<QString> noteID;
        QString shows;
    } cases[] = {
        {"its note file", goodID, "rich from todo"},
        {"a note id with no file", QStringLiteral("1b7c8f9e-1d2a-4b3c-8d4e-5f6a7b8c9d0e"), "plain from todo"},
        {"a path up and out", QStringLiteral("../outside"), "plain from todo"},
        {"an absolute path", h.root() + QStringLiteral("/outside"), "plain from todo"},
        {"no note id", std::nullopt, "plain from todo"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedThing row = Sibling::row(QStringLiteral("todo-%1").arg(++n), QStringLiteral("pay rent"), today);
        row.note = QStringLiteral("plain from todo");
        row.noteID = c.noteID;
        h.family().upsert(row);
        // Upserting into the family is not enough on its own; the model refreshes from it before
        // otherApps can see the row.
        model().refreshFromFamily();
        ASSERT_TRUE(model().otherApps().externalThing(row.id));

        model().setEditingExternalNote(row.id);
        present(NoteSheet::Target::external(row.id), 1h);
        EXPECT_EQ(sheet->shownTitle(), QStringLiteral("pay rent"));
        EXPECT_EQ(shownText(*sheet), c.shows);

        // Finishing saves the shown text plus "!", whichever source the text came from.
        type(QStringLiteral("!"));
        sheet->finish();
        const auto saved = model().otherApps().externalThing(row.id);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->note, c.shows + u'!');
        ASSERT_TRUE(saved->noteID);
        // The note went into the notes folder under a UUID, never where the row pointed.
        EXPECT_TRUE(pemby::isUuidText(*saved->noteID));
        EXPECT_EQ(noteFileText(saved->noteID), c.shows + u'!');
        delete dialog;
    }
    // After all five cases the outside file still holds exactly what was written to it.
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), noteFile(QStringLiteral("not yours")));
}

TEST_F(NoteSheetTest, AFailedWriteStaysDueAndIsTriedAgain)
{
    // Starts the harness again over a notes folder that cannot be written; the "blocker" removed
    // below makes it writable again.
    h.blockNotesFolder();
    h.start();
    id = idOf(model().planner(), QStringLiteral("buy milk"));
    model().setEditingNote(id);
    present(NoteSheet::Target::thing(id), 1h);
    type(QStringLiteral("kept"));
    sheet->saveNow();
    // The failed write is reported through the model, and the thing keeps its old empty note.
    ASSERT_TRUE(model().saveError());
    EXPECT_EQ(thing()->note, QString());

    // The folder can be written again: the next occasion saves what was kept.
    ASSERT_TRUE(QFile::remove(h.root() + QStringLiteral("/blocker")));
    // finish() tries again with the text kept from the failed save.
    sheet->finish();
    EXPECT_EQ(thing()->note, QStringLiteral("kept"));
    EXPECT_EQ(noteFileText(thing()->noteID), QStringLiteral("kept"));
}

TEST_F(NoteSheetTest, ANoteThatCannotBeWrittenKeepsTheSheetOpenWithItsTextUntilWrittenOrDiscarded)
{
    h.blockNotesFolder();
    h.start();
    id = idOf(model().planner(), QStringLiteral("buy milk"));
    // As the main window presents it, so its own close button is tried too.
    SheetPresenter presenter(&window, Sheets::appSheets());
    presenter.setModel(&model());
    model().setEditingNote(id);
    QDialog* shown = presenter.sheet(SheetKind::ThingNote);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    NoteSheet* open = shown->findChild<NoteSheet*>();
    ASSERT_TRUE(waitUntil([&] { return open->editor().textView()->hasFocus(); }));
    QTest::keyClicks(open->editor().textView(), QStringLiteral("the code is 4711"));

    // Each way of closing must leave the sheet open while the write still fails.
    const struct {
        const char* name;
        std::function<void()> finish;
    } ways[] = {
        {"Done", [&] { QTest::mouseClick(open->doneButton(), Qt::LeftButton); }},
        {"Escape", [&] { QTest::keyClick(open->editor().textView(), Qt::Key_Escape); }},
        {"the window's close", [&] { shown->close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        way.finish();
        // A brief spin of the event loop lets any queued closing run before the checks.
        QTest::qWait(1);
        EXPECT_EQ(model().editingNote(), id) << "the sheet stays";
        EXPECT_EQ(presenter.sheet(SheetKind::ThingNote), shown);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_EQ(shownText(*open), QStringLiteral("the code is 4711"));
        // The problem text begins with a fixed prefix; the rest is printed on failure.
        EXPECT_TRUE(open->problem().startsWith(QStringLiteral("Couldn't save the note: "))) << open->problem().toStdString();
        EXPECT_TRUE(open->discardButton()->isVisible());
    }

    // Once the folder can be written, Done writes it and the sheet goes.
    ASSERT_TRUE(QFile::remove(h.root() + QStringLiteral("/blocker")));
    // With the folder writable, Done saves and ends the editing.
    QTest::mouseClick(open->doneButton(), Qt::LeftButton);
    EXPECT_EQ(model().editingNote(), std::nullopt);
    EXPECT_EQ(thing()->note, QStringLiteral("the code is 4711"));
    EXPECT_EQ(noteFileText(thing()->noteID), QStringLiteral("the code is 4711"));
}

TEST_F(NoteSheetTest, DiscardLetsAnUnwritableTextGoKnowingly)
{
    h.blockNotesFolder();
    h.start();
    id = idOf(model().planner(), QStringLiteral("buy milk"));
    model().setEditingNote(id);
    present(NoteSheet::Target::thing(id), 1h);
    // The discard button only appears after a failed write.
    EXPECT_FALSE(sheet->discardButton()->isVisible()) << "nothing to discard yet";
    type(QStringLiteral("lost on purpose"));
    // The write fails, so editing stays on and the discard button appears.
    sheet->finish();
    ASSERT_EQ(model().editingNote(), id);
    ASSERT_TRUE(sheet->discardButton()->isVisible());

    // Discard ends the editing without saving the text.
    QTest::mouseClick(sheet->discardButton(), Qt::LeftButton);
    EXPECT_EQ(model().editingNote(), std::nullopt);
    EXPECT_EQ(thing()->note, QString());
    // Going away it writes nothing either.
    delete dialog;
    // Nothing was ever written, so the notes folder was never created.
    EXPECT_FALSE(QFileInfo::exists(h.notesFolder()));
}

TEST_F(NoteSheetTest, TheFormatButtonOpensThePopoverBesideIt)
{
    model().setEditingNote(id);
    present(NoteSheet::Target::thing(id));
    EXPECT_EQ(sheet->formatButton()->toolTip(), QStringLiteral("Format: styles, bold, lists, dividers"));
    QTest::mouseClick(sheet->formatButton(), Qt::LeftButton);
    // The popover opens through the event loop, so the test waits for it; it is then closed so
    // that no popup stays open afterwards.
    EXPECT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}
