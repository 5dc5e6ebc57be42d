/*
 * These tests check how AppModel maps key presses onto board and panel operations. keyCommand
 * turns a KeyPress, together with whether the focus panel has the keys, into a KeyCommand without
 * changing anything. wouldHandleKey and handleKey must agree with that decision, and handleKey
 * then runs the operation. A free keyCommand over a KeyView makes the same decision from a plain
 * description of the board, without a model. The later tests use a today column folded after three
 * lines to check that keys only ever touch things on screen. They also check that Escape always
 * gives the keys back.
 */
#include "appmodel.h"
#include "boardselection.h"
#include "plansearch.h"
#include "keymap.h"
#include "modelharness.h"
#include "otherapps.h"
#include "plannersettings.h"
#include "shortcuttext.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using Kind = KeyCommand::Kind;

namespace {

const Day wednesday{2026, 3, 4};
const Day thursday{2026, 3, 5};
// today is Wednesday's column, the harness's starting day, which the checks on today's titles rely
// on.
const Place today = Place::onDay(wednesday);

// The fields are set one by one; text stays empty by default, so a press such as F5 types nothing.
KeyPress key(Qt::Key k, bool command = false, bool shift = false, const QString& text = {})
{
    KeyPress press;
    press.key = k;
    press.text = text;
    press.command = command;
    press.shift = shift;
    return press;
}

// A press that types `text`, with the key Qt gives its first character.
KeyPress typing(const QString& text, bool command = false, bool shift = false)
{
    // Qt's letter key codes are the uppercase code points, so typing("n") gives Qt::Key_N with
    // text "n". Digits and brackets are their own code points. text must not be empty.
    return key(Qt::Key(text.toUpper().at(0).unicode()), command, shift, text);
}

KeyCommand does(Kind kind, int dx = 0, int dy = 0)
{
    // dx and dy give the direction: (0,-1) is up and (1,0) is right. Go uses dx as the step, -1
    // back and 1 forward.
    return KeyCommand::handled(kind, dx, dy);
}

KeyCommand marks(std::optional<Mark> mark)
{
    // A marking command with no mark clears the mark, which is what "0" asks for.
    return KeyCommand::marking(mark);
}

// The default-constructed KeyCommand stands for "ignored". Its result is not Handled, so rows that
// expect it also expect wouldHandleKey to be false.
const KeyCommand ignored;

// Own things A and B today and C tomorrow; the to-do app's X today and Z tomorrow.
struct Fixture {
    explicit Fixture(Mode mode = Mode::Week)
    {
        // The other app's rows go into the family before start, so the started model already has X
        // in Wednesday's column and Z in Thursday's.
        h.family().upsert(Sibling::row("X", "their X", wednesday));
        h.family().upsert(Sibling::row("Z", "their Z", thursday));
        AppModel& m = h.start();
        a = *m.add("A", today);
        b = *m.add("B", today);
        c = *m.add("C", Place::onDay(thursday));
        // The mode is set last, after the adds, so every row begins in the mode it asks for.
        m.setMode(mode);
    }
    AppModel& model() { return h.model(); }

    ModelHarness h;
    QUuid a, b, c;
};

// What is selected when the key comes.
enum class Selected { Nothing, Own, Other, StaleOther, OwnAndOther, OwnAndStale };

// Other selects X, which today's column shows. StaleOther selects Z, which sits on Thursday, and
// the keys treat it as a thing today's column no longer shows. The own selection is always A.
void select(Fixture& board, Selected selected)
{
    AppModel& m = board.model();
    if (selected == Selected::Own || selected == Selected::OwnAndOther || selected == Selected::OwnAndStale)
        m.selection().select(board.a);
    if (selected == Selected::Other || selected == Selected::OwnAndOther)
        m.otherApps().setSelectedExternal(QStringLiteral("X"));
    if (selected == Selected::StaleOther || selected == Selected::OwnAndStale)
        m.otherApps().setSelectedExternal(QStringLiteral("Z"));
}

} // namespace

