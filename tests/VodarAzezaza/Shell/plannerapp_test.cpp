// The application around its one model: moving to another planner folder in the fixed
// order, cancelling that, and quitting without losing an open note or a pending sync.
#include "openthings.h"
#include "plannerapp.h"

#include "appmodel.h"
#include "focusmode.h"
#include "focuspanel.h"
#include "menucommands.h"
#include "modelharness.h"
#include "modelholder.h"
#include "plannercontent.h"
#include "settingsform.h"
#include "sheets.h"
#include "sheetstub.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// The date every model in these tests treats as today, so things added on Place::onDay(today) land
// on a known day whatever the wall clock says.
const Day today{2026, 3, 4};

// Each test gets a shown PlannerApp on the harness's folder, with stub sheets and a folder picker
// that records where it was started and returns `answer`.
class PlannerAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlannerApp::Options options;
        options.window.sheets = stubs.factories();
        // The host is given as a factory rather than a value; SetUp calls it once itself, below,
        // to build the first model.
        options.host = [this] { return h.launchHost(today); };
        // Each call appends the offered start folder to `asked`, so a test can count the calls and
        // check the start path. An empty `answer` is how a cancelled dialog is played.
        options.pickFolder = [this](QWidget*, const QString& start) {
            asked << start;
            return answer;
        };
        // The harness is started before its folder and host are handed to the model below.
        h.start();
        // The app owns its model; the harness's stays behind as a spare.
        auto model = Launch::modelForChosenFolder(h.folder(), options.host());
        // The window refreshes on the wall clock when it becomes active.
        model->setPinnedToday(today);
        // The model is moved in, so from here on app->model() is the test's only way to reach it.
        app = std::make_unique<PlannerApp>(std::move(model), options);
        app->showMainWindow();
    }
    void TearDown() override
    {
        // The app goes first, then the events its teardown posted are handled, all before the
        // fixture's own members are destroyed.
        app.reset();
        QCoreApplication::processEvents();
    }

    ModelHarness h;
    SheetStubs stubs;
    std::unique_ptr<PlannerApp> app;
    // Every start folder the picker was offered, in call order.
    QStringList asked;
    // What the picker returns; it stays empty unless a test sets it.
    QString answer;
};

