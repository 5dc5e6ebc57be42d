// The menu bar: every item's title, shortcut and enabled state, the titles and checks
// that follow the model, and the text-first rule of the Edit menu.
#include "menucommands.h"

#include "appmodel.h"
#include "boardselection.h"
#include "findbar.h"
#include "focusmode.h"
#include "mainview.h"
#include "modelharness.h"
#include "noteeditor.h"
#include "notesmodel.h"
#include "notetextview.h"
#include "pembythings.h"
#include "plannercontent.h"
#include "plannersettings.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Command = MenuCommands::Command;

// The pinned "today" for every test: SetUp hands it to the model, and things added on it are
// looked up again through Place::onDay(today).
const Day today{2026, 3, 4};

// Each test gets a fresh harness model, a shown and active MainView bound to it, and a
// MenuCommands built on that window's menu bar. The two counters record hook calls, so Settings
// and Quit can be checked without a dialog or an exit.
class MenuCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // h.start() gives the model that the window and menus use, so it must come before either
        // is made.
        AppModel& m = h.start();
        // The window refreshes on the wall clock when it becomes active.
        m.setPinnedToday(today);
        // The view gets its model before the menus exist, and the menus take theirs after their
        // actions are built on the menu bar.
        window = std::make_unique<MainView>();
        window->setModel(&m);
        // Hooks take the settings callback first and the quit callback second; each only bumps its
        // counter here.
        menus = std::make_unique<MenuCommands>(window->menuBar(),
                                               MenuCommands::Hooks{[this] { ++settingsShown; }, [this] { ++quits; }});
        menus->setModel(&m);
        window->show();
        window->activateWindow();
        // Keyboard tests need a mapped window to hold focus; a failed ASSERT in SetUp skips the
        // test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    AppModel& model() { return h.model(); }
    // Looks the QAction up by command; callers assert it is non-null before use.
    QAction* action(Command c) { return menus->action(c); }
    // An inline field with the keys, as a row's rename is.
    QLineEdit* typing(const QString& text)
    {
        // Parenting to the content widget lets the window own and delete the field. processEvents
        // lets the focus change land, so the Edit items see the field as the focus widget.
        auto* field = new QLineEdit(text, window->content());
        field->show();
        field->setFocus();
        QCoreApplication::processEvents();
        return field;
    }

    // Members are destroyed in reverse order, so menus and window go before h, and the model they
    // point at outlives them.
    ModelHarness h;
    std::unique_ptr<MainView> window;
    std::unique_ptr<MenuCommands> menus;
    int settingsShown = 0;
    int quits = 0;
};

// Wraps one key combination so table rows compare directly with QAction::shortcut().
QKeySequence keys(QKeyCombination c)
{
    return QKeySequence(c);
}

