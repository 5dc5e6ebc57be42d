// The model's state: construction and start-up, the settings in the user's settings
// file, and the routines the settings and the navigation share.
#include "appmodel.h"

#include "appmodelservices.h"
#include "appmodelstate.h"
#include "appmodelmirror.h"
#include "appsettings.h"
#include "familystore.h"
#include "familystoresession.h"
#include "focuspanelcontroller.h"
#include "logcategories.h"
#include "notesmodel.h"
#include "pembyclipboard.h"
#include "remindercenter.h"
#include "textfile.h"
#include "textutil.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMetaMethod>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>
#include <limits>
#include <unistd.h>

namespace {

// Until the windows bring the real panel, no panel is ever made.
class NoFocusPanel final : public FocusPanelController {
public:
    // The other three overrides do nothing, so a call to show, hide or float the panel has no
    // effect while this stands in.
    bool hasPanel() const override { return false; }
    void showPanel(AppModel&, bool) override {}
    void hidePanel() override {}
    void applyFloating(bool) override {}
};

// Qt numbers the locale's first day of the week with Qt::DayOfWeek (Monday 1 to Sunday 7);
// weekdayFromQt turns that into the planner's own weekday number.
int systemFirstWeekday()
{
    return weekdayFromQt(int(QLocale::system().firstDayOfWeek()));
}

// Every weekday the locale does not list as a working day counts as weekend, converted through
// weekdayFromQt.
QSet<int> systemWeekend()
{
    const QList<Qt::DayOfWeek> working = QLocale::system().weekdays();
    QSet<int> weekend;
    // For a locale working Monday to Friday, Qt days 6 and 7 are missing from `working` and make
    // up the weekend; a locale that lists no working days would make all seven days weekend.
    for (int qtDay = 1; qtDay <= 7; ++qtDay) {
        if (!working.contains(Qt::DayOfWeek(qtDay)))
            weekend.insert(weekdayFromQt(qtDay));
    }
    return weekend;
}

} // namespace

AppModel::State::State(AppModel& model, const QString& folder, std::function<QDateTime()> clock, FamilyStore& familyStore,
                       QSettings* defaults, QDBusConnection bus)
    : model(model)
    , store(folder, std::move(clock))
    , familyStore(familyStore)
    , defaults(defaults)
    , bus(std::move(bus))
{
}

AppModel::State::~State() = default;

