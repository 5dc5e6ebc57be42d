// The off-screen renderer: what it draws at which size, and that a render that cannot
// be made says why and leaves no file behind.
#include "renderer.h"

#include "appearance.h"
#include "appmodel.h"
#include "boardtesting.h"
#include "launch.h"
#include "modelharness.h"
#include "palette.h"
#include "pembyfont.h"
#include "sheets.h"
#include "sheetstub.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <optional>

#include <gtest/gtest.h>

namespace {

const Day today{2026, 3, 4};
// Every test starts from these options: the first member is 10 and the rest are defaulted.
const Renderer::Options quick{10};

class RendererTest : public ::testing::Test {
protected:
    // Paths for rendered files, kept under the harness root.
    QString out(const QString& name) const { return h.root() + "/" + name; }
    ModelHarness h;
    // A default Launch; tests set renderNote on it to ask for a note sheet instead of the board.
    Launch launch;
};

TEST_F(RendererTest, DrawsTheBoardOfTheModeAtTheBoardsSize)
{
    // The font and the appearance, as the program sets them before a render.
    PembyFont::install(PembyFont::embedded(), QDir::tempPath());
    Appearance appearance({ColorScheme::Light, nullptr, {}});
    appearance.makeAppWide();
    AppModel& m = h.start();
    m.add(QStringLiteral("call the dentist"), Place::onDay(today));
    // Each mode renders to its own file named by the mode's raw value, and every one must come out
    // at the same board size.
    for (const Mode mode : {Mode::Week, Mode::Month, Mode::Notes}) {
        SCOPED_TRACE(modeRawValue(mode).toStdString());
        m.setMode(mode);
        const QString path = out(modeRawValue(mode) + ".png");
        const Status drawn = Renderer::render(m, launch, path, quick);
        ASSERT_TRUE(drawn) << drawn.errorText().toStdString();
        const QImage picture(path);
        EXPECT_EQ(picture.size(), QSize(1100, 640));
        // The board itself: on the side's background, with its headings and lines.
        EXPECT_EQ(commonColour(picture).name(), Palette::pembyBackground.light().name());
        // More than 1000 ink pixels means the board was actually drawn and is not just background.
        EXPECT_GT(inkPixels(picture, picture.rect()), 1000);
    }
}

TEST_F(RendererTest, DrawsTheNoteSheetOfTheNamedThingAndTheBoardWhenNoneHasThatTitle)
{
    SheetStubs stubs;
    Renderer::Options stubbed = quick;
    stubbed.sheets = stubs.factories();
    AppModel& m = h.start();
    const auto id = m.add(QStringLiteral("reply to ines"), Place::onDay(today));
    // The exact title selects the thing: the render is sheet-sized (640x520), one ThingNote sheet
    // is made, and the model is left editing that thing's note.
    launch.renderNote = QStringLiteral("reply to ines");
    ASSERT_TRUE(Renderer::render(m, launch, out("note.png"), stubbed));
    EXPECT_EQ(QImage(out("note.png")).size(), QSize(640, 520));
    EXPECT_EQ(stubs.made(SheetKind::ThingNote), 1);
    EXPECT_EQ(m.editingNote(), id);

    // This differs from the stored title only in its first letter's case, and the render falls
    // back to the 1100x640 board.
    launch.renderNote = QStringLiteral("Reply to ines");
    ASSERT_TRUE(Renderer::render(m, launch, out("board.png"), stubbed));
    EXPECT_EQ(QImage(out("board.png")).size(), QSize(1100, 640));
}

TEST_F(RendererTest, ARenderThatCannotBeMadeSaysWhyAndWritesNothing)
{
    AppModel& m = h.start();
    m.add(QStringLiteral("reply to ines"), Place::onDay(today));
    // Each case gives an arrange step, a target path, and the prefix its error text must start
    // with.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString path;
        const char* says;
    };
    const QList<Case> cases{
        {"no note sheet", [&] { launch.renderNote = QStringLiteral("reply to ines"); }, out("a.png"),
         "nothing to render: there is no note sheet"},
        {"a folder that is not there", [&] { launch.renderNote.reset(); }, out("missing/c.png"), "couldn't write"},
        {"a folder in place of the file", [&] { QDir(h.root()).mkdir("d.png"); }, out("d.png"), "couldn't write"},
    };
    // No sheet for the first, the app's own after.
    Renderer::Options options = quick;
    // With no sheet factory, the first case, which names a note, fails with "nothing to render:
    // there is no note sheet".
    options.sheets = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // From the second case on, the default sheets are back, so the remaining failures come
        // from writing: a missing parent folder, or a folder already at the file's path.
        if (c.path != out("a.png"))
            options.sheets = quick.sheets;
        const Status drawn = Renderer::render(m, launch, c.path, options);
        ASSERT_FALSE(drawn);
        EXPECT_TRUE(drawn.errorText().startsWith(QString::fromUtf8(c.says))) << drawn.errorText().toStdString();
        // No file is left at the path in any case; in the last case a folder stays there, which
        // isFile() also reports as false.
        EXPECT_FALSE(QFileInfo(c.path).isFile());
    }
}

TEST_F(RendererTest, ReplacesAFileThatIsThereWhole)
{
    AppModel& m = h.start();
    const QString path = out("demo.png");
    {
        // The scope closes the file before the render. Its text is not an image, so the 1100x640
        // check proves the old contents were replaced in full.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older picture");
    }
    ASSERT_TRUE(Renderer::render(m, launch, path, quick));
    EXPECT_EQ(QImage(path).size(), QSize(1100, 640));
}

} // namespace