TEST_F(MenuCommandsTest, EveryItemHasItsTitleShortcutAndEnabledState)
{
    // Each command has one row: the menu it must sit in, its exact title and shortcut, and whether
    // it is enabled with and without a selected thing.
    struct Row {
        Command command;
        const char* menu;
        const char* title;
        QKeySequence shortcut;
        bool enabledWithNothingSelected;
        bool enabledWithASelection;
    };
    // Only Open, Not This Week and Eventually depend on a selection. Hide Lists, Not This Week and
    // Eventually have no shortcut, so they compare against an empty QKeySequence.
    const Row rows[] = {
        {Command::NewThing, "File", "New Thing", keys(Qt::CTRL | Qt::Key_N), true, true},
        {Command::NewList, "File", "New List", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_N), true, true},
        {Command::Settings, "File", "Settings…", keys(Qt::CTRL | Qt::Key_Comma), true, true},
        {Command::Quit, "File", "Quit Pemby Planner (eventually)", keys(Qt::CTRL | Qt::Key_Q), true, true},
        {Command::Undo, "Edit", "Undo", keys(Qt::CTRL | Qt::Key_Z), true, true},
        {Command::Redo, "Edit", "Redo", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), true, true},
        {Command::Cut, "Edit", "Cut", keys(Qt::CTRL | Qt::Key_X), true, true},
        {Command::Copy, "Edit", "Copy", keys(Qt::CTRL | Qt::Key_C), true, true},
        {Command::Paste, "Edit", "Paste", keys(Qt::CTRL | Qt::Key_V), true, true},
        {Command::SelectAll, "Edit", "Select All", keys(Qt::CTRL | Qt::Key_A), true, true},
        {Command::Week, "View", "Week", keys(Qt::CTRL | Qt::Key_1), true, true},
        {Command::Month, "View", "Month", keys(Qt::CTRL | Qt::Key_2), true, true},
        {Command::Notes, "View", "Notes", keys(Qt::CTRL | Qt::Key_3), true, true},
        {Command::FocusMode, "View", "Focus Mode", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_F), true, true},
        {Command::Today, "View", "Today", keys(Qt::CTRL | Qt::Key_T), true, true},
        {Command::Earlier, "View", "Earlier", keys(Qt::CTRL | Qt::Key_BracketLeft), true, true},
        {Command::Later, "View", "Later", keys(Qt::CTRL | Qt::Key_BracketRight), true, true},
        {Command::ToggleLists, "View", "Hide Lists", QKeySequence(), true, true},
        {Command::Search, "View", "Search…", keys(Qt::CTRL | Qt::Key_F), true, true},
        {Command::Title, "Format", "Title", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_T), true, true},
        {Command::Heading, "Format", "Heading", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_H), true, true},
        {Command::Subheading, "Format", "Subheading", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_J), true, true},
        {Command::Body, "Format", "Body", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_B), true, true},
        {Command::Bold, "Format", "Bold", keys(Qt::CTRL | Qt::Key_B), true, true},
        {Command::Italic, "Format", "Italic", keys(Qt::CTRL | Qt::Key_I), true, true},
        {Command::Underline, "Format", "Underline", keys(Qt::CTRL | Qt::Key_U), true, true},
        {Command::Bullets, "Format", "Bulleted List", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_8), true, true},
        {Command::Numbers, "Format", "Numbered List", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_9), true, true},
        {Command::Checklist, "Format", "Checklist", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_L), true, true},
        {Command::Divider, "Format", "Insert Divider", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_D), true, true},
        {Command::Collapsible, "Format", "Collapsible Section", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_K), true, true},
        {Command::Open, "Thing", "Open", keys(Qt::CTRL | Qt::Key_Return), false, true},
        {Command::NotThisWeek, "Thing", "Not This Week", QKeySequence(), false, true},
        {Command::Eventually, "Thing", "Eventually", QKeySequence(), false, true},
        {Command::PushRestOfWeek, "Thing", "Move the Rest of the Week to Next Week",
         keys(Qt::CTRL | Qt::ALT | Qt::Key_Right), true, true},
        {Command::FloatOnTop, "Window", "Float on Top", keys(Qt::CTRL | Qt::ALT | Qt::Key_T), true, true},
    };
    // Adding a command without a row, or a row without a command, fails here before any other
    // check.
    ASSERT_EQ(std::size(rows), std::size_t(MenuCommands::commandCount));

    const auto id = model().add(QStringLiteral("call the dentist"), Place::onDay(today));
    // The same table is checked twice, first with the selection cleared and then with the one
    // thing selected.
    for (const bool selected : {false, true}) {
        model().selection().select(selected ? id : std::nullopt);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.title);
            QAction* a = action(row.command);
            ASSERT_TRUE(a);
            EXPECT_EQ(a->text(), QString::fromUtf8(row.title));
            EXPECT_EQ(a->shortcut(), row.shortcut);
            // The menu is found by its plain name, without the ampersand the top-level titles
            // carry.
            EXPECT_TRUE(menus->menu(row.menu)->actions().contains(a));
            EXPECT_EQ(a->isEnabled(), selected ? row.enabledWithASelection : row.enabledWithNothingSelected);
        }
    }
    QStringList order;
    // The menu bar's own actions give the top-level titles in their on-screen order.
    for (QAction* top : window->menuBar()->actions())
        order << top->text();
    // Each opens with Alt and its first letter.
    EXPECT_EQ(order, (QStringList{"&File", "&Edit", "&View", "&Format", "&Thing", "&Window"}));
}