AppModel::AppModel(const QString& folder, Day today, QSettings* defaults, FamilyStore& familyStore,
                   const QString& notesFolder, const QString& pembyNotesFolder, Services services, QObject* parent)
    : QObject(parent)
    , parts_(std::make_unique<Parts>())
    // Conflict copies are named by the model's clock, as everything else it dates.
    , d_(std::make_unique<State>(*this, folder, [this] { return d_->now(); }, familyStore, defaults,
                                 services.bus.value_or(QDBusConnection::sessionBus())))
{
    // `defaults` is dereferenced when the settings are built below, so a null pointer is a
    // precondition failure.
    Q_ASSERT(d_->defaults);
    // Substituting the no-panel controller keeps focus() returning a valid reference whether or
    // not the services bring a panel.
    d_->focus = services.focusPanel ? std::move(services.focusPanel) : std::make_unique<NoFocusPanel>();
    d_->today = today;
    // The anchor starts on today, so the first board shows today's week or month.
    d_->anchor = today;
    d_->writesFiles = services.writesFiles;
    d_->settings = std::make_unique<AppSettings>(*defaults);
    // The transitions object has this model as its QObject parent and is deleted with it.
    d_->transitions = new ModelTransitions(this);
    d_->scope = std::make_unique<TransitionScope>(*d_->transitions);
    // The model's own signals go first, the selection's and then what is open among
    // them right after the mode's, then the footnote's news, then the model's others.
    d_->scope->join(staticMetaObject, 0);
    d_->scope->join(staticMetaObject, 27, QMetaMethod::fromSignal(&AppModel::emptyBannerSpentChanged).methodIndex());
    // beginTransition records what is named at the start and endReferencesToLeavers compares
    // against that record, so the two always run as a pair around one transition.
    d_->scope->setHooks([this] { d_->beginTransition(); }, [this] { d_->endReferencesToLeavers(); });
    // Each part is built on the scope, which must therefore exist first; news comes first because
    // BoardEvents takes it below.
    parts_->news = std::make_unique<FootnoteNews>(*d_->scope, services.toastDuration);
    parts_->boardSelection = std::make_unique<BoardSelection>(*d_->scope, *this);
    parts_->openThings = std::make_unique<OpenThings>(*d_->scope);
    parts_->lists = std::make_unique<PlannerLists>(*d_->scope, *this);
    parts_->drag = std::make_unique<BoardDrag>(*d_->scope, *this);
    parts_->search = std::make_unique<PlanSearch>(*d_->scope, *this);
    parts_->thingNotes = std::make_unique<ThingNotes>(*d_->scope, notesFolder, services.writesFiles, *this);
    // IncomingNotes is built on the files of the thing notes, so it must follow the ThingNotes
    // part on the line above.
    d_->incomingNotes = new IncomingNotes(thingNotes().files(), this);
    parts_->events = std::make_unique<BoardEvents>(*d_->scope, std::move(services.readEvents), services.zone, news());
    d_->desktop.clock = std::move(services.now);
    d_->desktop.zone = services.zone;
    // A first weekday or weekend given in the services wins; otherwise the system locale's is read
    // once here.
    d_->desktop.localeFirstWeekday = services.firstWeekday.value_or(systemFirstWeekday());
    d_->desktop.weekend = services.weekend.value_or(systemWeekend());
    // Focus mode reads and writes through the settings object, which was made earlier in this
    // constructor.
    parts_->focusMode = std::make_unique<FocusMode>(*d_->scope, *d_->settings, std::move(services.activateApp), *this);
    parts_->thingClipboard = std::make_unique<ThingClipboard>(
        *d_->scope, services.clipboard ? std::move(services.clipboard) : pemby::systemClipboard(), *this);
    d_->desktop.takeHandoff = std::move(services.takeHandoff);
    // Without an injected hand-off reader, the model takes the hand-off through PembyThings
    // itself.
    if (!d_->desktop.takeHandoff)
        d_->desktop.takeHandoff = [] { return PembyThings::takeHandoff(); };
    d_->desktop.openUrl = std::move(services.openUrl);
    // Without an injected opener, links go to QDesktopServices.
    if (!d_->desktop.openUrl)
        d_->desktop.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // An injected reminder center leaves its unique_ptr and is parented to this model, as a new
    // one is, so Qt's parent deletes it either way.
    d_->reminders = services.reminders ? services.reminders.release() : new ReminderCenter();
    d_->reminders->setParent(this);

    // Once the watched folder has settled for the given delay, the watch calls takeInOutsideEdits
    // to read the outside changes.
    d_->folderWatch = std::make_unique<FolderWatch>(services.folderSettle, this, [this] { takeInOutsideEdits(); });

    // A failure the family store met before the model existed shows in the footnote from the
    // start.
    news().setSyncError(d_->familyStore.failure());
    // The mirror must exist before OtherApps, which is given its session and the other-app slots
    // stored in the settings.
    mirror_ = std::make_unique<FamilyMirror>(*this, services);
    parts_->otherApps = std::make_unique<OtherApps>(*d_->scope, *d_->settings, mirror_->session(),
                                                d_->settings->read().otherAppSlots, *this);

    // The fields take the stored values as they are: no setter runs, no key is written.
    const AppSettings::Values stored = d_->settings->read();
    parts_->plannerSettings = std::make_unique<PlannerSettings>(*d_->scope, *d_->settings, stored, *this);

    // The notes model shares the desktop clock service, which may be empty.
    d_->notes = new NotesModel(pembyNotesFolder, d_->desktop.clock, this);

    // Without injected folders, recovery goes to the app's data folder and a temp folder named per
    // effective user: for uid 1000 that is "pemby-planner-unsaved-1000" under the temp path.
    d_->recoveryFolders = services.recoveryFolders.value_or(QStringList{
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
        QDir(QDir::tempPath()).filePath(QStringLiteral("pemby-planner-unsaved-") + QString::number(::geteuid()))});
    // The recovery file of an earlier quit is only looked for when this model writes files.
    if (d_->writesFiles)
        d_->takeRecoveryFile();

    // A save killed midway leaves its temporary file; the next start clears those away.
    if (d_->writesFiles) {
        // The plan store's folder, the notes screen's folder and the thing notes' folder are each
        // swept for temporary files a killed save left.
        for (const QString& folder : {d_->store.folder(), d_->notes->store().directory(), thingNotes().files().folder()}) {
            for (const QString& name : pemby::removeStaleTemporaryFiles(folder))
                qCInfo(lcStore) << "removed the temporary file" << name << "a save left in" << folder;
        }
    }

    // Before anything is visible, the base file and the weeks from 35 days back to 7 days ahead
    // are read: with today 31 Jan that is 27 Dec to 7 Feb.
    d_->readPlanFiles([this](PlannerStore& store, Planner& plan) {
        store.loadBase(plan);
        store.loadWeeks(d_->today.adding(-35), d_->today.adding(7), plan);
    });
    // This is the State's loadVisible, so no Transition is opened during construction.
    d_->loadVisible();

    // The rollover runs on the plan just loaded and its result is saved at once, whether or not
    // anything moved.
    const int carried = d_->rollOverTo(d_->today);
    d_->save(true);
    // No toast for zero; one toast with the count otherwise, singular for exactly one.
    if (carried == 1)
        showToast(QStringLiteral("1 thing rolled over. we've all been there."));
    else if (carried > 1)
        showToast(QString::number(carried) + QStringLiteral(" things rolled over. we've all been there."));

    // The calendar is read for the days loadVisible just made visible, or dropped when the
    // calendar setting is off.
    refreshEvents();
    mirror_->start();
    // The callback holds a QPointer, so a toast the notes model reports after this model is
    // destroyed does nothing.
    d_->notes->setToast([model = QPointer<AppModel>(this)](const QString& text) {
        if (model)
            model->showToast(text);
    });
    // The folder is watched last, once the start-up load and save have run, and only when files
    // are written.
    if (d_->writesFiles)
        d_->folderWatch->watch(d_->store.changeDescriptor());
}

