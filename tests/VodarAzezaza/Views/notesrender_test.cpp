// Draws the note sheet (640 x 520) and the notes screen (1100 x 640), light and dark,
// into PNG files to look at: note-sheet-light.png, note-sheet-dark.png,
// notes-screen-light.png and notes-screen-dark.png in the working folder (or in
// PEMBY_RENDER_DIR), and the sheet with a misspelt word and its find bar open
// (note-sheet-find-light.png, note-sheet-find-dark.png). Each picture is checked for
// its size and its background.
#include "appearance.h"
#include "boardtesting.h"
#include "findbar.h"
#include "modelharness.h"
#include "noteeditor.h"
#include "notelist.h"
#include "notesheet.h"
#include "notesmodel.h"
#include "notesview.h"
#include "notetext.h"
#include "notetextview.h"
#include "owntrash.h"
#include "pembyfont.h"
#include "richtext.h"
#include "spellingmarks.h"
#include "thingnotes.h"
#include "wordlist.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTextBlock>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace std::chrono_literals;

// The week file starts on monday, and the task is placed on today, two days later in the same
// week.
const Day monday{2026, 3, 2};
const Day today{2026, 3, 4};

QString outputPath(const QString& name)
{
    // When PEMBY_RENDER_DIR is not set, the pictures land in the process's working folder.
    const QString dir = qEnvironmentVariable("PEMBY_RENDER_DIR", QDir::currentPath());
    return QDir(dir).filePath(name);
}

// A note as people write them: a title, a heading, a list, a checklist, a body line.
std::unique_ptr<QTextDocument> groceries()
{
    // The bullet lines start with a bullet and a tab. The two checklist lines start with a checked
    // and an unchecked ballot box, so both states of a checklist item get drawn.
    return noteText({{QStringLiteral("Saturday market"), 28},
                     {QStringLiteral("oat milk, the one with the blue cap")},
                     {QStringLiteral("Stalls"), 21},
                     {QStringLiteral("\u2022\tbread from the corner bakery")},
                     {QStringLiteral("\u2022\ttwo kinds of apples")},
                     {QStringLiteral("Before leaving"), 17},
                     {QStringLiteral("\u2611\tcheck the bike tyres")},
                     {QStringLiteral("\u2610\tbring the big bag")},
                     {QStringLiteral("and don't buy more plants.")}});
}

// Each test gets a fresh fixture, so each test gets its own ModelHarness `h` and its own notes.
class NotesRender : public ::testing::Test {
protected:
    // This runs once for the whole suite, before any test, so the trash and the font are set up a
    // single time.
    static void SetUpTestSuite()
    {
        useOwnTrash();
        PembyFont::install(PembyFont::embedded(), QDir::tempPath());
    }

