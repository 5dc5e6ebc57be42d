/*
 * Tests of the format palette shown over a note. While it is open the note keeps the typing and
 * its shortcuts, and only Escape goes to the palette. Its controls light to match the format at
 * the caret. A press formats the view the palette was made for, animated unless motion is reduced;
 * dragging off a pressed control cancels the press, and presses do nothing once the note is gone.
 * The helpers list the lit controls, pin the reduce-motion setting for one test and find where Qt
 * would deliver a key.
 */
#include "editorfixture.h"

#include "formatcontrol.h"
#include "formatpopover.h"
#include "popover.h"
#include "reducemotion.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Checks the twelve actions in this list's order and returns those whose control is on, so a test
// compares the whole lit set at once; control() is dereferenced unchecked, so each name here must
// be one the palette has.
QList<QString> lit(const FormatPopoverViewController& palette)
{
    QList<QString> on;
    for (const char16_t* action : {u"formatTitle:", u"formatHeading:", u"formatSubheading:", u"formatBody:",
                                   u"toggleBold:", u"toggleItalic:", u"toggleUnderline:", u"toggleBullets:",
                                   u"toggleNumbers:", u"toggleChecklist:", u"insertDivider:",
                                   u"toggleCollapsibleSection:"}) {
        if (palette.control(QString::fromUtf16(action))->isOn())
            on.append(QString::fromUtf16(action));
    }
    return on;
}

// Pins the reduce-motion setting for the life of a test, so scale and fill checks see either
// instant or animated changes; on destruction it sets false, not whatever was set before.
struct MotionPinned {
    explicit MotionPinned(bool reduce) { ReduceMotion::setForTesting(reduce); }
    ~MotionPinned() { ReduceMotion::setForTesting(false); }
};

// Where Qt sends a key while a popup is open: to the popup (its focused child, if any).
QWidget* keyTarget()
{
    // A popup with a focused child hands keys to that child, else to the popup itself; with no
    // popup open, keys go to the ordinary focus widget.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

} // namespace