AppModel::~AppModel() = default;

const ModelTransitions& AppModel::transitions() const
{
    return *d_->transitions;
}

PlannerStore& AppModel::store()
{
    return d_->store;
}

const PlannerStore& AppModel::store() const
{
    return d_->store;
}

FamilyStore& AppModel::familyStore()
{
    return d_->familyStore;
}

const FamilyStore& AppModel::familyStore() const
{
    return d_->familyStore;
}

QSettings* AppModel::defaults() const
{
    return d_->defaults;
}

FocusPanelController& AppModel::focus()
{
    return *d_->focus;
}

const Planner& AppModel::planner() const
{
    return d_->planner;
}

bool AppModel::writesFiles() const
{
    return d_->writesFiles;
}

BoardSelection& AppModel::selection()
{
    return *parts_->boardSelection;
}

const BoardSelection& AppModel::selection() const
{
    return *parts_->boardSelection;
}

PlannerSettings& AppModel::settings()
{
    return *parts_->plannerSettings;
}

const PlannerSettings& AppModel::settings() const
{
    return *parts_->plannerSettings;
}

OpenThings& AppModel::openThings()
{
    return *parts_->openThings;
}

const OpenThings& AppModel::openThings() const
{
    return *parts_->openThings;
}

OtherApps& AppModel::otherApps()
{
    return *parts_->otherApps;
}