// Ctrl+1, 2 and 3 are the top row's keys on every layout, as the Format shortcuts
// are. Each press is the event X11 delivers on a French layout, where those keys type
// "&", "é" and "\"" without Shift: the key Qt makes of the keysym, the text, the
// keycode, the keysym and the modifier state. No shortcut of digits matches them, so
// Qt hands the press on as it is.
TEST_F(MenuCommandsTest, TheViewShortcutsFollowTheKeyboardLayout)
{
    // Shortcuts only reach an active window, so the test waits for activation and not just
    // exposure.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    struct Press {
        const char* name;
        int key;
        const char* text;
        quint32 keycode;
        quint32 keysym;
        Mode mode;  // afterwards, from the notes screen
    };
    // The last press stands for a top-row key that no View item uses, so the mode must stay Notes.
    const Press presses[] = {
        {"Ctrl+& is Ctrl+1", Qt::Key_Ampersand, "&", 10, 0x26, Mode::Week},
        {"Ctrl+\u00e9 is Ctrl+2", Qt::Key_Eacute, "\u00e9", 11, 0xe9, Mode::Month},
        {"Ctrl+\" is Ctrl+3", Qt::Key_QuoteDbl, "\"", 12, 0x22, Mode::Notes},
        {"Ctrl+( on the 5 key names nothing", Qt::Key_ParenLeft, "(", 14, 0x28, Mode::Notes},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.name);
        // Going back to Notes before each press means any change of mode comes from that press
        // alone.
        model().setMode(Mode::Notes);
        QCoreApplication::processEvents();
        // Both events go to whatever holds the keys on the notes screen, as a real key would.
        QWidget* keys = QApplication::focusWidget();
        ASSERT_TRUE(keys);
        // The ShortcutOverride event comes first, as Qt sends it before a key press. Leaving it
        // unaccepted means the focus widget does not claim the key as text.
        QKeyEvent claim(QEvent::ShortcutOverride, p.key, Qt::ControlModifier, p.keycode, p.keysym, 0x4,
                        QString::fromUtf8(p.text));
        QApplication::sendEvent(keys, &claim);
        EXPECT_FALSE(claim.isAccepted());
        // Proves the press cannot match the shortcuts literally, so a change of mode must come
        // from the layout handling.
        for (const Command c : {Command::Week, Command::Month, Command::Notes})
            ASSERT_NE(action(c)->shortcut(), QKeySequence(claim.keyCombination()));
        QKeyEvent press(QEvent::KeyPress, p.key, Qt::ControlModifier, p.keycode, p.keysym, 0x4, QString::fromUtf8(p.text));
        QApplication::sendEvent(keys, &press);
        EXPECT_EQ(model().mode(), p.mode);
    }
}