TEST_F(PlannerAppTest, ChoosingAnotherFolderSavesAndClosesWhatIsOpenOnTheOldModelFirst)
{
    // A QPointer turns null when the model is deleted, so the test can watch the old model go
    // without holding a dangling pointer.
    QPointer<AppModel> old = &app->model();
    const auto id = old->add(QStringLiteral("call the dentist"), Place::onDay(today));
    old->setEditingNote(id);
    // Setting the editing note has already made the ThingNote sheet by the time this check runs.
    ASSERT_TRUE(app->mainWindow().sheets().sheet(SheetKind::ThingNote));
    old->setOpened(id);

    QStringList order;
    // The three handlers log signal order. The expected order, sheet then popover then "switched",
    // shows that the old model's open things close before the holder swaps models.
    QObject::connect(&old->openThings(), &OpenThings::editingNoteChanged, [&] { order << "sheet closed"; });
    QObject::connect(&old->openThings(), &OpenThings::openedChanged, [&] { order << "popover closed"; });
    QObject::connect(&app->holder(), &ModelHolder::modelChanged, [&] { order << "switched"; });

    answer = h.root() + "/Other Plan";
    // The settings window's choose button goes through the same picker, which is asked once,
    // starting at the current folder.
    app->settingsWindow().choose()->click();
    EXPECT_EQ(asked, QStringList{h.folder()});
    // The stub counts exactly one save of the note sheet, so the note being edited was written
    // before the switch.
    EXPECT_EQ(stubs.saved(SheetKind::ThingNote), 1);
    EXPECT_EQ(order, (QStringList{"sheet closed", "popover closed", "switched"})) << order.join(", ").toStdString();
    // The old model's deletion is deferred; the last three lines of the test drive it and check
    // that it happened.
    ASSERT_TRUE(old) << "the old model lives until control is back in the event loop";
    EXPECT_EQ(old->editingNote(), std::nullopt);

    AppModel& now = app->model();
    EXPECT_NE(&now, old.data());
    EXPECT_EQ(now.store().folder(), answer);
    // The choice is persisted in user.ini under the harness root, under the key "folder".
    EXPECT_EQ(QSettings(h.root() + "/user.ini", QSettings::IniFormat).value("folder").toString(), answer);
    EXPECT_EQ(&app->mainWindow().content()->model(), &now);
    EXPECT_EQ(app->settingsWindow().folderPath()->toPlainText(), answer);
    EXPECT_EQ(app->mainWindow().sheets().sheet(SheetKind::ThingNote), nullptr);

    // The menus follow the new model.
    app->menus().action(MenuCommands::Command::Month)->trigger();
    EXPECT_EQ(now.mode(), Mode::Month);
    // The wait returns to the event loop; sending the DeferredDelete events afterwards flushes the
    // old model's pending deletion.
    QTest::qWait(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(old);
}

TEST_F(PlannerAppTest, CancellingTheFolderDialogChangesNothing)
{
    AppModel* before = &app->model();
    // The value is kept as a QVariant, so a missing key also compares equal afterwards.
    const QVariant kept = QSettings(h.root() + "/user.ini", QSettings::IniFormat).value("folder");
    answer.clear();
    app->chooseFolder();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(&app->model(), before);
    EXPECT_EQ(QSettings(h.root() + "/user.ini", QSettings::IniFormat).value("folder"), kept);
}

TEST_F(PlannerAppTest, QuittingSavesTheOpenNoteAndRunsThePendingSync)
{
    AppModel& m = app->model();
    const auto id = m.add(QStringLiteral("call the dentist"), Place::onDay(today));
    m.setEditingNote(id);
    // Adding the thing leaves a publication pending, which must still be pending when Quit is
    // triggered.
    ASSERT_TRUE(m.publicationPending());

    app->menus().action(MenuCommands::Command::Quit)->trigger();
    // Quit saves the open note sheet at once. The pending sync waits for finishBeforeQuitting
    // below.
    EXPECT_EQ(stubs.saved(SheetKind::ThingNote), 1);
    // What the event loop's end brings.
    app->finishBeforeQuitting();
    EXPECT_FALSE(m.publicationPending());
    // Publication counts as having run only if the harness's family store now holds exactly one
    // row, titled with the added thing.
    const Result<QList<SharedThing>> rows = h.family().allThings();
    ASSERT_TRUE(rows);
    QStringList published;
    for (const SharedThing& row : *rows)
        published << row.title;
    EXPECT_EQ(published, QStringList{"call the dentist"});
}

TEST_F(PlannerAppTest, AnActivationBringsTheClosedWindowBack)
{
    app->mainWindow().close();
    ASSERT_FALSE(app->mainWindow().isVisible());
    app->activate();
    EXPECT_TRUE(app->mainWindow().isVisible());
    // The title is URL-encoded ("%20" is a space) and the day equals `today`, so the thing shows
    // under Place::onDay(today).
    app->open(QStringLiteral("vodarazezaza://add?title=buy%20milk&day=2026-03-04"));
    EXPECT_EQ(titlesOn(app->model(), Place::onDay(today)), QStringList{"buy milk"});
}

TEST_F(PlannerAppTest, SettingsOpenOverTheMainWindowAndOnTheScreen)
{
    MainView& main = app->mainWindow();
    SettingsForm& settings = app->settingsWindow();
    const QRect area = main.screen()->availableGeometry();
    main.resize(700, 500);
    main.move(area.topLeft() + QPoint(40, 30));
    QCoreApplication::processEvents();
    app->showSettings();
    ASSERT_TRUE(settings.isVisible());
    // The two centres may differ by at most 16 pixels of Manhattan distance, which allows for
    // differing frame sizes.
    EXPECT_LE((settings.frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 16);

    // Reopened after the main window moved into a corner: over it, and still on screen.
    settings.close();
    // With the main window pushed toward the bottom-right, a dialog centred on it could run past
    // the screen edge. The checks require it inside the available area and still overlapping the
    // main window.
    main.move(area.bottomRight() - QPoint(300, 200));
    QCoreApplication::processEvents();
    app->showSettings();
    EXPECT_TRUE(area.contains(settings.frameGeometry())) << settings.frameGeometry().x() << "," << settings.frameGeometry().y();
    EXPECT_TRUE(settings.frameGeometry().intersects(main.frameGeometry()));
    settings.close();
}

// Here the app builds its own models from options.launch instead of receiving a ready one.
TEST(PlannerAppLaunch, ItsModelsHaveTheFocusPanelWithTheMenusActions)
{
    ModelHarness h;
    h.start();
    PlannerApp::Options options;
    options.launch.plannerDir = h.folder();
    options.launch.pinnedToday = today;
    options.host = [&h] {
        Launch::Host host = h.launchHost(today);
        // The desktop's own panel and activation, as a launch has them.
        host.services = [&h] {
            AppModelServices services = h.services();
            services.focusPanel.reset();
            services.activateApp = nullptr;
            return services;
        };
        return host;
    };
    QString other;
    options.pickFolder = [&other](QWidget*, const QString&) { return other; };
    PlannerApp app(options);
    app.showMainWindow();

    // Enters focus mode on a model, checks that the panel replaces the main window and carries the
    // menus' actions except FocusMode itself, then leaves and checks the window is back.
    const auto enterAndLeave = [&](AppModel& m) {
        m.focusMode().enterFocusMode();
        ASSERT_TRUE(m.focus().hasPanel());
        // The cast is made only after hasPanel() has been asserted.
        auto* panel = static_cast<FocusPanelWindow::Controller&>(m.focus()).panel();
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->isVisible());
        // The window goes once the panel stands, and the panel carries what the menus
        // would do while the window is away.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !app.mainWindow().isVisible(); }, 2000));
        EXPECT_TRUE(panel->actions().contains(app.menus().action(MenuCommands::Command::Undo)));
        EXPECT_FALSE(panel->actions().contains(app.menus().action(MenuCommands::Command::FocusMode)));
        m.focusMode().exitFocusMode();
        EXPECT_FALSE(panel->isVisible());
        EXPECT_TRUE(app.mainWindow().isVisible());
    };
    enterAndLeave(app.model());

    // A folder chosen later gets its own panel.
    other = h.root() + "/elsewhere";
    // The folder is created on disk before useFolder is given it.
    QDir().mkpath(other);
    // useFolder switches models without the picker. Running the same checks again proves the new
    // model got its own panel with the same menus' actions.
    app.useFolder(other);
    enterAndLeave(app.model());
}

} // namespace
