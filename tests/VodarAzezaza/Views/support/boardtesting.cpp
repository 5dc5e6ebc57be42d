/*
 * Helpers for the board tests: pinning Reduce Motion, a window that holds a view, and grabbing a
 * view as pixels and reading them back. renderBoard installs the bundled pixel font and one
 * scheme's palette app-wide, grabs the view in a fresh window, lets `look` inspect that window and
 * picture before the window is destroyed, then sets the light widget palette app-wide again. The
 * reading helpers work on RGB32 copies with the alpha byte masked off. commonColour takes a
 * region's most frequent colour, inkPixels counts pixels far from it, and inPicture maps a widget
 * rectangle into the grab's device pixels. expectBoardShown combines the three over every visible
 * row title and month-cell line.
 */
#include "boardtesting.h"

#include "appearance.h"
#include "monthcell.h"
#include "pembyfont.h"
#include "popover.h"
#include "reducemotion.h"
#include "rowtext.h"
#include "thingrow.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

// The destructor always sets it back to off, whatever it was before the pin, so pins do not nest.
MotionPin::MotionPin(bool reduce) { ReduceMotion::setForTesting(reduce); }

MotionPin::~MotionPin() { ReduceMotion::setForTesting(false); }

TestWindow::TestWindow(QSize size)
{
    // No margins or spacing, so a held view fills the window edge to edge.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    resize(size);
}

void TestWindow::hold(QWidget* view)
{
    // layout() is the QVBoxLayout made in the constructor; a second call stacks the view below the
    // first.
    layout()->addWidget(view);
    show();
    activateWindow();
    // A failure here is recorded but not fatal, and the test goes on with an inactive window.
    EXPECT_TRUE(QTest::qWaitForWindowActive(this));
    // Lets pending show and layout events run before the caller inspects the view.
    QCoreApplication::processEvents();
}

int countColour(const QImage& image, const QColor& colour)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRgb want = colour.rgb();
    int n = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            n += (line[x] & 0xffffff) == (want & 0xffffff);
    }
    return n;
}

QImage renderBoard(const std::function<QWidget*()>& make, QSize size, ColorScheme scheme,
                   const std::function<void(const QWidget& window, const QImage& picture)>& look)
{
    PembyFont::install(PembyFont::embedded(), QDir::tempPath());
    Appearance appearance({scheme, nullptr, {}});
    appearance.makeAppWide();
    QCoreApplication::processEvents();
    QImage image;
    {
        // The window is scoped so it, and the view the layout reparents into it, is destroyed
        // before the palette is reset.
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette p = window.palette();
        // Pixels the view leaves unpainted show this background, which is what expectBoardShown
        // checks as the most common colour.
        p.setColor(QPalette::Window, QColor(Palette::pembyBackground));
        window.setPalette(p);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(make());
        window.resize(size);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Layout requests and deferred deletions of the first model signals.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        image = window.grab().toImage();
        // `look` runs while the window and its children still exist, so it can map widgets into
        // the picture.
        if (look)
            look(window, image);
    }
    // Sets the light widget palette app-wide whichever scheme was rendered, so the next render or
    // test does not start from the dark one.
    QApplication::setPalette(Appearance::widgetPalette(ColorScheme::Light));
    return image;
}

QString savePictures(const QString& name, const QImage& light, const QImage& dark)
{
    // Width is the sum and height the taller of the two; light 300×200 beside dark 300×180 gives
    // 600×200, with a 20-pixel white strip under the dark one.
    QImage both(light.width() + dark.width(), std::max(light.height(), dark.height()), QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter p(&both);
    p.drawImage(0, 0, light);
    p.drawImage(light.width(), 0, dark);
    p.end();
    const QDir dir(qEnvironmentVariableIsSet("PEMBY_PICTURES_DIR") ? qEnvironmentVariable("PEMBY_PICTURES_DIR")
                                                                   : QDir::currentPath());
    const QString path = dir.filePath(name);
    // Returns an empty path when saving fails, and prints nothing then.
    if (!both.save(path))
        return {};
    // Prints the path so a person can find the picture after the run.
    std::cout << "picture: " << path.toStdString() << '\n';
    return path;
}

namespace {

int distance(QRgb a, QRgb b)
{
    // Sum of channel differences, from 0 for equal colours to 765 for black against white.
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The most common colour of an RGB32 image.
QRgb commonOf(const QImage& rgb)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            ++counts[line[x] & 0xffffff];
    }
    QRgb common = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Strict greater-than keeps the first key seen among equal counts, and QHash order is
        // unspecified, so a tie may go either way; an empty image returns 0, black.
        if (it.value() > most) {
            most = it.value();
            common = it.key();
        }
    }
    return common;
}

