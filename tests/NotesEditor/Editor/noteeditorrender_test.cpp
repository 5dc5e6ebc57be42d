// Renders a note with every kind of paragraph, unfolded and folded, on a light and
// a dark palette, to png/ in the working directory, for a person to look at; and
// checks what the pictures must show.
#include "editorfixture.h"

#include "formatcontrol.h"
#include "formatpopover.h"
#include "popover.h"
#include "richtext.h"
#include "sectionmargin.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QPalette darkPalette()
{
    // Starts from the application palette and replaces only the roles below, so the dark runs
    // differ from the light ones in these colours alone; the checks read colours back from the
    // palette and never from these literals.
    QPalette p = QApplication::palette();
    p.setColor(QPalette::Window, QColor(0x24, 0x23, 0x21));
    p.setColor(QPalette::WindowText, QColor(0xEC, 0xEA, 0xE6));
    p.setColor(QPalette::Base, QColor(0x1C, 0x1B, 0x1A));
    p.setColor(QPalette::Text, QColor(0xEC, 0xEA, 0xE6));
    p.setColor(QPalette::Button, QColor(0x30, 0x2F, 0x2C));
    p.setColor(QPalette::ButtonText, QColor(0xEC, 0xEA, 0xE6));
    p.setColor(QPalette::Highlight, QColor(0x3A, 0x78, 0xD8));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Mid, QColor(0x4A, 0x48, 0x45));
    return p;
}

QList<Para> everyKind()
{
    // Fourteen paragraphs, and a second number makes a paragraph a heading at that size. Headings
    // count from 0 in the order they come: the title is 0, "Packing" 1, "Route" 2 and the Hebrew
    // heading 3.
    return {
        {"Trip to the coast", 28},
        {"Notes for the long weekend, with a bold word and an italic one."},
        {"Packing", 21},
        {QStringLiteral("\u2611\tsunscreen")},
        {QStringLiteral("\u2610\ta book for the train")},
        {"Route", 17},
        {"1.\tleave before eight"},
        {"2.\tcoffee at the harbour"},
        {QStringLiteral("\u2022\tbring the map")},
        {QStringLiteral("\u2022\tand the other map, which wraps onto a second line because it goes on for a while")},
        {ParagraphMarkers::divider()},
        {QStringLiteral("\u05E8\u05E9\u05D9\u05DE\u05D4"), 21},
        {QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05DC\u05DB\u05D5\u05DD")},
        {"The end."},
    };
}

// Pixels of `area` of the picture that are exactly `colour`, opaque.
int pixelsOf(const QImage& picture, const QRect& area, const QColor& colour)
{
    // Converted to ARGB32 so pixel() gives values comparable with an opaque rgb; the logical area
    // is scaled by the device pixel ratio, so a 10 by 10 area at ratio 2 covers 20 by 20 pixels.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    const qreal scale = picture.devicePixelRatio();
    const QRect pixels = QRectF(QPointF(area.topLeft()) * scale, QSizeF(area.size()) * scale).toAlignedRect();
    int n = 0;
    // Clamped to the image, so an area running past an edge counts only what lies inside.
    for (int y = std::max(0, pixels.top()); y <= std::min(argb.height() - 1, pixels.bottom()); ++y) {
        for (int x = std::max(0, pixels.left()); x <= std::min(argb.width() - 1, pixels.right()); ++x)
            n += argb.pixel(x, y) == (colour.rgb() | 0xff000000u);
    }
    return n;
}

void decorate(ShownEditor& shown)
{
    // Bold, italic and underline in the second paragraph.
    const QTextBlock b = shown.block(1);
    // Each word is found in the block's text and offset by the block's start; the added lengths 4,
    // 6 and 7 are those of "bold", "italic" and "weekend".
    const int start = b.position();
    const QString text = b.text();
    shown.select(start + int(text.indexOf(u"bold")), start + int(text.indexOf(u"bold")) + 4);
    shown.view()->toggleBold();
    shown.select(start + int(text.indexOf(u"italic")), start + int(text.indexOf(u"italic")) + 6);
    shown.view()->toggleItalic();
    shown.select(start + int(text.indexOf(u"weekend")), start + int(text.indexOf(u"weekend")) + 7);
    shown.view()->toggleUnderline();
    // The caret goes back to 0 so no selection colours the picture.
    shown.caret(0);
}

QString pngPath(const QString& name)
{
    // Made on every call; mkpath succeeds when the folder is already there.
    QDir().mkpath(QStringLiteral("png"));
    return QDir(QStringLiteral("png")).absoluteFilePath(name + QStringLiteral(".png"));
}

} // namespace