    // Shows the note sheet of `id` in the light and then the dark appearance, and hands
    // each to `look`.
    void inEachScheme(const QUuid& id, const std::function<void(NoteSheet&, ColorScheme)>& look)
    {
        // The Appearance and the sheet are locals of each pass, so the dark pass builds a new
        // sheet under the dark scheme rather than repainting the light one.
        for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            SCOPED_TRACE(scheme == ColorScheme::Dark ? "dark" : "light");
            Appearance appearance({scheme, nullptr, {}});
            appearance.makeAppWide();
            // This delivers the app-wide appearance change before the sheet is built, so the sheet
            // is constructed under the new scheme.
            QCoreApplication::processEvents();
            // The editing note is set before the sheet is constructed for the same thing id.
            h.model().setEditingNote(id);
            NoteSheet sheet(h.model(), NoteSheet::Target::thing(id));
            sheet.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
            // After exposure, the extra 50 ms gives pending layout and paint events time to run
            // before `look` grabs the sheet.
            QTest::qWait(50);
            look(sheet, scheme);
        }
    }

    // This writes a note file straight into the notes folder, bypassing the model. It must run
    // before `h.start()` for the model to read the file.
    void put(const QString& id, const QByteArray& data, const QDateTime& modified) const
    {
        QDir().mkpath(h.notesAppFolder());
        QFile f(h.notesAppFolder() + u'/' + id + QStringLiteral(".rtf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
        ASSERT_TRUE(f.flush());
        // The modification time is set after the flush, so no later write of buffered data can
        // move the time back to now.
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    // The picture's corner is the screen's own background.
    static void expectBackground(const QImage& image, ColorScheme scheme, QPoint at)
    {
        // The expected background is the screen's background colour in the given scheme.
        const QColor expected = Palette::pembyBackground.in(scheme);
        const QColor got = image.pixelColor(at);
        // The sum of the red, green and blue differences must stay under 12. For example, being
        // off by 3 in each channel sums to 9 and passes. Alpha is not compared.
        EXPECT_LT(std::abs(got.red() - expected.red()) + std::abs(got.green() - expected.green())
                      + std::abs(got.blue() - expected.blue()),
                  12)
            << got.name().toStdString() << " for " << expected.name().toStdString();
    }

    static void save(const QImage& image, const QString& name)
    {
        const QString path = outputPath(name);
        // The save fails, for example, when the output folder does not exist; the path is printed
        // with the failure.
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        std::cout << "wrote " << path.toStdString() << std::endl;
    }

    ModelHarness h;
};

} // namespace

TEST_F(NotesRender, TheNoteSheet)
{
    // This is the harness's own `put`, which writes a planner week file, not the fixture's
    // note-file `put`.
    h.put(QStringLiteral("2026-W10.md"), weekFile(monday, {{today, {"- [ ] saturday market run"}}}));
    h.start();
    const QUuid id = idOf(h.model().planner(), QStringLiteral("saturday market run"));
    auto text = groceries();
    // The note is stored both as encoded rich text and as its plain text.
    ASSERT_TRUE(h.model().thingNotes().saveNote(id, RichText::encode(*text, {}, {}, std::nullopt), pemby::documentText(*text)));

    inEachScheme(id, [&](NoteSheet& sheet, ColorScheme scheme) {
        const QImage image = sheet.grab().toImage();
        // Dividing by the device pixel ratio gives the logical size. For example, a 1280 x 1040
        // grab at ratio 2 compares as 640 x 520.
        EXPECT_EQ(image.size() / image.devicePixelRatio(), NoteSheet::sheetSize);
        // The background is sampled 2 px in from the left and 3 px up from the bottom, clear of
        // the edge.
        expectBackground(image, scheme, QPoint(2, image.height() - 3));
        save(image, scheme == ColorScheme::Dark ? QStringLiteral("note-sheet-dark.png") : QStringLiteral("note-sheet-light.png"));
    });
}

TEST_F(NotesRender, TheNoteSheetWithAMisspeltWordAndTheFindBar)
{
    h.put(QStringLiteral("2026-W10.md"), weekFile(monday, {{today, {"- [ ] saturday market run"}}}));
    h.start();
    const QUuid id = idOf(h.model().planner(), QStringLiteral("saturday market run"));
    auto text = groceries();
    QTextCursor c = text->find(QStringLiteral("bakery"));
    // `find` returns a cursor with "bakery" selected, and `insertText` replaces that selection,
    // leaving "bakrey" in the note.
    c.insertText(QStringLiteral("bakrey"));
    ASSERT_TRUE(h.model().thingNotes().saveNote(id, RichText::encode(*text, {}, {}, std::nullopt), pemby::documentText(*text)));
    // Every word of the note is known but the misspelt one.
    QStringList known = pemby::documentText(*groceries()).split(QRegularExpression(QStringLiteral("\\W+")));
    // Splitting on `\W+` breaks "don't" into "don" and "t", so the whole word is added back here.
    known.append(QStringLiteral("don't"));
    WordList words({{QStringLiteral("en"), known}});
    // The spelling service lives across both passes of the loop below.
    SharedSpelling spelling(words);

    inEachScheme(id, [&](NoteSheet& sheet, ColorScheme scheme) {
        NoteTextView* view = sheet.editor().textView();
        // `checkAll` marks the words now, instead of leaving them to a later check.
        view->spelling()->checkAll();
        // Ctrl+F opens the find bar, and "bread" is typed into its field.
        QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(sheet.editor().findBar()->findField(), QStringLiteral("bread"));
        QTest::qWait(50);
        const QImage image = sheet.grab().toImage();
        EXPECT_EQ(image.size() / image.devicePixelRatio(), NoteSheet::sheetSize);
        // Block 3 is "bread from the corner bakrey": the title, the oat milk line and "Stalls"
        // come first. It holds the one misspelt word, so it has exactly one mark.
        const QTextBlock marked = view->document()->findBlockByNumber(3);
        EXPECT_EQ(view->spelling()->marks(marked).size(), 1);
        // Finding "bread" selects its first match in the note's text view.
        EXPECT_EQ(view->textCursor().selectedText(), QStringLiteral("bread"));
        // The bar sits along the bottom of the sheet.
        FindBar* bar = sheet.editor().findBar();
        // The bar's bottom edge, mapped into the sheet's coordinates, lands exactly on the sheet's
        // height.
        EXPECT_EQ(bar->mapTo(&sheet, QPoint(0, bar->height())).y(), NoteSheet::sheetSize.height());
        save(image, scheme == ColorScheme::Dark ? QStringLiteral("note-sheet-find-dark.png")
                                                : QStringLiteral("note-sheet-find-light.png"));
    });
}

TEST_F(NotesRender, TheNotesScreen)
{
    // "now" is 10:00 UTC on today. All the note times below count back from it.
    const QDateTime now = QDateTime(today.date(), QTime(10, 0), QTimeZone::utc());
    // The market note is an hour old, so it is the newest and comes first in the list. `{1}` is
    // stored as its folded sections.
    put(QStringLiteral("market"), RichText::encode(*groceries(), {1}, {}, std::nullopt), now.addSecs(-3600));
    const struct {
        const char* id;
        const char* text;
        int daysAgo;
    } more[] = {
        {"books", "Books to read\nthe one about the lighthouse keeper, then anything short", 1},
        {"trip", "Trip to the coast\ntrains leave at 7:42 and 9:10", 3},
        {"ideas", "Ideas\na planner that plans itself. suspicious.", 9},
        {"rent", "Rent\npay on the first, the landlord prefers a transfer", 20},
        {"recipes", "Soup recipes\nleek and potato, tomato with too much basil", 45},
        {"untitled", "", 70},
        {"old", "Old passwords list\n(don't keep this)", 400},
    };
    // The ages run from 1 to 400 days, and the "untitled" note has no text at all, so the list
    // shows a spread of dates and an untitled row.
    for (const auto& m : more)
        put(QString::fromLatin1(m.id), RichText::encode(*RichText::plain(QString::fromUtf8(m.text)), {}, {}, std::nullopt),
            now.addDays(-m.daysAgo));
    h.start();
    // The model is put into notes mode before the view is built.
    h.model().setMode(Mode::Notes);

    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == ColorScheme::Dark ? "dark" : "light");
        Appearance appearance({scheme, nullptr, {}});
        appearance.makeAppWide();
        QCoreApplication::processEvents();
        NotesView view(h.model().notes());
        view.resize(1100, 640);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        h.model().notes().select(QStringLiteral("market"));
        // The pointer comes to rest on another row (from the row above it: where the
        // last picture left it, a move would be none).
        const QRect trip = view.list()->listView()->rowRect(QStringLiteral("trip"));
        QTest::mouseMove(view.list()->listView()->viewport(), trip.center() - QPoint(0, trip.height()));
        // The first move goes to one row above "trip" and the second onto it. This way a real move
        // happens even when the previous pass already left the pointer on "trip".
        QTest::mouseMove(view.list()->listView()->viewport(), trip.center());
        // Drawn once that row's fill has faded in.
        const auto& notes = h.model().notes().notes();
        const auto hovered = std::find_if(notes.cbegin(), notes.cend(),
                                          [](const auto& note) { return note->id() == QStringLiteral("trip"); });
        ASSERT_NE(hovered, notes.cend());
        // This waits up to 5000 ms for the hover fill of the "trip" row to reach full strength.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return qFuzzyCompare(view.list()->listView()->hoverAmount(hovered->get()), 1.0); }, 5000));
        const QImage image = view.grab().toImage();
        EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(1100, 640));
        // This picture is checked at its bottom-right corner, on the editor's side.
        expectBackground(image, scheme, QPoint(image.width() - 3, image.height() - 3));
        save(image, scheme == ColorScheme::Dark ? QStringLiteral("notes-screen-dark.png") : QStringLiteral("notes-screen-light.png"));

        // And with nothing picked and nothing found.
        h.model().notes().select(std::nullopt);
        // This query matches no note, so with the selection cleared both the list and the editor
        // show their empty states.
        h.model().notes().setQuery(QStringLiteral("lighthouse keepers' soup"));
        QTest::qWait(20);
        const QImage empty = view.grab().toImage();
        // The editor's side is the screen's background, with the yawning face on it.
        expectBackground(empty, scheme, QPoint(empty.width() - 3, empty.height() - 3));
        // At least one pixel of the face's light colour must appear in the picture.
        EXPECT_GT(countColour(empty, Palette::yawn.light()), 0);
        save(empty, scheme == ColorScheme::Dark ? QStringLiteral("notes-empty-dark.png") : QStringLiteral("notes-empty-light.png"));
        // The query is cleared so the next pass starts from the full list.
        h.model().notes().setQuery(QString());
    }
}
