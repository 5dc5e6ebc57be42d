// Pictures of the whole main window on the demo plan, to look at: the week, the month
// and the notes screen, light and dark, with a toast up on the week. Written to the
// working folder (or PEMBY_PICTURES_DIR) as main-week.png, main-month.png and
// main-notes.png, once each has been compared with what the window should show.
#include "appmodel.h"
#include "boardtesting.h"
#include "demodata.h"
#include "mainview.h"
#include "modelharness.h"
#include "notelist.h"
#include "notesmodel.h"
#include "palette.h"
#include "plannercontent.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

void picture(const QString& name, Mode mode)
{
    QImage sides[2];
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        ModelHarness h;
        h.today = DemoData::day;
        DemoData::write(h.folder());
        DemoData::writeNotes(h.notesAppFolder());
        AppModel& m = h.start();
        // The window refreshes on the wall clock when it becomes active.
        m.setPinnedToday(DemoData::day);
        m.setMode(mode);
        if (mode == Mode::Week)
            m.showToast(QStringLiteral("Not this week. Fair."));
        const auto look = [&](const QWidget& window, const QImage& picture) {
            SCOPED_TRACE((name + (scheme == ColorScheme::Dark ? " dark" : " light")).toStdString());
            const int titles = expectBoardShown(window, picture, scheme);
            if (mode == Mode::Notes) {
                // Every note of the demo listed with its title and first line.
                const NoteListView* list = window.findChild<NoteListView*>();
                ASSERT_TRUE(list);
                ASSERT_FALSE(m.notes().notes().isEmpty());
                for (const auto& note : m.notes().notes()) {
                    EXPECT_GT(inkPixels(picture, inPicture(picture, window, *list->viewport(), list->rowRect(note->id()))), 50)
                        << note->title().toStdString();
                }
                return;
            }
            EXPECT_GT(titles, 0) << "the demo plan's things";
            EXPECT_GT(countColour(picture, Palette::yawn.light()), 0) << "today in the brand yellow";
            const ToastView* toast = window.findChild<ToastView*>();
            ASSERT_TRUE(toast);
            if (mode == Mode::Week) {
                // The toast over the board, its words in it.
                EXPECT_TRUE(toast->isVisible() && toast->isShowing());
                EXPECT_EQ(toast->text(), "Not this week. Fair.");
                EXPECT_GT(inkPixels(picture, inPicture(picture, window, *toast)), 50);
            } else {
                EXPECT_FALSE(toast->isVisible() && toast->isShowing());
            }
        };
        sides[scheme == ColorScheme::Dark] = renderBoard(
            [&] {
                auto* window = new MainView;
                window->setModel(&m);
                return window;
            },
            QSize(1100, 700), scheme, look);
    }
    EXPECT_FALSE(savePictures(name, sides[0], sides[1]).isEmpty());
}

} // namespace

TEST(MainWindowPictures, WeekMonthAndNotesLightAndDark)
{
    MotionPin motion;
    picture("main-week.png", Mode::Week);
    picture("main-month.png", Mode::Month);
    picture("main-notes.png", Mode::Notes);
}