const OtherApps& AppModel::otherApps() const
{
    return *parts_->otherApps;
}

FocusMode& AppModel::focusMode()
{
    return *parts_->focusMode;
}

const FocusMode& AppModel::focusMode() const
{
    return *parts_->focusMode;
}

ThingNotes& AppModel::thingNotes()
{
    return *parts_->thingNotes;
}

ThingClipboard& AppModel::clipboard()
{
    return *parts_->thingClipboard;
}

PlannerLists& AppModel::lists()
{
    return *parts_->lists;
}

BoardDrag& AppModel::drag()
{
    return *parts_->drag;
}

const BoardDrag& AppModel::drag() const
{
    return *parts_->drag;
}

PlanSearch& AppModel::search()
{
    return *parts_->search;
}

const PlanSearch& AppModel::search() const
{
    return *parts_->search;
}

// The folder is not kept on the model; it is read from the thing notes' files each time.
const QString& AppModel::notesFolder() const
{
    return parts_->thingNotes->files().folder();
}

NotesModel& AppModel::notes()
{
    return *d_->notes;
}

Day AppModel::today() const
{
    return d_->today;
}

Day AppModel::anchor() const
{
    return d_->anchor;
}

Mode AppModel::mode() const
{
    return d_->mode;
}

const std::optional<Editing>& AppModel::editing() const
{
    return openThings().editing();
}

const std::optional<QUuid>& AppModel::opened() const
{
    return openThings().opened();
}

const std::optional<QString>& AppModel::openedExternal() const
{
    return openThings().openedExternal();
}

const std::optional<QString>& AppModel::editingExternalNote() const
{
    return openThings().editingExternalNote();
}

const std::optional<QUuid>& AppModel::editingNote() const
{
    return openThings().editingNote();
}

const std::optional<Place>& AppModel::zoomed() const
{
    return openThings().zoomed();
}

FootnoteNews& AppModel::news()
{
    return *parts_->news;
}

const FootnoteNews& AppModel::news() const
{
    return *parts_->news;
}

const std::optional<QString>& AppModel::toast() const
{
    return news().toast();
}

BoardEvents& AppModel::boardEvents()
{
    return *parts_->events;
}

const EventLines& AppModel::events() const
{
    return parts_->events->lines();
}

const std::optional<QString>& AppModel::saveError() const
{
    return news().saveError();
}

const std::optional<QString>& AppModel::syncError() const
{
    return news().syncError();
}

// Read from the mirror, which keeps the sync's state between runs.
bool AppModel::syncWaits() const
{
    return mirror_->waits();
}

bool AppModel::emptyBannerSpent() const
{
    return d_->emptyBannerSpent;
}

const std::optional<Day>& AppModel::pinnedToday() const
{
    return d_->pinnedToday;
}

// Unlike the other setters this one neither compares nor signals; it only stores the day.
void AppModel::setPinnedToday(const std::optional<Day>& day)
{
    d_->pinnedToday = day;
}

bool AppModel::ownChangePending() const
{
    return mirror_->ownChangePending();
}

bool AppModel::publicationPending() const
{
    return mirror_->publicationPending();
}

int AppModel::familyRefreshes() const
{
    return mirror_->familyRefreshes();
}

const QList<Planner>& AppModel::undoStack() const
{
    return d_->undoStack;
}

const QList<Planner>& AppModel::redoStack() const
{
    return d_->redoStack;
}

void AppModel::setEditing(const std::optional<Editing>& editing)
{
    openThings().setEditing(editing);
}

void AppModel::setOpened(const std::optional<QUuid>& id)
{
    openThings().setOpened(id);
}

void AppModel::setOpenedExternal(const std::optional<QString>& id)
{
    openThings().setOpenedExternal(id);
}

void AppModel::setEditingExternalNote(const std::optional<QString>& id)
{
    openThings().setEditingExternalNote(id);
}