TEST(KeyMap, EachPressCallsOneOperationAndSaysWhetherItWasHandled)
{
    // Named flags for the inFocus column: false means the board has the keys, true means the focus
    // panel.
    const bool board = false;
    const bool panel = true;
    struct Row {
        const char* name;
        KeyPress press;
        bool inFocus;
        Mode mode;
        Selected selected;
        KeyCommand command;
    };
    const Mode week = Mode::Week;
    // Delete prefers the other app's thing over the own selection, but a stale other thing falls
    // back to the own selection. In the panel, Left and Right are passed on. Shift-Right means
    // "not this week" even with nothing selected. Command with a letter or digit goes to the
    // menus. Digits 1 to 3 mark and 0 clears, but only when something is selected.
    const QList<Row> rows{
        {"delete: the other app's thing", key(Qt::Key_Backspace), board, week, Selected::Other, does(Kind::DeleteExternal)},
        {"delete: before the own selection", key(Qt::Key_Backspace), board, week, Selected::OwnAndOther,
         does(Kind::DeleteExternal)},
        {"forward delete: the selection", key(Qt::Key_Delete), board, week, Selected::Own, does(Kind::DeleteSelection)},
        {"DEL typed", key(Qt::Key_unknown, false, false, QString(QChar(0x7F))), board, week, Selected::Own,
         does(Kind::DeleteSelection)},
        {"backspace typed", key(Qt::Key_unknown, false, false, QString(QChar(0x08))), panel, week, Selected::Own,
         does(Kind::DeleteSelection)},
        {"the function-key forward delete", key(Qt::Key_unknown, false, false, QString(QChar(0xF728))), panel, week,
         Selected::Own, does(Kind::DeleteSelection)},
        {"delete takes no notice of modifiers", key(Qt::Key_Backspace, true, true), board, week, Selected::Own,
         does(Kind::DeleteSelection)},
        {"delete with nothing selected", key(Qt::Key_Backspace), board, week, Selected::Nothing, ignored},
        {"delete of a thing no longer shown today", key(Qt::Key_Backspace), board, week, Selected::StaleOther,
         ignored},
        {"delete of a thing no longer shown, own selected", key(Qt::Key_Delete), panel, week,
         Selected::OwnAndStale, does(Kind::DeleteSelection)},

        {"left in the panel passes on", key(Qt::Key_Left), panel, week, Selected::Own, ignored},
        {"shift-right in the panel passes on", key(Qt::Key_Right, false, true), panel, week, Selected::Own, ignored},
        {"up moves", key(Qt::Key_Up), panel, week, Selected::Own, does(Kind::MoveSelection, 0, -1)},
        {"command-up carries", key(Qt::Key_Up, true), board, week, Selected::Own, does(Kind::CarrySelection, 0, -1)},
        {"down moves even from nothing", key(Qt::Key_Down), board, week, Selected::Nothing,
         does(Kind::MoveSelection, 0, 1)},
        {"command-down carries", key(Qt::Key_Down, true, true), panel, week, Selected::Own,
         does(Kind::CarrySelection, 0, 1)},
        {"left moves", key(Qt::Key_Left, false, true), board, week, Selected::Own, does(Kind::MoveSelection, -1, 0)},
        {"command-left carries", key(Qt::Key_Left, true), board, week, Selected::Own,
         does(Kind::CarrySelection, -1, 0)},
        {"shift-right: not this week, even for nothing", key(Qt::Key_Right, false, true), board, week,
         Selected::Nothing, does(Kind::NotThisWeek)},
        {"command-shift-right: not this week", key(Qt::Key_Right, true, true), board, week, Selected::Own,
         does(Kind::NotThisWeek)},
        {"command-right carries", key(Qt::Key_Right, true), board, week, Selected::Own,
         does(Kind::CarrySelection, 1, 0)},
        {"right moves", key(Qt::Key_Right), board, Mode::Month, Selected::Own, does(Kind::MoveSelection, 1, 0)},

        {"space: the other app's thing", key(Qt::Key_Space, false, false, " "), board, week, Selected::Other,
         does(Kind::ToggleExternal)},
        {"space: a thing no longer shown falls through", key(Qt::Key_Space, false, false, " "), board, week,
         Selected::OwnAndStale, does(Kind::ToggleSelection)},
        {"space: the selection", key(Qt::Key_Space, true), panel, week, Selected::Own, does(Kind::ToggleSelection)},
        {"space with nothing selected", key(Qt::Key_Space), board, week, Selected::StaleOther, ignored},

        {"command-return: the other app's detail", key(Qt::Key_Return, true), board, week, Selected::OwnAndOther,
         does(Kind::OpenExternalDetail)},
        {"return: the other app's title", key(Qt::Key_Return), panel, week, Selected::OwnAndOther,
         does(Kind::EditExternal)},
        {"return with nothing selected", key(Qt::Key_Return), board, week, Selected::Nothing, ignored},
        {"command-return: the detail", key(Qt::Key_Return, true), board, week, Selected::Own, does(Kind::OpenDetail)},
        {"return: the title", key(Qt::Key_Return), panel, week, Selected::Own, does(Kind::EditTitle)},
        {"enter is return", key(Qt::Key_Enter), board, week, Selected::Own, does(Kind::EditTitle)},

        {"escape, even with nothing selected", key(Qt::Key_Escape), board, week, Selected::Nothing,
         does(Kind::ClearSelection)},
        {"escape in the panel", key(Qt::Key_Escape, true), panel, week, Selected::Other, does(Kind::ClearSelection)},
        {"command-n goes to the menus", typing("n", true), board, week, Selected::Own, ignored},
        {"command-1 goes to the menus", typing("1", true), panel, week, Selected::Own, ignored},

        {"n in the panel", typing("n"), panel, week, Selected::Own, does(Kind::NewThing)},
        {"a shifted N is n", typing("N", false, true), panel, week, Selected::Nothing, does(Kind::NewThing)},
        {"p in the panel", typing("p"), panel, week, Selected::Nothing, does(Kind::ToggleFloats)},
        {"e in the panel", typing("e"), panel, week, Selected::Own, ignored},
        {"t in the panel", typing("t"), panel, week, Selected::Own, ignored},
        {"1 in the panel", typing("1"), panel, week, Selected::Own, marks(Mark::Lavender)},
        {"3 in the panel", typing("3"), panel, week, Selected::Own, marks(Mark::Red)},
        {"0 in the panel", typing("0"), panel, week, Selected::Own, marks(std::nullopt)},
        {"a digit with nothing selected", typing("2"), panel, week, Selected::Nothing, ignored},
        {"0 with nothing selected", typing("0"), board, week, Selected::Other, ignored},
        {"4 is no mark", typing("4"), board, week, Selected::Own, ignored},

        {"n on the board", typing("n"), board, week, Selected::Own, does(Kind::NewThing)},
        {"t", typing("t"), board, week, Selected::Nothing, does(Kind::GoToday)},
        {"w", typing("w"), board, Mode::Month, Selected::Nothing, does(Kind::ShowWeek)},
        {"M", typing("M", false, true), board, week, Selected::Nothing, does(Kind::ShowMonth)},
        {"[", typing("["), board, week, Selected::Nothing, does(Kind::Go, -1)},
        {"]", typing("]"), board, Mode::Month, Selected::Nothing, does(Kind::Go, 1)},
        {"l in week mode", typing("l"), board, week, Selected::Nothing, does(Kind::ToggleLists)},
        {"l in month mode", typing("l"), board, Mode::Month, Selected::Nothing, ignored},
        {"e with a selection", typing("e"), board, week, Selected::Own, does(Kind::SendToEventually)},
        {"e with nothing selected", typing("e"), board, week, Selected::Other, ignored},
        {"p on the board", typing("p"), board, week, Selected::Nothing, ignored},
        {"2 on the board", typing("2"), board, Mode::Month, Selected::Own, marks(Mark::Green)},
        {"any other letter", typing("x"), board, week, Selected::Own, ignored},
        {"a key that types nothing", key(Qt::Key_F5), board, week, Selected::Own, ignored},

        {"the notes screen keeps its keys", typing("n"), board, Mode::Notes, Selected::Nothing, ignored},
        {"the panel works over the notes screen", typing("n"), panel, Mode::Notes, Selected::Nothing,
         does(Kind::NewThing)},
        {"its arrows too", key(Qt::Key_Down), panel, Mode::Notes, Selected::Nothing, does(Kind::MoveSelection, 0, 1)},
    };
    // A fresh fixture for each row, because handleKey really runs the operation and would change
    // the next row's start.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture b(row.mode);
        select(b, row.selected);
        AppModel& m = b.model();
        // keyCommand is the pure decision. wouldHandleKey must be its handled flag. handleKey runs
        // it last, since it changes the model, and must return the same result.
        EXPECT_EQ(m.keyCommand(row.press, row.inFocus), row.command);
        EXPECT_EQ(m.wouldHandleKey(row.press, row.inFocus), row.command.result == KeyPress::Result::Handled);
        EXPECT_EQ(m.handleKey(row.press, row.inFocus), row.command.result);
    }
}