TEST(NoteEditorRender, EveryKindOfParagraphFoldedAndUnfoldedLightAndDark)
{
    // Four pictures: light and dark, each unfolded and folded, each saved under its own name.
    for (const bool dark : {false, true}) {
        for (const bool folded : {false, true}) {
            ShownEditor shown(760, 760);
            if (dark)
                shown.editor().setPalette(darkPalette());
            // "Packing" and the Hebrew heading are collapsible; folded, both fold.
            shown.load(everyKind(), {1, 3}, folded ? QList<int>{1, 3} : QList<int>{});
            decorate(shown);
            // Events run before the grab so the load, the folding and the formats are all laid out
            // in the picture.
            QApplication::processEvents();
            const QImage image = shown.editor().grab().toImage();
            const QString name = QStringLiteral("note-%1-%2").arg(folded ? u"folded"_qs : u"unfolded"_qs,
                                                                  dark ? u"dark"_qs : u"light"_qs);
            ASSERT_TRUE(image.save(pngPath(name)));

            const QList<NoteTextView::Chevron> chevrons = shown.view()->chevrons();
            // One chevron per collapsible heading, in document order, so [1] belongs to the Hebrew
            // heading.
            ASSERT_EQ(chevrons.size(), 2);
            EXPECT_FALSE(chevrons[0].rightToLeft);
            EXPECT_TRUE(chevrons[1].rightToLeft);
            // Left of the column for a left-to-right heading, right of it for a right-to-left one.
            EXPECT_LT(chevrons[0].rect.right(), shown.view()->viewport()->geometry().left());
            EXPECT_GT(chevrons[1].rect.left(), shown.view()->viewport()->geometry().right());
            // Block 3 is the first item under "Packing", hidden only when that section is folded.
            EXPECT_EQ(shown.block(3).isVisible(), !folded);
            // The background follows the palette.
            EXPECT_EQ(image.pixelColor(5, 5), shown.editor().palette().color(QPalette::Base));
        }
    }
}

TEST(NoteEditorRender, FormatPopoverLightAndDark)
{
    for (const bool dark : {false, true}) {
        ShownEditor shown;
        if (dark)
            shown.editor().setPalette(darkPalette());
        shown.load(QStringLiteral("1.\tan item|"));
        FormatPopoverViewController palette(shown.view());
        palette.setPalette(shown.editor().palette());
        Popover popover;
        popover.setPalette(shown.editor().palette());
        // The popover draws a controller of its own on the same view; that controller is what is
        // grabbed and checked.
        popover.setContent(new FormatPopoverViewController(shown.view()));
        // Sized to its content before the grab so the picture holds every control.
        popover.adjustSize();
        const QImage image = popover.grab().toImage();
        ASSERT_TRUE(image.save(pngPath(dark ? u"format-popover-dark"_qs : u"format-popover-light"_qs)));

        // The surface in the palette's window colour; the paragraph's style and its list
        // lit in the palette's highlight, and nothing else.
        const QPalette& colours = shown.editor().palette();
        // More than half of the picture's pixels must be exactly the window colour.
        EXPECT_GT(pixelsOf(image, popover.rect(), colours.color(QPalette::Window)), image.width() * image.height() / 2);
        const auto* content = popover.findChild<FormatPopoverViewController*>();
        ASSERT_TRUE(content);
        for (const QString& action : {u"formatTitle:"_qs, u"formatHeading:"_qs, u"formatSubheading:"_qs, u"formatBody:"_qs,
                                     u"toggleBold:"_qs, u"toggleItalic:"_qs, u"toggleUnderline:"_qs, u"toggleBullets:"_qs,
                                     u"toggleNumbers:"_qs, u"toggleChecklist:"_qs, u"insertDivider:"_qs,
                                     u"toggleCollapsibleSection:"_qs}) {
            SCOPED_TRACE(action.toStdString());
            const FormatControl* control = content->control(action);
            ASSERT_TRUE(control);
            // The note is one numbered body paragraph, so only Body and Numbers may be lit.
            const bool lit = action == u"formatBody:"_qs || action == u"toggleNumbers:"_qs;
            EXPECT_EQ(control->isOn(), lit);
            const QRect area(control->mapTo(&popover, QPoint()), control->size());
            // More than 100 highlight pixels in a control's area counts as lit; 100 or fewer
            // counts as unlit.
            EXPECT_EQ(pixelsOf(image, area, colours.color(QPalette::Highlight)) > 100, lit);
        }
    }
}