// The palette never holds the keys: a title chosen in it, then typed, is the note's
// title, and every key but Escape reaches the note while it stays open.
TEST(FormatPopover, TheNoteKeepsTheKeysWhileItIsOpen)
{
    MotionPinned motion(true);
    ShownEditor shown;
    // The bar marks the caret and is not text: typing "Trip" below reads back as exactly "Trip".
    shown.load(QStringLiteral("|"));
    shown.view()->setFocus();
    Popover* popover = shown.editor().showFormat(&shown.editor());
    auto* palette = qobject_cast<FormatPopoverViewController*>(popover->content());
    ASSERT_TRUE(palette);
    // Keys are sent only once the popover is Qt's active popup; before that, keyTarget() would
    // hand them straight to the note and the test would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == popover; }));

    QTest::mouseClick(palette->control(u"formatTitle:"_qs), Qt::LeftButton);
    QTest::keyClicks(keyTarget(), QStringLiteral("Trip"));
    EXPECT_EQ(shown.text(), QStringLiteral("Trip"));
    EXPECT_TRUE(palette->control(u"formatTitle:"_qs)->isOn());
    // Return starts a second paragraph, so "tent" lands after the break.
    QTest::keyClick(keyTarget(), Qt::Key_Return);
    QTest::keyClicks(keyTarget(), QStringLiteral("tent"));
    // The note's own shortcuts too.
    QTest::keyClick(keyTarget(), Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
    // Ctrl+Shift+Left selected "tent"; Ctrl+B then bolds it, which shows the note's own shortcut
    // ran while the text stays the same.
    QTest::keyClick(keyTarget(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(shown.view()->formattingState().bold);
    EXPECT_EQ(shown.text(), QStringLiteral("Trip\ntent"));
    QTest::keyClick(keyTarget(), Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End goes to the end: 4 for "Trip", 1 for the break and 4 for "tent" make 9.
    EXPECT_EQ(shown.caret(), 9);
    EXPECT_TRUE(popover->isVisible());

    // Escape is still the palette's: it closes, and the note has the keys for the next.
    QTest::keyClick(keyTarget(), Qt::Key_Escape);
    EXPECT_FALSE(popover->isVisible());
    // Focus comes back to the note after the close; it is waited for rather than assumed before
    // the next key.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.view()->hasFocus(); }));
    QTest::keyClick(keyTarget(), Qt::Key_S);
    EXPECT_EQ(shown.text(), QStringLiteral("Trip\ntents"));
}

TEST(FormatPopover, ControlsFollowTheCaret)
{
    ShownEditor shown;
    // A size-28 title, a numbered item and a third paragraph; caret 8 is 4 for "Plan", 1 for the
    // break and 3 for "1.\t", so it sits at the start of "first".
    shown.load(QList<Para>{{"Plan", 28}, {"1.\tfirst"}, {"<hr>"}});
    shown.caret(8);
    Popover* popover = shown.editor().showFormat(&shown.editor());
    auto* palette = qobject_cast<FormatPopoverViewController*>(popover->content());
    ASSERT_TRUE(palette);
    EXPECT_EQ(lit(*palette), (QList<QString>{u"formatBody:"_qs, u"toggleNumbers:"_qs}));

    shown.caret(2);
    // Caret 2 is inside "Plan": Title lights, and Bold does too, because the title's characters
    // are bold.
    EXPECT_EQ(lit(*palette), (QList<QString>{u"formatTitle:"_qs, u"toggleBold:"_qs}));
    // The divider control never lights, not even on a divider.
    shown.select(14, 14);
    // Offset 14 is the third paragraph's start: 4 for "Plan", 1 break, 8 for "1.\tfirst" and 1
    // more break.
    shown.view()->insertDivider();
    shown.caret(15);
    EXPECT_FALSE(palette->control(u"insertDivider:"_qs)->isOn());
    popover->close();
}

TEST(FormatPopover, APressFormatsTheNoteItWasOpenedFor)
{
    // Motion is not reduced, so the fill animates and shownFill still lags behind fill just after
    // the click.
    MotionPinned motion(false);
    ShownEditor shown;
    shown.load(QStringLiteral("|all bold|"));
    shown.view()->toggleBold();
    // Built directly on the view rather than through showFormat; its presses act on that view.
    FormatPopoverViewController palette(shown.view());
    FormatControl* bold = palette.control(u"toggleBold:"_qs);
    ASSERT_TRUE(bold->isOn());
    palette.show();
    QTest::mouseClick(bold, Qt::LeftButton);
    EXPECT_FALSE(shown.view()->formattingState().bold);
    EXPECT_FALSE(bold->isOn());
    // Animated: the fill is still on its way to the new colour.
    EXPECT_NE(bold->shownFill(), bold->fill());
    // Controls never take focus, which is how a click in the palette leaves the keys with the
    // note.
    EXPECT_EQ(bold->focusPolicy(), Qt::NoFocus);
}

TEST(FormatPopover, DraggingOutOfAPressedControlReleasesItAndSendsNothing)
{
    MotionPinned motion(true);
    ShownEditor shown;
    shown.load(QStringLiteral("|word|"));
    FormatPopoverViewController palette(shown.view());
    palette.show();
    FormatControl* italic = palette.control(u"toggleItalic:"_qs);
    QTest::mousePress(italic, Qt::LeftButton, {}, italic->rect().center());
    EXPECT_TRUE(italic->isPressed());
    // Under Reduce Motion it shrinks and recolours at once.
    EXPECT_DOUBLE_EQ(italic->shownScale(), 0.97);
    EXPECT_EQ(italic->shownFill(), italic->fill());

    // A move to (-20, -20), outside the control, with the left button still held: the press is
    // dropped and the scale returns to 1.
    QMouseEvent out(QEvent::MouseMove, QPointF(-20, -20), italic->mapToGlobal(QPointF(-20, -20)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(italic, &out);
    EXPECT_FALSE(italic->isPressed());
    EXPECT_DOUBLE_EQ(italic->shownScale(), 1.0);
    QMouseEvent back(QEvent::MouseMove, QPointF(italic->rect().center()), italic->mapToGlobal(QPointF(italic->rect().center())),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // Moving back inside with the button still held presses it again.
    QApplication::sendEvent(italic, &back);
    EXPECT_TRUE(italic->isPressed());
    QApplication::sendEvent(italic, &out);
    // Out once more and released outside: no toggle reaches the note, so italic stays off.
    QTest::mouseRelease(italic, Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_FALSE(shown.view()->formattingState().italic);
}

TEST(FormatPopover, AGoneNoteMakesPressesDoNothing)
{
    // Held by pointer so the note can be destroyed while the palette lives on.
    auto shown = std::make_unique<ShownEditor>();
    shown->load(QStringLiteral("|word|"));
    FormatPopoverViewController palette(shown->view());
    palette.show();
    shown.reset();
    QTest::mouseClick(palette.control(u"toggleBold:"_qs), Qt::LeftButton);
    // The click and the refresh after the note is gone must not crash; reaching SUCCEED is the
    // whole check.
    palette.refresh(true);
    SUCCEED();
}