TEST(KeyMap, TheOperationsDoWhatTheKeysAskFor)
{
    struct Row {
        const char* name;
        Selected selected;
        KeyPress press;
        bool inFocus;
        std::function<void(Fixture&)> check;
        // before runs after select, for starting states the Selected values cannot describe, such
        // as two things selected.
        std::function<void(Fixture&)> before = [](Fixture&) {};
    };
    const QList<Row> rows{
        {"delete of the other app's thing", Selected::Other, key(Qt::Key_Backspace), false,
         [](Fixture& b) {
             EXPECT_EQ(b.model().otherApps().externalThing("X"), std::nullopt);
             // Deleting the other app's thing removes it from that app as well, and the toast says
             // so.
             EXPECT_EQ(b.model().toast(), "Deleted. Gone from Pemby Todo too.");
         }},
        {"delete of the selection", Selected::Own, key(Qt::Key_Backspace), false,
         [](Fixture& b) {
             // A is gone from today, leaving only B.
             EXPECT_EQ(titlesOn(b.model(), today), QStringList{"B"});
             EXPECT_EQ(b.model().toast(), "Deleted. " + pemby::ifThatWasAMistake());
         }},
        {"down moves the selection", Selected::Own, key(Qt::Key_Down), false,
         [](Fixture& b) { EXPECT_EQ(b.model().selection().ids(), QSet<QUuid>{b.b}); }},
        {"command-down carries the thing", Selected::Own, key(Qt::Key_Down, true), true,
         [](Fixture& b) { EXPECT_EQ(titlesOn(b.model(), today), (QStringList{"B", "A"})); }},
        {"command-right carries it to tomorrow", Selected::Own, key(Qt::Key_Right, true), false,
         [](Fixture& b) { EXPECT_EQ(titlesOn(b.model(), Place::onDay(thursday)), (QStringList{"C", "A"})); }},
        {"shift-right pushes it to next week", Selected::Own, key(Qt::Key_Right, false, true), false,
         [](Fixture& b) {
             // wednesday.adding(7) is next Wednesday: "not this week" puts the thing on the same
             // weekday seven days on.
             EXPECT_EQ(titlesOn(b.model(), Place::onDay(wednesday.adding(7))), QStringList{"A"});
             EXPECT_EQ(b.model().toast(), "Not this week. Fair.");
         }},
        {"space ticks the other app's thing", Selected::Other, key(Qt::Key_Space), false,
         [](Fixture& b) { EXPECT_TRUE(b.model().otherApps().tickedExternal().contains("X")); }},
        {"space ticks the selection", Selected::Own, key(Qt::Key_Space), true,
         [](Fixture& b) { EXPECT_TRUE(b.model().planner().thing(b.a)->done); }},
        {"command-return opens the other app's detail", Selected::OwnAndOther, key(Qt::Key_Return, true), false,
         [](Fixture& b) {
             EXPECT_EQ(b.model().openedExternal(), "X");
             EXPECT_EQ(b.model().otherApps().selectedExternal(), "X");
             // Opening the other app's detail selects X and drops the own selection, so only one
             // side is selected.
             EXPECT_EQ(b.model().selection().ids(), QSet<QUuid>{});
         }},
        {"return edits the other app's title", Selected::Other, key(Qt::Key_Return), false,
         [](Fixture& b) { EXPECT_EQ(b.model().editing(), Editing::external("X")); }},
        {"command-return opens the detail", Selected::Own, key(Qt::Key_Return, true), false,
         [](Fixture& b) { EXPECT_EQ(b.model().opened(), b.a); }},
        {"return edits the title", Selected::Own, key(Qt::Key_Return), true,
         [](Fixture& b) { EXPECT_EQ(b.model().editing(), Editing::thing(b.a)); }},
        {"escape clears both selections", Selected::OwnAndOther, key(Qt::Key_Escape), false,
         [](Fixture& b) {
             EXPECT_EQ(b.model().selection().ids(), QSet<QUuid>{});
             EXPECT_EQ(b.model().selection().anchor(), std::nullopt);
             EXPECT_EQ(b.model().otherApps().selectedExternal(), std::nullopt);
         }},
        {"n on the board: where the selection is, which stays", Selected::Nothing, typing("n"), false,
         [](Fixture& b) {
             // With C selected on Thursday, n on the board opens a new line on C's day and keeps C
             // selected.
             EXPECT_EQ(b.model().editing(), Editing::newThing(Place::onDay(thursday)));
             EXPECT_EQ(b.model().selection().ids(), QSet<QUuid>{b.c});
         },
         [](Fixture& b) { b.model().selection().select(b.c); }},
        {"n in the panel: its place, afresh", Selected::Own, typing("n"), true,
         [](Fixture& b) {
             // In the panel, n opens a new line at the panel's place, today, and clears the
             // selection.
             EXPECT_EQ(b.model().editing(), Editing::newThing(today));
             EXPECT_EQ(b.model().selection().ids(), QSet<QUuid>{});
         }},
        {"p floats the panel or not", Selected::Nothing, typing("p"), true,
         [](Fixture& b) {
             EXPECT_FALSE(b.model().settings().floats());
             // The floats setting is written through to the stored settings as a string.
             EXPECT_EQ(b.h.settings().value("focus.floats"), "false");
         }},
        {"a digit marks every selected thing", Selected::Nothing, typing("2"), false,
         [](Fixture& b) {
             EXPECT_EQ(b.model().planner().thing(b.a)->mark, Mark::Green);
             EXPECT_EQ(b.model().planner().thing(b.b)->mark, Mark::Green);
             b.model().handleKey(typing("0"), false);
             EXPECT_EQ(b.model().planner().thing(b.b)->mark, std::nullopt);
             // Five undo steps: the fixture's three adds, one for "2" on both things and one for
             // "0". Marking several things with one key is one step.
             EXPECT_EQ(b.model().undoStack().size(), 5) << "one step each";
         },
         [](Fixture& b) {
             b.model().selection().click(b.a, false, false);
             // After the first click selects A, the second click, with its first flag set, adds B,
             // so both are marked by "2".
             b.model().selection().click(b.b, true, false);
         }},
        {"[ goes back a week, t comes back", Selected::Nothing, typing("["), false,
         [](Fixture& b) {
             // In week mode "[" moves the anchor back seven days, to 25 February; t brings it back
             // to today.
             EXPECT_EQ(b.model().anchor(), wednesday.adding(-7));
             b.model().handleKey(typing("t"), false);
             EXPECT_EQ(b.model().anchor(), wednesday);
         }},
        {"m and w switch the board", Selected::Nothing, typing("m"), false,
         [](Fixture& b) {
             EXPECT_EQ(b.model().mode(), Mode::Month);
             b.model().handleKey(typing("w"), false);
             EXPECT_EQ(b.model().mode(), Mode::Week);
         }},
        {"l hides the lists", Selected::Nothing, typing("l"), false,
         [](Fixture& b) { EXPECT_FALSE(b.model().settings().showLists()); }},
        {"e sends to the first list", Selected::Own, typing("e"), false,
         [](Fixture& b) { EXPECT_EQ(titlesOn(b.model(), Place::inList(0)), QStringList{"A"}); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture b;
        select(b, row.selected);
        row.before(b);
        // Every row must be handled before its check runs on the changed model.
        EXPECT_EQ(b.model().handleKey(row.press, row.inFocus), KeyPress::Result::Handled);
        row.check(b);
    }
}

TEST(KeyMap, AnOpenFieldPopoverSheetOrSearchKeepsEveryKey)
{
    QList<KeyPress> presses;
    for (const Qt::Key k : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right,
                            Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        // Each of the ten keys is tried with all four combinations of command and shift. That
        // gives 40 presses, plus 13 typed characters, for 53 in all.
        for (const auto& [command, shift] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}})
            presses.append(key(k, command, shift));
    }
    for (const QString text : {"n", "p", "t", "w", "m", "[", "]", "l", "e", "0", "1", "2", "3"})
        presses.append(typing(text));

    struct Guard {
        const char* name;
        std::function<void(Fixture&)> set;
        bool inFocusToo;
        // An edit or a detail whose field or popover should have the keys: Escape that
        // reaches the board all the same closes it, so the keys come back.
        bool escapeCloses = false;
    };
    // The two flags are inFocusToo and escapeCloses. The notes screen is checked only on the
    // board, because the panel over it keeps its keys. Sheets and search do not set escapeCloses,
    // so for them Escape must be ignored too.
    const QList<Guard> guards{
        {"an inline edit", [](Fixture& b) { b.model().setEditing(Editing::thing(b.b)); }, true, true},
        {"a thing's detail", [](Fixture& b) { b.model().setOpened(b.b); }, true, true},
        {"a thing's note sheet", [](Fixture& b) { b.model().setEditingNote(b.b); }, true},
        {"another app's detail", [](Fixture& b) { b.model().setOpenedExternal(QStringLiteral("X")); }, true, true},
        {"another app's note sheet", [](Fixture& b) { b.model().setEditingExternalNote(QStringLiteral("X")); }, true},
        {"the place sheet", [](Fixture& b) { b.model().setZoomed(today); }, true},
        {"the search", [](Fixture& b) { b.model().search().setSearching(true); }, true},
        {"the notes screen", [](Fixture& b) { b.model().setMode(Mode::Notes); }, false},
    };
    for (const Guard& guard : guards) {
        SCOPED_TRACE(guard.name);
        Fixture b;
        guard.set(b);
        AppModel& m = b.model();
        m.selection().select(b.a);
        // Snapshots taken after the guard is set and A is selected. None of the 53 presses may
        // change them.
        const Planner plan = m.planner();
        const auto editing = m.editing();
        for (const bool inFocus : {false, true}) {
            if (inFocus && !guard.inFocusToo)
                continue;
            for (const KeyPress& press : presses) {
                // For guards that Escape closes, Escape is left out here, because it is handled;
                // it is checked once after the loop.
                if (guard.escapeCloses && press.key == Qt::Key_Escape)
                    continue;
                // The key code is printed in hex so a failing press can be told apart from the
                // others.
                SCOPED_TRACE(QStringLiteral("key %1 text '%2' command %3 shift %4 in focus %5")
                                 .arg(press.key, 0, 16)
                                 .arg(press.text)
                                 .arg(press.command)
                                 .arg(press.shift)
                                 .arg(inFocus)
                                 .toStdString());
                EXPECT_EQ(m.keyCommand(press, inFocus), ignored);
                EXPECT_FALSE(m.wouldHandleKey(press, inFocus));
                EXPECT_EQ(m.handleKey(press, inFocus), KeyPress::Result::Ignored);
            }
        }
        EXPECT_EQ(m.planner(), plan);
        EXPECT_EQ(m.selection().ids(), QSet<QUuid>{b.a});
        EXPECT_EQ(m.editing(), editing);
        // Only the notes guard changed the mode; every other guard leaves the fixture's week mode.
        EXPECT_EQ(m.mode(), guard.inFocusToo ? Mode::Week : Mode::Notes);
        EXPECT_EQ(m.toast(), std::nullopt);
        if (guard.escapeCloses) {
            // Escape closes the open edit or detail even with both modifiers held, and leaves the
            // selection as it was.
            EXPECT_EQ(m.handleKey(key(Qt::Key_Escape, true, true), false), KeyPress::Result::Handled);
            EXPECT_EQ(m.editing(), std::nullopt);
            EXPECT_EQ(m.opened(), std::nullopt);
            EXPECT_EQ(m.openedExternal(), std::nullopt);
            EXPECT_EQ(m.selection().ids(), QSet<QUuid>{b.a}) << "closing keeps the selection";
        }
    }
}