// F10 must open the first menu, and Alt with a menu's underlined letter must open that menu.
TEST_F(MenuCommandsTest, TheMenusOpenFromTheKeyboard)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->content()->setFocus();
    QTest::keyClick(window->content(), Qt::Key_F10);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    EXPECT_EQ(QApplication::activePopupWidget(), menus->menu("File"));
    // The first Escape closes the popup and the second goes to whatever then has focus. The wait
    // confirms no popup is left before Alt+V.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));

    window->content()->setFocus();
    QTest::keyClick(window->content(), Qt::Key_V, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    EXPECT_EQ(QApplication::activePopupWidget(), menus->menu("View"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
}

// Titles, checks and settings are read back after each trigger, and for Float on Top also after a
// change made directly on the model.
TEST_F(MenuCommandsTest, TitlesAndChecksFollowTheModel)
{
    // New Thing is titled New Note on the notes screen and goes back when the mode leaves it.
    model().setMode(Mode::Notes);
    EXPECT_EQ(action(Command::NewThing)->text(), "New Note");
    model().setMode(Mode::Week);
    EXPECT_EQ(action(Command::NewThing)->text(), "New Thing");

    action(Command::ToggleLists)->trigger();
    EXPECT_FALSE(model().settings().showLists());
    EXPECT_EQ(action(Command::ToggleLists)->text(), "Show Lists");
    // Toggling lists also writes the stored setting, kept as the string "false".
    EXPECT_EQ(h.settings().value("showLists").toString(), "false");

    action(Command::FocusMode)->trigger();
    EXPECT_TRUE(model().focusMode().isFocusMode());
    EXPECT_EQ(action(Command::FocusMode)->text(), "Leave Focus Mode");
    action(Command::FocusMode)->trigger();
    EXPECT_FALSE(model().focusMode().isFocusMode());

    // The harness starts with floating on, so the item starts checked. Setting it back on the
    // model checks it again, which shows the check follows the settings and not only the click.
    EXPECT_TRUE(action(Command::FloatOnTop)->isChecked());
    action(Command::FloatOnTop)->trigger();
    EXPECT_FALSE(model().settings().floats());
    model().settings().setFloats(true);
    EXPECT_TRUE(action(Command::FloatOnTop)->isChecked());
}

TEST_F(MenuCommandsTest, ItemsCallTheirOperations)
{
    const auto id = model().add(QStringLiteral("call the dentist"), Place::onDay(today));
    model().selection().select(id);
    action(Command::Open)->trigger();
    EXPECT_EQ(model().opened(), id);
    // Each operation is reset after its check so the next one starts from a plain model.
    model().setOpened(std::nullopt);

    action(Command::NewThing)->trigger();
    // A new thing from the week view starts on the pinned today.
    EXPECT_EQ(model().editing(), Editing::newThing(Place::onDay(today)));
    model().setEditing(std::nullopt);

    action(Command::Month)->trigger();
    EXPECT_EQ(model().mode(), Mode::Month);
    action(Command::Week)->trigger();
    // After Week the anchor is read, so Later's move can be checked as exactly seven days past it.
    const Day anchor = model().anchor();
    action(Command::Later)->trigger();
    EXPECT_EQ(model().anchor(), anchor.adding(7));
    action(Command::Today)->trigger();
    // Today brings back a week that holds the pinned day, whatever Later did to the anchor.
    EXPECT_TRUE(model().weekDays().contains(today));

    model().selection().select(id);
    action(Command::Eventually)->trigger();
    // Eventually moves the selected thing into the first list.
    EXPECT_EQ(titlesOn(model(), Place::inList(0)), QStringList{"call the dentist"});

    action(Command::Settings)->trigger();
    action(Command::Quit)->trigger();
    // Each menu item calls its hook once and nothing else calls them.
    EXPECT_EQ(settingsShown, 1);
    EXPECT_EQ(quits, 1);
}

TEST_F(MenuCommandsTest, CopyAndCutTakeTheTextSelectionFirstThenTheThings)
{
    const auto id = model().add(QStringLiteral("call the dentist"), Place::onDay(today));
    model().selection().select(id);
    QLineEdit* field = typing(QStringLiteral("renaming"));
    // The caret sits inside the word with no text selected, which is the case where the things
    // win.
    field->setCursorPosition(3);

    // A caret with nothing selected: the selected thing is copied, not the empty text.
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    // The harness clipboard records what MenuCommands writes, both the app's own format and plain
    // text.
    ASSERT_TRUE(h.clipboard->data);
    EXPECT_TRUE(h.clipboard->data->hasFormat(QString::fromLatin1(PembyThings::mimeType)));
    EXPECT_EQ(h.clipboard->data->text(), "call the dentist");

    // With text selected, the text is the field's to copy.
    const int writes = h.clipboard->writes;
    field->selectAll();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(h.clipboard->writes, writes);

    // Cut with nothing selected in the text: the things go, quietly.
    field->deselect();
    // Cut takes the selected thing off the day without a toast, and the field's text is left as it
    // was.
    action(Command::Cut)->trigger();
    EXPECT_EQ(titlesOn(model(), Place::onDay(today)), QStringList{});
    EXPECT_EQ(model().toast(), std::nullopt);
    EXPECT_EQ(field->text(), "renaming");
}

TEST_F(MenuCommandsTest, UndoAndSelectAllGoToTheTextThenTheModel)
{
    model().add(QStringLiteral("call the dentist"), Place::onDay(today));
    QLineEdit* field = typing(QString());
    QTest::keyClicks(field, QStringLiteral("abc"));
    // With a field holding the keys, Undo reverts the typing and leaves the plan's added thing in
    // place.
    action(Command::Undo)->trigger();
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(titlesOn(model(), Place::onDay(today)), QStringList{"call the dentist"});
    field->setText(QStringLiteral("all of it"));
    field->deselect();
    action(Command::SelectAll)->trigger();
    EXPECT_EQ(field->selectedText(), "all of it");

    // Nothing typed into: the plan's history.
    delete field;
    window->content()->setFocus();
    action(Command::SelectAll)->trigger();
    EXPECT_TRUE(model().selection().ids().isEmpty());
    // Undo takes back the add from the start of the test, and Redo puts it back.
    action(Command::Undo)->trigger();
    EXPECT_EQ(titlesOn(model(), Place::onDay(today)), QStringList{});
    action(Command::Redo)->trigger();
    EXPECT_EQ(titlesOn(model(), Place::onDay(today)), QStringList{"call the dentist"});
}

TEST_F(MenuCommandsTest, UndoAndRedoOfANoteGoThroughItsOwnHistory)
{
    auto* editor = new NoteEditor(window->content());
    // Loads an empty, unsaved note; isEditing below confirms the menus will route to this editor.
    editor->load(std::nullopt, QString());
    editor->show();
    editor->focus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(NoteEditor::isEditing());
    NoteTextView* view = editor->textView();
    QTest::keyClicks(view, QStringLiteral("one"));
    // Numbering turns the line into "1.\tone", a second step in the note's history after the
    // typing.
    view->toggleNumbers();
    ASSERT_EQ(view->toPlainText(), "1.\tone");
    // Each item steps once through what the note did, and back.
    action(Command::Undo)->trigger();
    EXPECT_EQ(view->toPlainText(), "one");
    action(Command::Undo)->trigger();
    EXPECT_EQ(view->toPlainText(), "");
    action(Command::Redo)->trigger();
    EXPECT_EQ(view->toPlainText(), "one");
    action(Command::Redo)->trigger();
    EXPECT_EQ(view->toPlainText(), "1.\tone");
    // Stepping through the note's history never touches the plan.
    EXPECT_EQ(titlesOn(model(), Place::onDay(today)), QStringList{});
}

TEST_F(MenuCommandsTest, InTheNotesUndoBringsBackADeletedNoteAndRedoStillRedoesThePlan)
{
    model().setMode(Mode::Notes);
    NotesModel& notes = model().notes();
    notes.create();
    ASSERT_EQ(notes.notes().size(), 1);
    // The note is deleted through NotesModel, and Undo must restore it even with the content
    // widget holding focus.
    notes.deleteNote(notes.notes().first()->id());
    ASSERT_TRUE(notes.notes().isEmpty());
    window->content()->setFocus();
    action(Command::Undo)->trigger();
    EXPECT_EQ(notes.notes().size(), 1);

    model().add(QStringLiteral("pay rent"), Place::onDay(today));
    // The plan's own undo runs directly on the model, and the Redo item must still find and redo
    // it while in the notes mode.
    model().undo();
    action(Command::Redo)->trigger();
    EXPECT_EQ(titlesOn(model(), Place::onDay(today)), QStringList{"pay rent"});
}

TEST_F(MenuCommandsTest, PasteMakesThingsOfTheClipboardWhenNoTextTakesIt)
{
    auto data = std::make_unique<QMimeData>();
    // Two checklist lines on the clipboard, and no text widget to take them, become two things on
    // today.
    data->setText(QStringLiteral("- [ ] buy milk\n- [ ] pay rent"));
    h.clipboard->data = std::move(data);
    window->content()->setFocus();
    action(Command::Paste)->trigger();
    EXPECT_EQ(titlesOn(model(), Place::onDay(today)), (QStringList{"buy milk", "pay rent"}));
}

TEST_F(MenuCommandsTest, FormatItemsReachTheNoteThatHasTheKeysAndNothingElse)
{
    auto* editor = new NoteEditor(window->content());
    editor->load(std::nullopt, QStringLiteral("lisbon in may"));
    editor->show();
    // Outside a note they do nothing.
    window->content()->setFocus();
    // Triggered with no note holding the keys; no check follows, so this only proves the trigger
    // passes nothing to the editor.
    action(Command::Bold)->trigger();

    editor->focus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(NoteEditor::isEditing());
    editor->textView()->selectAll();
    action(Command::Bold)->trigger();
    // Bold counts as a weight of at least DemiBold at the cursor over the selected text.
    EXPECT_GE(editor->textView()->textCursor().charFormat().fontWeight(), QFont::DemiBold);
}

TEST_F(MenuCommandsTest, FindKeysGoToTheNoteThatHasTheKeysAndToSearchOtherwise)
{
    model().setMode(Mode::Notes);
    // Counts search requests; a Ctrl+F handled by the note must leave it at zero.
    QSignalSpy searches(&model().notes(), &NotesModel::searchRequestChanged);
    auto* editor = new NoteEditor(window->content());
    editor->load(std::nullopt, QStringLiteral("lisbon in may, lisbon in june"));
    editor->show();
    // The notes screen gives its list the keys as it comes up.
    QCoreApplication::processEvents();
    editor->focus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor->textView()->hasFocus());

    QTest::keyClick(editor->textView(), Qt::Key_F, Qt::ControlModifier);
    // Ctrl+F in the note opens the note's find bar and raises no app-wide search.
    EXPECT_TRUE(editor->findBar()->isVisible());
    EXPECT_EQ(searches.count(), 0);
    // In the find field as well.
    QTest::keyClicks(editor->findBar()->findField(), QStringLiteral("lisbon"));
    QTest::keyClick(editor->findBar()->findField(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(searches.count(), 0);
    QTest::keyClick(editor->findBar()->findField(), Qt::Key_Escape);

    // Anywhere else Ctrl+F is the menu's "Search…".
    window->content()->setFocus();
    // With the content widget holding the keys, Ctrl+F reaches Search… and raises exactly one
    // search request.
    QTest::keyClick(window->content(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(searches.count(), 1);
}

} // namespace