void AppModel::setEditingNote(const std::optional<QUuid>& id)
{
    openThings().setEditingNote(id);
}

void AppModel::setZoomed(const std::optional<Place>& place)
{
    openThings().setZoomed(place);
}

void AppModel::setEmptyBannerSpent(bool spent)
{
    // Through assign: an equal value does nothing, and the signal waits for the end of a running
    // transition.
    assign(d_->emptyBannerSpent, spent, &AppModel::emptyBannerSpentChanged);
}

// The plan is replaced only here; an equal plan notifies nobody.
void AppModel::State::setPlanner(Planner next)
{
    model.assign(planner, next, &AppModel::plannerChanged);
}

QDateTime AppModel::State::now() const
{
    // Without an injected clock the model uses the system's current local time.
    return desktop.clock ? desktop.clock() : QDateTime::currentDateTime();
}

// The places whose rows are on screen: the board's columns and the place sheet's.
QList<Place> AppModel::State::boardPlaces() const
{
    // The zoomed place is added only when it is not already a column, so no place appears twice.
    QList<Place> places = model.columns();
    if (model.zoomed() && !places.contains(*model.zoomed()))
        places.append(*model.zoomed());
    return places;
}

void AppModel::State::beginTransition()
{
    // Most transitions start with nothing named: nothing to look after at the end.
    const bool editsAThing = model.editing() && model.editing()->isThing();
    const bool editsExternal = model.editing() && model.editing()->isExternal();
    // When nothing is edited, opened, selected or anchored, the snapshot is dropped so
    // endReferencesToLeavers returns at once.
    if (!editsAThing && !model.opened() && !model.editingNote() && model.selection().ids().isEmpty() && !model.selection().anchor() && !editsExternal
        && !model.openedExternal() && !model.editingExternalNote()) {
        transitionStart.reset();
        return;
    }
    // The snapshot keeps the whole plan and board to compare against; the edit is kept only when
    // it is a thing's, since external edits are tracked by the flags below.
    transitionStart = State::TransitionStart{planner, boardPlaces(), editsAThing ? model.editing() : std::nullopt, model.opened(),
                                       model.editingNote()};
    // `there` tells whether another app's thing is still in the store when the transition starts;
    // only such ids are cleared at the end, so an id already missing at the start is left alone.
    const auto there = [this](const std::optional<QString>& id) { return id && model.otherApps().externalThing(*id).has_value(); };
    transitionStart->editedExternalThere = editsExternal && there(model.editing()->externalID());
    transitionStart->openedExternalThere = there(model.openedExternal());
    transitionStart->externalNoteThere = there(model.editingExternalNote());
}

