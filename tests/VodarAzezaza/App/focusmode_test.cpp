// Focus mode: trading the main window for the panel and back, and what the panel shows.
#include "addlink.h"
#include "appmodel.h"
#include "boardselection.h"
#include "modelharness.h"
#include "plannerlists.h"
#include "plansearch.h"
#include "richtext.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

const Day wednesday{2026, 3, 4};
const Day thursday{2026, 3, 5};
const Place today = Place::onDay(wednesday);

// The main window as the model sees it, counting what it was asked to do.
struct Window {
    QObject object;
    int hidden = 0;
    int raised = 0;

    FocusMode::MainWindow handle()
    {
        return {&object, [this] { ++hidden; }, [this] { ++raised; }};
    }
};

QVariant focusLast(ModelHarness& h)
{
    return h.settings().value("focus.last");
}

} // namespace

// Entering focus mode clears every kind of selection, edit and open sheet, then swaps windows. The
// model hides the main window through the handle's first callback and shows the harness panel. It
// saves "focus.last" as "true". A second entry while already in focus mode must change none of the
// counts.
TEST(FocusMode, EnteringTradesTheMainWindowForThePanelOnce)
{
    ModelHarness h;
    AppModel& m = h.start();
    Window window;
    m.focusMode().setMainWindow(window.handle());
    const QUuid a = *m.add("A", today);
    m.selection().select(a);
    m.setEditing(Editing::thing(a));
    m.setOpened(a);
    m.setOpenedExternal(QStringLiteral("X"));
    m.setZoomed(today);
    m.search().setSearching(true);
    m.settings().setFloats(false);

    m.focusMode().enterFocusMode();
    EXPECT_TRUE(m.focusMode().isFocusMode());
    EXPECT_EQ(m.selection().ids(), QSet<QUuid>{});
    EXPECT_EQ(m.selection().anchor(), std::nullopt);
    EXPECT_EQ(m.editing(), std::nullopt);
    EXPECT_EQ(m.opened(), std::nullopt);
    EXPECT_EQ(m.openedExternal(), std::nullopt);
    EXPECT_EQ(m.zoomed(), std::nullopt);
    EXPECT_FALSE(m.search().isSearching());
    EXPECT_EQ(focusLast(h), "true");
    EXPECT_EQ(window.hidden, 1);
    EXPECT_EQ(h.panel->shown, 1);
    // floated records the floats setting at each show of the panel: one false, because
    // setFloats(false) came before entering.
    EXPECT_EQ(h.panel->floated, QList<bool>{false});
    // In focus mode the board shrinks to the one focus place, today by default, and a new thing
    // goes there too.
    EXPECT_EQ(m.columns(), QList<Place>{today});
    EXPECT_EQ(m.placeForNew(), today);

    // Repeating the call is a no-op: the window is not hidden again and the panel is not shown
    // twice.
    m.focusMode().enterFocusMode();
    EXPECT_EQ(window.hidden, 1);
    EXPECT_EQ(h.panel->shown, 1);
}

// Four addList calls leave five lists in the planner, so index 4 is the last one. Deleting it
// leaves four, which the ASSERT checks before focus mode is entered.
TEST(FocusMode, AListDeletedSinceItWasChosenShowsToday)
{
    ModelHarness h;
    AppModel& m = h.start();
    for (int i = 0; i < 4; ++i)
        m.lists().addList();
    m.focusMode().setFocusSource(FocusSource::list(4));
    EXPECT_EQ(m.focusPlace(), Place::inList(4));
    // The focus source still names list 4 after this; only entering focus mode notices that the
    // list is gone.
    m.lists().requestDeleteList(4);
    ASSERT_EQ(m.planner().lists.size(), 4);

    // Entering checks the source against the planner's lists and falls back to today when the list
    // no longer exists.
    m.focusMode().enterFocusMode();
    EXPECT_EQ(m.focusMode().focusSource(), FocusSource::today());
    EXPECT_EQ(m.focusPlace(), today);
}

