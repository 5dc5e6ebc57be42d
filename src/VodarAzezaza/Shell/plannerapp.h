#pragma once
// The application: the one model in its holder, the main window with its menus, and the
// settings window; choosing another planner folder; and quitting without losing what
// is open.
//
// API
//   PembyFont::registerFont();  appearance->makeAppWide();        first, in main()
//   PlannerApp app(PlannerApp::Options{.launch = launch});   builds the launch's model
//   app.showMainWindow();
//   connect(&instance, &SingleInstance::openRequested, &app, &PlannerApp::open);
//
// Choosing a folder replaces the model in this order: what is open on the old model
// (sheets, popovers, the inline edit, the notes pane) is saved and closed against it,
// its focus panel goes, the holder switches and every window follows, and the old
// model is deleted once control is back in the event loop.

#include "launch.h"
#include "mainview.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class MenuCommands;
class ModelHolder;
class QDialog;
class QuitSignals;
class SettingsForm;

class PlannerApp : public QObject {
    Q_OBJECT
public:
    struct Options {
        Launch launch;
        // Where a chosen folder's model finds the user's settings and stores.
        std::function<Launch::Host()> host = [] { return Launch::Host::system(); };
        // Asks for a folder, starting at the given one; empty when the user cancels.
        // The desktop's folder dialog.
        std::function<QString(QWidget* parent, const QString& start)> pickFolder;
        MainView::Options window;
    };

    PlannerApp(std::unique_ptr<AppModel> model, Options options, QObject* parent = nullptr);
    // The app of a launch: its model is built on the desktop host, with the focus panel.
    explicit PlannerApp(Options options, QObject* parent = nullptr);
    ~PlannerApp() override;

    AppModel& model() const;
    ModelHolder& holder() { return *holder_; }
    MainView& mainWindow() const { return *main_; }
    SettingsForm& settingsWindow() const { return *settings_; }
    MenuCommands& menus() const { return *menus_; }

    void showMainWindow();
    void showSettings();
    // Asks for another planner folder and moves to it; cancelling changes nothing.
    void chooseFolder();
    // Moves to a planner folder: kept in the user's settings, a normal model built on it.
    void useFolder(const QString& folder);
    // The Quit command: saves what is open (a note, the notes pane, an inline edit) and
    // runs a pending family sync, then quits. What could not be saved goes into a
    // recovery file first, which the next start names. A sheet on screen that cannot
    // write its text holds the quit back once and says why; the next quit goes
    // through, with that text in the recovery file unless it could be written by then.
    void quit();
    // The same asked from outside (the session's signals): nobody may be there to
    // answer a sheet, so nothing holds it back.
    void quitFromOutside();
    // SIGTERM, SIGINT and SIGHUP, as `quitting` hears them, quit from outside; one that
    // came while the planner was being built quits it now.
    void quitOnSignals(QuitSignals& quitting);
    // The session manager asks for everything to be saved before the session ends:
    // what is open is saved as for quitting, and the end of the session is never
    // cancelled. Whatever was typed is committed, so its fields close.
    void commitData();

    // A link handed over by a later launch, and an activation from one.
    void open(const QString& url);
    void activate();

    // The last word before the event loop ends, however the app is quit: what is open
    // is saved, a pending family sync runs now, and what could not be saved goes into
    // the recovery file.
    void finishBeforeQuitting();
    // What every way out runs first: what is being typed goes into the model (inline
    // fields, detail popovers), the sheets and the notes pane save, the inline edit
    // ends and a pending family sync runs now.
    void saveEverything();

    static QString pickFolderWithDialog(QWidget* parent, const QString& start);

    // The options' host, with what the windows give every model of this app that the
    // host leaves unset: the focus panel, carrying the menus' actions, and bringing the
    // app to the front when focus mode ends.
    Launch::Host desktopHost();

protected:
    // Links the desktop opens with the app itself (a file-open event on macOS).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start(std::unique_ptr<AppModel> model);
    // `mayWait`: a sheet that cannot write may hold the quit back for the user.
    void leave(bool mayWait);
    // What could not be saved goes into the recovery file, once for one quit, and the
    // windows let go of it.
    void keepUnsaved();

    Options options_;
    // Held apart so that this header needs neither the holder's nor the model's.
    std::unique_ptr<ModelHolder> holder_;
    std::unique_ptr<MainView> main_;
    std::unique_ptr<SettingsForm> settings_;
    MenuCommands* menus_;
    // A quit under way, until the event loop ends or the quit is held back.
    bool quitting_ = false;
    // The sheet that held the last quit back, while it is on screen.
    QPointer<QDialog> heldBy_;
    // What the last recovery file holds.
    QList<UnsavedText> kept_;
};