void AppModel::State::endReferencesToLeavers()
{
    // The anchor-follows flag is reset by every transition, even one with no snapshot, so it never
    // carries into the next.
    const bool anchorFollows = std::exchange(anchorFollowsSelection, false);
    if (!transitionStart)
        return;
    // The snapshot is taken out and cleared, so a nested or later end finds none.
    const State::TransitionStart start = *std::exchange(transitionStart, std::nullopt);
    // Another app's thing that is no more (deleted there, or gone from the store) takes
    // its inline edit, its detail and its note sheet along too.
    const auto gone = [this](const std::optional<QString>& id) { return id && !model.otherApps().externalThing(*id); };
    if (start.editedExternalThere && model.editing() && model.editing()->isExternal() && gone(model.editing()->externalID()))
        model.setEditing(std::nullopt);
    if (start.openedExternalThere && gone(model.openedExternal()))
        model.setOpenedExternal(std::nullopt);
    if (start.externalNoteThere && gone(model.editingExternalNote()))
        model.setEditingExternalNote(std::nullopt);

    // A change of columns (another week, month or mode) counts as a board move even when no thing
    // changed.
    const QList<Place> board = boardPlaces();
    const bool boardMoved = board != start.board;
    // A thing can only have moved or gone from a place whose things changed.
    QHash<QUuid, Place> was;
    QHash<QUuid, Place> is;
    // Only places whose things differ between the two plans are scanned: a thing X moved from A to
    // B gives was[X] = A and is[X] = B.
    for (const Place& place : planner.changedPlaces(start.planner)) {
        for (const Thing& thing : start.planner.things(place))
            was.insert(thing.id, place);
        for (const Thing& thing : planner.things(place))
            is.insert(thing.id, place);
    }
    // Nothing moved, nothing left and the same board: every open reference still holds.
    if (was.isEmpty() && is.isEmpty() && !boardMoved)
        return;
    const auto locate = [](const Planner& plan, const QUuid& id) -> std::optional<Place> {
        const auto at = plan.locate(id);
        return at ? std::optional<Place>(at->place) : std::nullopt;
    };
    // Neither moved nor gone, and the board stands: nothing to look at.
    const auto untouched = [&](const QUuid& then, const QUuid& now) {
        return !boardMoved && !was.contains(then) && !is.contains(now);
    };
    // An id in a changed place answers from `was`; one found only in `is` arrived during the
    // transition; any other is looked up in the starting plan.
    const auto placeThen = [&](const QUuid& id) -> std::optional<Place> {
        if (const auto p = was.constFind(id); p != was.cend())
            return *p;
        if (is.contains(id))
            return std::nullopt;  // it came in during the transition
        return locate(start.planner, id);
    };
    // The mirror of placeThen: from `is`, then gone when only `was` has it, else looked up in the
    // current plan.
    const auto placeNow = [&](const QUuid& id) -> std::optional<Place> {
        if (const auto p = is.constFind(id); p != is.cend())
            return *p;
        if (was.contains(id))
            return std::nullopt;  // gone
        return locate(planner, id);
    };
    // The thing that `then` named at the start stood where it stands now under `now`
    // (the same id, or the one a re-read gave it).
    const auto leftBoard = [&](const std::optional<Place>& then, const std::optional<Place>& now) {
        return then && (!now || (start.board.contains(*then) && !board.contains(*now)));
    };

    // The selection only loses what the plan took away; moving the board keeps it.
    if (!was.isEmpty()) {
        // An id outside the changed places never counts as left, so a board move alone keeps the
        // selection.
        const auto leftByPlan = [&](const QUuid& id) {
            const auto then = was.constFind(id);
            if (then == was.cend())
                return false;
            const auto now = is.constFind(id);
            return now == is.cend() || (*now != *then && start.board.contains(*then) && !board.contains(*now));
        };
        QSet<QUuid> kept;
        for (const QUuid& id : model.selection().ids()) {
            if (!leftByPlan(id))
                kept.insert(id);
        }
        model.selection().setIDs(kept);
        if (model.selection().anchor() && leftByPlan(*model.selection().anchor()))
            model.selection().setAnchor(std::nullopt);
    }
    // When the anchor was to follow the selection, an anchor no longer among the selected ids is
    // dropped.
    if (anchorFollows && model.selection().anchor() && !model.selection().ids().contains(*model.selection().anchor()))
        model.selection().setAnchor(std::nullopt);
    if (model.editing() && model.editing()->isThing()) {
        const QUuid id = model.editing()->thingID();
        // Without an edit at the start, the current edit's id stands for both ends.
        const QUuid began = start.editing ? start.editing->thingID() : id;
        if (!untouched(began, id)) {
            const auto then = placeThen(began);
            const auto now = placeNow(id);
            // Its row goes when it changes column too; the field hands its text on as it
            // goes.
            if (leftBoard(then, now) || (then && now && *then != *now))
                model.setEditing(std::nullopt);
        }
    }
    // Unlike the inline edit, the detail stays when its thing only changes column; it closes only
    // when the thing leaves the board or is gone.
    if (model.opened()) {
        const QUuid began = start.opened.value_or(*model.opened());
        // The detail follows its thing around the board.
        if (!untouched(began, *model.opened()) && leftBoard(placeThen(began), placeNow(*model.opened())))
            model.setOpened(std::nullopt);
    }
    // Only a thing that existed at the start and is now gone ends the note sheet, even if it left
    // the board.
    if (model.editingNote()) {
        const QUuid began = start.editingNote.value_or(*model.editingNote());
        // The note sheet is the thing's wherever it is; it ends only with the thing.
        if (!untouched(began, *model.editingNote()) && placeThen(began) && !placeNow(*model.editingNote()))
            model.setEditingNote(std::nullopt);
    }
}