TEST(KeyMap, AKeyEventBecomesAPress)
{
    const QKeyEvent plain(QEvent::KeyPress, Qt::Key_N, Qt::ShiftModifier, "N", true);
    // Shift becomes shift and the text is kept. The fifth field follows the event's auto-repeat
    // flag, which is true here.
    EXPECT_EQ(KeyPress::fromEvent(plain), (KeyPress{Qt::Key_N, "N", false, true, true}));
    const QKeyEvent command(QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier | Qt::KeypadModifier);
    // ControlModifier becomes command and the keypad modifier is dropped. There is no text, and
    // auto-repeat defaults to false.
    EXPECT_EQ(KeyPress::fromEvent(command), (KeyPress{Qt::Key_Up, "", true, false, false}));
}

// The free keyCommand decides from a KeyView alone. KeyView is a handful of flags about the
// selection, the open field and the mode, so the rules can be checked without building a board.
TEST(KeyMap, ThePressAndWhatTheBoardShowsDecideWithoutAModel)
{
    const KeyView nothing;
    KeyView own;
    own.hasSelection = true;
    // primaryHasRow says the primary selected thing has a row on the board, which Return needs to
    // edit or open it.
    own.primaryHasRow = true;
    KeyView stale;  // another app's thing selected that today's column no longer shows
    stale.hasSelectedExternal = true;
    KeyView shown = stale;
    // showsSelectedExternal marks the other app's thing as shown in today's column, which Space
    // needs to tick it.
    shown.showsSelectedExternal = true;
    KeyView open = own;
    open.fieldOpen = true;
    KeyView notes = own;
    notes.mode = Mode::Notes;
    KeyView panelOverNotes = notes;
    panelOverNotes.inFocus = true;
    // Selected, but none of it in a row on the board: nothing for Return to open.
    KeyView offBoard = own;
    offBoard.primaryHasRow = false;
    // An edit or a detail that left the board the keys.
    KeyView stuck = own;
    stuck.fieldOpen = true;
    // fieldOpen alone keeps every key. With editOrDetailOpen as well, Escape alone reaches the
    // board and closes what is open.
    stuck.editOrDetailOpen = true;

    struct Row {
        const char* name;
        KeyPress press;
        KeyView view;
        KeyCommand command;
    };
    const QList<Row> rows{
        {"return edits the primary selection", key(Qt::Key_Return), own, does(Kind::EditTitle)},
        {"return without a primary selection", key(Qt::Key_Return), offBoard, ignored},
        {"return names the other app's thing even when not shown", key(Qt::Key_Return), stale,
         does(Kind::EditExternal)},
        {"space passes over a thing not shown", key(Qt::Key_Space), stale, ignored},
        {"space ticks the shown one", key(Qt::Key_Space), shown, does(Kind::ToggleExternal)},
        {"delete with nothing", key(Qt::Key_Delete), nothing, ignored},
        {"an open field keeps the keys", key(Qt::Key_Down), open, ignored},
        {"escape ends an edit or a detail that the board has the keys beside", key(Qt::Key_Escape), stuck,
         does(Kind::CloseOpen)},
        {"and nothing else reaches the board then", key(Qt::Key_Down), stuck, ignored},
        {"the notes screen keeps the board's keys", typing("2"), notes, ignored},
        {"but not the panel's", typing("2"), panelOverNotes, marks(Mark::Green)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // No model here: the same decision must come from the view's flags alone.
        EXPECT_EQ(keyCommand(row.press, row.view), row.command);
    }
}

namespace {

// The boards a key may come to, each with the selection on its last line on screen,
// or on a line folded away.
enum class Surface { WeekBoard, MonthBoard, FoldedAway, FocusPanel };

const char* name(Surface s)
{
    switch (s) {
    case Surface::WeekBoard: return "week board, last line shown";
    case Surface::MonthBoard: return "month board, last line of a cell";
    case Surface::FoldedAway: return "week board, a thing under \"+N more\"";
    case Surface::FocusPanel: return "focus panel";
    }
    // Reached only for a value outside the four enumerators, which the switch covers.
    return "";
}

// Monday "mon", Thursday "thu", and today six things t1 … t6, of which the week board's
// column has room for four lines (three and "+3 more") and a month cell shows three.
struct Folded {
    // Eight adds in all: mon on Monday, thu on Thursday and t1 to t6 today. setRoom gives today's
    // column four lines, so t1 to t3 are shown and t4 to t6 sit under "+3 more".
    explicit Folded(Surface surface) : surface(surface)
    {
        AppModel& m = h.start();
        mon = *m.add("mon", Place::onDay(Day{2026, 3, 2}));
        thu = *m.add("thu", Place::onDay(thursday));
        for (int i = 1; i <= 6; ++i)
            t.append(*m.add(QStringLiteral("t%1").arg(i), today));
        m.selection().setRoom(today, 4);
        switch (surface) {
        case Surface::WeekBoard:
            // t[2] is t3, the last line shown in the week column.
            m.selection().select(t[2]);
            break;
        case Surface::MonthBoard:
            m.setMode(Mode::Month);
            // On the month board t3 is the third and last line of today's cell.
            m.selection().select(t[2]);
            break;
        case Surface::FoldedAway:
            // t[4] is t5, folded away, so the selection starts on something off screen.
            m.selection().select(t[4]);
            break;
        case Surface::FocusPanel:
            m.focusMode().setFocusSource(FocusSource::today());
            // Entering focus mode clears the selection, so t3 is selected only afterwards. The
            // panel has no fold, so t4 to t6 are on screen there.
            m.focusMode().enterFocusMode();
            m.selection().select(t[2]);
            break;
        }
    }
    AppModel& model() { return h.model(); }
    bool inFocus() const { return surface == Surface::FocusPanel; }

    Surface surface;
    ModelHarness h;
    QUuid mon, thu;
    QList<QUuid> t;
};

} // namespace

// Whatever key comes, to whichever board: the keys act only on what is on screen, an
// edit or a detail opens only on a row that can hold it, and Escape always gets the
// keys back.
TEST(KeyMap, EveryKeyOnTheSelectionActsOnlyOnWhatIsOnScreen)
{
    struct Key {
        const char* name;
        KeyPress press;
    };
    const Key keys[] = {
        {"Up", key(Qt::Key_Up)},
        {"Down", key(Qt::Key_Down)},
        {"Left", key(Qt::Key_Left)},
        {"Right", key(Qt::Key_Right)},
        {"Ctrl+Up", key(Qt::Key_Up, true)},
        {"Ctrl+Down", key(Qt::Key_Down, true)},
        {"Ctrl+Left", key(Qt::Key_Left, true)},
        {"Ctrl+Right", key(Qt::Key_Right, true)},
        {"Shift+Right", key(Qt::Key_Right, false, true)},
        {"Space", key(Qt::Key_Space)},
        {"Backspace", key(Qt::Key_Backspace)},
        {"Return", key(Qt::Key_Return)},
        {"Ctrl+Return", key(Qt::Key_Return, true)},
        {"1", typing("1")},
        {"e", typing("e")},
        {"n", typing("n")},
        {"Escape", key(Qt::Key_Escape)},
    };
    // What the key leaves selected, by title, where it is not the start's ("" for
    // nothing); a key not listed leaves the selection where it was.
    const auto selectedAfter = [](Surface s, const QString& k) -> std::optional<QString> {
        const bool folded = s == Surface::FoldedAway;
        if (k == "Up")
            return folded ? "t1" : "t2";  // from nothing usable, the first of today
        if (k == "Down")
            return folded ? "t1" : s == Surface::FocusPanel ? "t4" : "t3";  // never into the fold
        if (k == "Left" && s != Surface::FocusPanel)
            return folded ? "t1" : "mon";
        if (k == "Right" && s != Surface::FocusPanel)
            return folded ? "t1" : "thu";
        if (k == "Escape")
            return "";
        return std::nullopt;
    };

    for (const Surface surface : {Surface::WeekBoard, Surface::MonthBoard, Surface::FoldedAway, Surface::FocusPanel}) {
        for (const Key& k : keys) {
            SCOPED_TRACE(std::string(name(surface)) + ", " + k.name);
            Folded board(surface);
            AppModel& m = board.model();
            // The starting title is read only for reference; the checks below use selectedAfter.
            const QString start = m.planner().thing(*m.selection().ids().begin())->title;
            // Everything the board does not show, as it is.
            QList<std::pair<Thing, Place>> hidden;
            for (const Place& place : {Place::onDay(Day{2026, 3, 2}), today, Place::onDay(thursday)}) {
                const QList<Thing> things = m.planner().things(place);
                for (int i = 0; i < things.size(); ++i) {
                    // Only things the selection reports as not shown are recorded, with their
                    // place, done flag and mark.
                    if (!m.selection().isShown(things[i].id))
                        hidden.append({things[i], place});
                }
            }

            // The key runs once, on the board or the panel as the surface says.
            m.handleKey(k.press, board.inFocus());

            for (const auto& [thing, place] : hidden) {
                const auto now = m.planner().thing(thing.id);
                ASSERT_TRUE(now) << thing.title.toStdString() << " was deleted unseen";
                EXPECT_EQ(now->done, thing.done) << thing.title.toStdString();
                EXPECT_EQ(now->mark, thing.mark) << thing.title.toStdString();
                // locate finds where the thing is now; a hidden thing must be on the same place as
                // before the key.
                EXPECT_EQ(m.planner().locate(thing.id)->place, place) << thing.title.toStdString() << " moved unseen";
            }
            if (const auto& edit = m.editing(); edit && edit->isThing()) {
                EXPECT_TRUE(m.selection().hasRow(edit->thingID())) << "a rename with no field on screen";
            }
            if (const auto& edit = m.editing(); edit && edit->isNew()) {
                // In month mode a new line on a day would be a cell line, which has no field to
                // type into. In focus mode the panel has no cells.
                const bool cell = m.mode() == Mode::Month && edit->place().isDay() && !m.focusMode().isFocusMode();
                EXPECT_TRUE(m.columns().contains(edit->place()) && !cell) << "a new line with no column on screen";
            }
            if (m.opened()) {
                EXPECT_TRUE(m.selection().hasRow(*m.opened())) << "a detail with no row to open at";
            }
            if (const auto after = selectedAfter(surface, k.name)) {
                QStringList titles;
                for (const QUuid& id : m.selection().ids())
                    titles.append(m.planner().thing(id)->title);
                // Titles are joined in selection order, so an empty selection compares equal to
                // the "" that Escape expects.
                EXPECT_EQ(titles.join(u','), *after);
            }
            // Whatever the key did, nothing selected may be off screen afterwards.
            for (const QUuid& id : m.selection().orderedIDs())
                EXPECT_TRUE(m.selection().isShown(id));

            // The keys are alive afterwards: Escape closes whatever opened, and the
            // arrows move again.
            m.handleKey(key(Qt::Key_Escape), board.inFocus());
            EXPECT_EQ(m.editing(), std::nullopt);
            EXPECT_EQ(m.opened(), std::nullopt);
            // Down must be handled again after Escape, and it must leave something selected, even
            // on the panel or from the fold.
            EXPECT_EQ(m.handleKey(key(Qt::Key_Down), board.inFocus()), KeyPress::Result::Handled);
            EXPECT_FALSE(m.selection().ids().isEmpty());
            (void)start;
        }
    }
}

TEST(KeyMap, ReturnOpensOnlyWhatHasARowAndTheMonthsOwnColumnHasRows)
{
    Folded board(Surface::MonthBoard);
    AppModel& m = board.model();
    // A cell's line: nothing to rename or open there, and the menus' Open finds nothing.
    EXPECT_EQ(m.handleKey(key(Qt::Key_Return), false), KeyPress::Result::Ignored);
    EXPECT_EQ(m.handleKey(key(Qt::Key_Return, true), false), KeyPress::Result::Ignored);
    EXPECT_EQ(m.selection().primaryRow(), std::nullopt);
    EXPECT_EQ(m.editing(), std::nullopt);
    // A new thing goes where the month board has a line to type into.
    EXPECT_EQ(m.handleKey(typing("n"), false), KeyPress::Result::Handled);
    // n goes to the month's own column for March 2026, which has a line to type into.
    EXPECT_EQ(m.editing(), Editing::newThing(Place::inMonth(MonthKey{2026, 3})));
    m.setEditing(std::nullopt);

    // A thing in the month's own column does have a row, so both Return and Command-Return act on
    // it.
    const QUuid roughly = *m.add("roughly", Place::inMonth(MonthKey{2026, 3}));
    m.selection().select(roughly);
    EXPECT_EQ(m.handleKey(key(Qt::Key_Return), false), KeyPress::Result::Handled);
    EXPECT_EQ(m.editing(), Editing::thing(roughly));
    m.setEditing(std::nullopt);
    EXPECT_EQ(m.handleKey(key(Qt::Key_Return, true), false), KeyPress::Result::Handled);
    EXPECT_EQ(m.opened(), roughly);
}

TEST(KeyMap, CarryingKeepsTheThingsOnScreen)
{
    {
        SCOPED_TRACE("down onto the fold stays; up still carries");
        Folded board(Surface::WeekBoard);
        AppModel& m = board.model();
        // Moving t3 down would put it into the fold, so nothing moves. The undo stack still holds
        // only the eight adds of the fixture.
        m.handleKey(key(Qt::Key_Down, true), false);
        EXPECT_EQ(titlesOn(m, today), (QStringList{"t1", "t2", "t3", "t4", "t5", "t6"}));
        EXPECT_EQ(m.undoStack().size(), 8);  // the eight adds, nothing more
        // Up from t3 still carries: it swaps with t2.
        m.handleKey(key(Qt::Key_Up, true), false);
        EXPECT_EQ(titlesOn(m, today), (QStringList{"t1", "t3", "t2", "t4", "t5", "t6"}));
    }
    {
        SCOPED_TRACE("onto a day with no room left: on its last line shown");
        Folded board(Surface::WeekBoard);
        AppModel& m = board.model();
        m.selection().select(board.thu);
        // Today already uses its three visible lines, so thu goes in on the last one shown, index
        // 2, and pushes t3 under the fold.
        m.handleKey(key(Qt::Key_Left, true), false);
        EXPECT_EQ(titlesOn(m, today), (QStringList{"t1", "t2", "thu", "t3", "t4", "t5", "t6"}));
        EXPECT_TRUE(m.selection().isShown(board.thu));
        EXPECT_EQ(m.selection().primaryRow(), board.thu);
    }
    {
        SCOPED_TRACE("into a month cell with three: on its third line");
        Folded board(Surface::MonthBoard);
        AppModel& m = board.model();
        m.selection().select(board.thu);
        m.handleKey(key(Qt::Key_Left, true), false);
        // In a month cell showing three lines, thu lands on the third line, index 2, as on the
        // week board.
        EXPECT_EQ(titlesOn(m, today), (QStringList{"t1", "t2", "thu", "t3", "t4", "t5", "t6"}));
    }
}

TEST(KeyMap, CarryingOffTheBoardTakesTheBoardAlongAndAPastDayCountsNoMove)
{
    ModelHarness h;
    AppModel& m = h.start();
    const Day monday{2026, 3, 2};
    const Day sunday{2026, 3, 8};
    const QUuid early = *m.add("early", Place::onDay(monday));
    const QUuid late = *m.add("late", Place::onDay(sunday));
    const QUuid stays = *m.add("left on monday", Place::onDay(monday));

    m.selection().select(late);
    // Sunday plus one is Monday 9 March, outside the week of 2 to 8 March. The board moves with
    // the thing so it stays on screen.
    m.handleKey(key(Qt::Key_Right, true), false);
    EXPECT_EQ(titlesOn(m, Place::onDay(sunday.adding(1))), QStringList{"late"});
    EXPECT_TRUE(m.weekDays().contains(sunday.adding(1))) << "the board stayed behind";
    EXPECT_EQ(m.selection().primaryRow(), late);
    // Carrying back to Sunday brings the board back to the week that holds it.
    m.handleKey(key(Qt::Key_Left, true), false);
    EXPECT_TRUE(m.weekDays().contains(sunday)) << "the board did not come back";
    EXPECT_EQ(m.selection().primaryRow(), late);

    m.selection().select(early);
    // Monday minus one is Sunday 1 March, in the previous week, and the board follows there too.
    m.handleKey(key(Qt::Key_Left, true), false);
    EXPECT_EQ(titlesOn(m, Place::onDay(monday.adding(-1))), QStringList{"early"});
    EXPECT_TRUE(m.weekDays().contains(monday.adding(-1)));
    EXPECT_EQ(m.selection().primaryRow(), early);

    // The next day: both open things come back to it; only the one nobody carried
    // was put off.
    h.today = Day{2026, 3, 5};
    // A second start with today moved to Thursday 5 March. Both open things from past days now sit
    // in today's column.
    AppModel& next = h.start();
    EXPECT_EQ(titlesOn(next, Place::onDay(h.today)), (QStringList{"early", "left on monday"}));
    EXPECT_EQ(next.planner().things(Place::onDay(h.today))[0].zs, 0);
    // zs is 0 for early, whose carry onto a past day counted no move, and 1 for the thing left on
    // Monday.
    EXPECT_EQ(next.planner().things(Place::onDay(h.today))[1].zs, 1);
    (void)stays;
}