QImage regionOf(const QImage& image, const QRect& region)
{
    // The region is clipped to the image first, so a rectangle partly outside reads only its
    // overlap.
    return image.copy(region.intersected(image.rect())).convertToFormat(QImage::Format_RGB32);
}

} // namespace

QColor commonColour(const QImage& image, const QRect& region)
{
    return QColor(commonOf(regionOf(image, region.isNull() ? image.rect() : region)));
}

int inkPixels(const QImage& image, const QRect& region)
{
    // An empty overlap returns 0 before commonOf, which on an empty image would return black.
    if (region.intersected(image.rect()).isEmpty())
        return 0;
    const QImage rgb = regionOf(image, region);
    const QRgb common = commonOf(rgb);
    int n = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            n += distance(line[x] & 0xffffff, common) > 150;
    }
    return n;
}

QRect inPicture(const QImage& image, const QWidget& window, const QWidget& widget, const QRect& local)
{
    const QRect r = local.isNull() ? widget.rect() : local;
    const qreal scale = image.devicePixelRatio();
    // Widget coordinates are logical pixels but the grab is in device pixels; at ratio 2 a 100×20
    // rect at (10,5) becomes 200×40 at (20,10).
    const QRectF inWindow(QPointF(widget.mapTo(&window, r.topLeft())) * scale, QSizeF(r.size()) * scale);
    // toAlignedRect rounds outward to whole pixels, and the result is clipped to the picture.
    return inWindow.toAlignedRect().intersected(image.rect());
}

int expectBoardShown(const QWidget& window, const QImage& image, ColorScheme scheme)
{
    const QColor background = Palette::pembyBackground.in(scheme);
    EXPECT_EQ(commonColour(image).name(), background.name()) << "the side's background, where nothing is drawn";
    int titles = 0;
    for (const ThingRow* row : window.findChildren<ThingRow*>()) {
        // Only a RowText that is a direct child of the row counts as its title; hidden rows, rows
        // without one and untitled things are skipped and not counted.
        const auto* title = row->findChild<RowText*>(QString(), Qt::FindDirectChildrenOnly);
        if (!row->isVisible() || !title || row->thing().title.isEmpty())
            continue;
        ++titles;
        EXPECT_GT(inkPixels(image, inPicture(image, window, *title)), 10) << "the title " << title->text().toStdString();
    }
    for (const MonthCell* cell : window.findChildren<MonthCell*>()) {
        if (!cell->isVisible())
            continue;
        // Lines checked are the fewer of shownThings and the cell's things, so a cell with 7
        // things and a smaller shownThings checks only shownThings lines.
        const auto shown = std::min<qsizetype>(MonthCell::shownThings, cell->things().size());
        for (int i = 0; i < shown; ++i) {
            ++titles;
            EXPECT_GT(inkPixels(image, inPicture(image, window, *cell, cell->lineRect(i))), 10)
                << cell->things()[i].title.toStdString() << " on " << cell->day().iso().toStdString();
        }
        if (shown == 0) {
            // An empty cell's first line must hold no ink at all, not even faint marks past the
            // threshold.
            EXPECT_EQ(inkPixels(image, inPicture(image, window, *cell, cell->lineRect(0))), 0)
                << "nothing under the number of " << cell->day().iso().toStdString();
        }
    }
    // The count lets a caller confirm that titles were actually checked rather than none found.
    return titles;
}