void AppModel::setMode(Mode mode)
{
    // The Transition holds every change signal of the switch until it ends.
    const Transition transition(*this);
    d_->switchMode(mode);
}

// The mode and what its change brings; whether it changed.
bool AppModel::State::switchMode(Mode to)
{
    // assign returns false for the same mode, so re-selecting the current mode neither clears nor
    // reloads anything.
    if (!model.assign(mode, to, &AppModel::modeChanged))
        return false;
    // Entering the notes screen drops the board's selection and inline edit and reloads the notes;
    // any other mode reloads the board's weeks instead.
    if (to == Mode::Notes) {
        model.selection().clear();
        model.setEditing(std::nullopt);
        notes->reloadInSteps();
    } else {
        loadVisible();
    }
    return true;
}

// The setting, or the locale's first weekday for 0 (and for anything out of range).
int AppModel::State::firstWeekday() const
{
    const int setting = model.settings().firstWeekdaySetting();
    // A setting of 0, or anything out of range such as 9, falls back to the locale's first
    // weekday.
    return setting >= 1 && setting <= 7 ? setting : desktop.localeFirstWeekday;
}

// Every day on the board: the month's whole weeks, else the week's seven days.
QList<Day> AppModel::State::visibleDays() const
{
    if (mode != Mode::Month)
        return model.weekDays();
    QList<Day> days;
    // A month of five whole weeks gives 35 days, in order, from the first day of its first week.
    for (const QList<Day>& week : model.monthWeeks())
        days.append(week);
    return days;
}

// Monday-based weeks and the anchor's month hold what is visible; repeat rules fill
// the visible weeks; the calendar is read again.
void AppModel::loadVisible()
{
    // The public call wraps the work in a Transition; the constructor calls the State's version
    // directly.
    const Transition transition(*this);
    d_->loadVisible();
}

void AppModel::State::loadVisible()
{
    const QList<Day> days = visibleDays();
    // Nothing is visible, so nothing is read and events are not refreshed.
    if (days.isEmpty())
        return;
    const Day first = days.first();
    const Day last = days.last();
    // The files read cover the first to the last visible day plus the anchor's month.
    readPlanFiles([&](PlannerStore& store, Planner& plan) {
        store.loadWeeks(first, last, plan);
        store.loadMonth(anchor.monthKey(), plan);
    });

    // Filling the weeks with their rules is no undo step.
    Planner filled = planner;
    // Repeat rules are applied to every week whose Monday is not after the last visible day,
    // starting from the Monday of the first.
    for (Day monday = first.monday(); !(last < monday);) {
        filled.applyRepeats(monday, today);
        const Day next = monday.adding(7);
        // If adding seven days no longer moves the day forward, the loop stops instead of running
        // forever.
        if (!(monday < next))
            break;
        monday = next;
    }
    // The filled plan replaces the old one and is saved only when the rules changed something; the
    // undo stacks are not touched.
    if (!(filled == planner)) {
        setPlanner(std::move(filled));
        save(true);
    }
    // The events are read again on every load, even when the plan did not change.
    model.refreshEvents();
}

void AppModel::refreshEvents()
{
    // Uses the same visible days as loadVisible; with showCalendar off the events are dropped
    // rather than read.
    boardEvents().refresh(d_->visibleDays(), settings().showCalendar());
}