TEST(FocusMode, TomorrowsWeekIsLoadedWhenItIsShown)
{
    ModelHarness h;
    AppModel& m = h.start();
    const QUuid a = *m.add("A", today);
    // A new day far on: the start loaded tomorrow's week, the day change did not.
    const Day sunday{2026, 3, 22};
    const Day monday{2026, 3, 23};
    // The week file for Monday 23 March is put in place only now, after the start already loaded
    // the weeks it wanted.
    h.put("2026-W13.md", weekFile(monday, {{monday, {"- [ ] from the file"}}}));
    h.clock = QDateTime(sunday.date(), QTime(9, 0), QTimeZone::utc());
    // Moving the clock to Sunday and refreshing makes Monday tomorrow. Its week was never loaded,
    // so the file's line is not yet in the model, as the ASSERT confirms.
    m.refresh(h.now());
    ASSERT_EQ(m.today(), sunday);
    ASSERT_TRUE(titlesOn(m, Place::onDay(monday)).isEmpty());

    m.selection().select(a);
    m.setEditing(Editing::newThing(today));
    // Choosing tomorrow as the source loads that week on demand. It also drops the selection and
    // the new-thing edit that pointed into the old view.
    m.focusMode().setFocusSource(FocusSource::tomorrow());
    EXPECT_EQ(m.focusPlace(), Place::onDay(monday));
    EXPECT_EQ(titlesOn(m, Place::onDay(monday)), QStringList{"from the file"});
    EXPECT_EQ(m.selection().ids(), QSet<QUuid>{});
    EXPECT_EQ(m.editing(), std::nullopt);
    // The one undo step is the add of A at the start.
    EXPECT_EQ(m.undoStack().size(), 1) << "loading is no undo step";
}

TEST(FocusMode, LeavingBringsTheMainWindowBack)
{
    ModelHarness h;
    AppModel& m = h.start();
    // Outside focus mode, leaving does nothing: no activation and no panel hide.
    m.focusMode().exitFocusMode();
    EXPECT_EQ(h.activations, 0) << "not in focus mode: nothing";
    EXPECT_EQ(h.panel->hidden, 0);

    auto window = std::make_unique<Window>();
    m.focusMode().setMainWindow(window->handle());
    int opened = 0;
    // openMainWindow is the fallback used when there is no window left to raise.
    m.focusMode().setOpenMainWindow([&] { ++opened; });
    m.focusMode().enterFocusMode();
    m.setEditing(Editing::newThing(today));
    m.focusMode().exitFocusMode();
    EXPECT_FALSE(m.focusMode().isFocusMode());
    EXPECT_EQ(m.editing(), std::nullopt);
    EXPECT_EQ(focusLast(h), "false");
    EXPECT_EQ(h.panel->hidden, 1);
    EXPECT_EQ(window->raised, 1);
    EXPECT_EQ(opened, 0);
    // activations counts the application being brought to the front, once per exit from focus
    // mode.
    EXPECT_EQ(h.activations, 1);

    // The main window was closed meanwhile: a new one is opened.
    m.focusMode().enterFocusMode();
    // Destroying the Window destroys its QObject. The model then treats the main window as closed
    // and calls openMainWindow instead of raising.
    window.reset();
    m.focusMode().exitFocusMode();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(h.activations, 2);
}

// reopen tries, in order: the focus panel when in focus mode, then the main window when there is
// one, then the open callback. It returns false only when none of these exist.
TEST(FocusMode, ReopeningShowsWhatThereIsToShow)
{
    ModelHarness h;
    AppModel& m = h.start();
    EXPECT_FALSE(m.focusMode().reopen()) << "no window and no way to open one";

    int opened = 0;
    m.focusMode().setOpenMainWindow([&] { ++opened; });
    EXPECT_TRUE(m.focusMode().reopen());
    EXPECT_EQ(opened, 1);

    Window window;
    m.focusMode().setMainWindow(window.handle());
    EXPECT_TRUE(m.focusMode().reopen());
    EXPECT_EQ(window.raised, 1);
    EXPECT_EQ(opened, 1);

    m.focusMode().enterFocusMode();
    m.settings().setFloats(false);
    // In focus mode reopen shows the panel again with the current floats setting, and leaves the
    // main window alone.
    EXPECT_TRUE(m.focusMode().reopen());
    EXPECT_EQ(h.panel->shown, 2);
    EXPECT_EQ(h.panel->floated, (QList<bool>{true, false, false})) << "shown floating, then the setting, then reopened";
    EXPECT_EQ(window.raised, 1);
}
