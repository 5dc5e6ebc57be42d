#pragma once
// What the application model keeps that no view sees: the transition's bookkeeping,
// its timers, what the desktop lent it, and the steps that change it, which its
// operations share. Shared
// only by the model's source files, so that this can change without the model's
// header changing for every view.

#include "appmodel.h"
#include "appmodelservices.h"
#include "boardevents.h"
#include "boarddrag.h"
#include "boardselection.h"
#include "focuspanelcontroller.h"
#include "focusmode.h"
#include "folderwatch.h"
#include "footnotenews.h"
#include "incomingnotes.h"
#include "openthings.h"
#include "otherapps.h"
#include "plannerlists.h"
#include "plannersettings.h"
#include "plansearch.h"
#include "thingclipboard.h"
#include "thingnotefiles.h"
#include "thingnotes.h"
#include "transitionscope.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class ReminderCenter;

struct AppModel::State {
    State(AppModel& model, const QString& folder, std::function<QDateTime()> clock, FamilyStore& familyStore,
          QSettings* defaults, QDBusConnection bus);
    ~State();

    // The model whose state this is: the steps below reach its parts and its family
    // mirror through it.
    AppModel& model;

    // ---- Transitions ----------------------------------------------------------------
    // The model's one transition (transitionscope.h), which its parts join too.

    // Whatever takes a thing away (a delete here or in a sibling app, a move off the
    // board, an undo, a re-read, a roll-over) ends every reference to it once, in the
    // same transition: the inline edit of its title (also when it only changes column,
    // since its row goes), its open detail, the selection and its anchor; the note
    // sheet only when the thing itself is gone. What the references named at the start
    // is kept for that, and only while there is one.
    struct TransitionStart {
        Planner planner;
        QList<Place> board;
        std::optional<Editing> editing;
        std::optional<QUuid> opened;
        std::optional<QUuid> editingNote;
        // Whether the other app's thing that the inline edit, the detail and the note
        // sheet name was there at the start.
        bool editedExternalThere = false;
        bool openedExternalThere = false;
        bool externalNoteThere = false;
    };

    std::unique_ptr<TransitionScope> scope;
    std::optional<TransitionStart> transitionStart;
    // Undo and redo: the anchor goes too when it is no longer selected afterwards.
    bool anchorFollowsSelection = false;

    // ---- The model's properties, in the order of their areas --------------------

    Planner planner;
    Day today;
    Day anchor;
    Mode mode = Mode::Week;
    bool emptyBannerSpent = false;
    NotesModel* notes = nullptr;  // owned by the model as a child
    QList<Planner> undoStack;
    QList<Planner> redoStack;
    std::optional<Day> pinnedToday;
    bool writesFiles = true;

    // ---- What the model keeps between operations ------------------------------------

    std::unique_ptr<AppSettings> settings;
    // Rich notes of things coming in from outside, on their way to the notes folder.
    IncomingNotes* incomingNotes = nullptr;
    // The last save of the plan failed: the files may not hold what the plan does.
    bool planUnsaved = false;
    // Where what could not be saved at a quit is kept.
    QStringList recoveryFolders;
    // Takes in what changed in the plan folder as soon as the kernel tells.
    std::unique_ptr<FolderWatch> folderWatch;
    ReminderCenter* reminders = nullptr;  // owned by the model as a child

    // What the desktop gives, from the services.
    struct Desktop {
        std::function<QList<PembyThing>()> takeHandoff;
        std::function<bool(const QUrl&)> openUrl;
        std::function<QDateTime()> clock;
        QTimeZone zone;
        int localeFirstWeekday = 2;
        QSet<int> weekend;
    };
    Desktop desktop;

    // ---- What the model is made on -------------------------------------------------
    // Last, so that they go first, before the parts and the timers above.

    ModelTransitions* transitions = nullptr;  // owned by the model as a child
    PlannerStore store;
    FamilyStore& familyStore;
    QSettings* defaults;
    std::unique_ptr<FocusPanelController> focus;
    QDBusConnection bus;

    // ---- The steps that change this state ------------------------------------------
    // Taken by the model's operations and its family mirror. None of them opens a
    // transition: each is part of its caller's. Where each is defined tells more.

    // Transitions.
    void beginTransition();
    void endReferencesToLeavers();
    QList<Place> boardPlaces() const;

    // State and settings.
    void setPlanner(Planner next);
    void loadWeeksOf(const QList<Day>& days);
    bool switchMode(Mode to);
    QDateTime now() const;
    int firstWeekday() const;
    void loadVisible();
    QList<Day> visibleDays() const;

    // Start-up, saving, undo and redo.
    void save(bool broadcast);
    void restore(QList<Planner>& from, QList<Planner>& to);
    PlannerStore::FilesRead readPlanFiles(const std::function<void(PlannerStore&, Planner&)>& read);
    // Takes what the store has to tell of its reads into the footnote.
    void takeStoreNotices();
    void patchSnapshots(const std::function<void(Planner&)>& change);
    // An undo step back to `before`.
    void keepForUndo(Planner before);
    // What a failed save left the plan's files without: each loaded file whose text on
    // disk does not say what the plan does, with the plan's text for it.
    QList<UnsavedText> unsavedPlan() const;
    // The recovery file of the last quit, when it is still there, for the footnote.
    void takeRecoveryFile();
    // The recovery file is no news any more (the user went on, or it is gone).
    void forgetRecoveryFile();

    // Navigation.
    void followReread(const Planner& before);
    // Reads again the files changed outside since the last look, and the board follows;
    // whether any was.
    bool rereadChangedFiles();
    int rollOverTo(Day day);
    // Things carried by hand onto a past day come back to today without a move count.
    void uncountRollBack(const QList<QUuid>& ids, Day day);
};

// The model's parts, each with its own state and signals, joined to the model's one
// transition (transitionscope.h). The model makes them in its constructor, in the order
// each needs the others, and reaches them through its accessors as the views do.
struct AppModel::Parts {
    std::unique_ptr<FootnoteNews> news;
    std::unique_ptr<BoardEvents> events;
    std::unique_ptr<BoardSelection> boardSelection;
    std::unique_ptr<OpenThings> openThings;
    std::unique_ptr<PlannerLists> lists;
    std::unique_ptr<BoardDrag> drag;
    std::unique_ptr<PlanSearch> search;
    std::unique_ptr<ThingNotes> thingNotes;
    std::unique_ptr<FocusMode> focusMode;
    std::unique_ptr<ThingClipboard> thingClipboard;
    std::unique_ptr<OtherApps> otherApps;
    std::unique_ptr<PlannerSettings> plannerSettings;
};

class AppModel::Transition {
public:
    explicit Transition(AppModel& model) : guard_(*model.d_->scope) {}

private:
    TransitionScope::Guard guard_;
};

template <class T, class C>
bool AppModel::assign(T& field, const T& value, C& object, void (C::*changed)())
{
    return d_->scope->assign(&object, field, value, changed);
}

template <class T, class C>
void AppModel::replace(T& field, T&& value, C& object, void (C::*changed)())
{
    d_->scope->replace(&object, field, std::move(value), changed);
}
