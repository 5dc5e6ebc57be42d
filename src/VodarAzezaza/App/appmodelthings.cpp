// What the user does to the planner's own things: add, edit, tick, move, mark, repeat,
// remind, delete, push on to next week and send to the lists; the gestures; and the
// board's places these operations and the key map share.
#include "appmodel.h"

#include "appmodelstate.h"
#include "remindercenter.h"
#include "shortcuttext.h"
#include "textutil.h"

#include <QPointer>
#include <QTimer>

namespace {

// Shared by the single and group deletes; each appends the same undo hint after it.
const QString deletedText = QStringLiteral("Deleted. ");

} // namespace

// ---- Planner changes, one thing ---------------------------------------------------

std::optional<QUuid> AppModel::add(const QString& title, const Place& place)
{
    // Nothing is added when plan.add declines, e.g. for a blank title, and then the caller gets
    // nullopt and no undo step is taken.
    const Transition transition(*this);
    std::optional<QUuid> added;
    commit([&](Planner& plan) { added = plan.add(title, place); });
    return added;
}

void AppModel::rename(const QUuid& id, const QString& title)
{
    const Transition transition(*this);
    // A title that trims to nothing deletes the thing quietly rather than leaving it untitled.
    const QString trimmed = pemby::titleText(title);
    if (trimmed.isEmpty()) {
        deleteThing(id, true);
        return;
    }
    commit([&](Planner& plan) { plan.update(id, [&](Thing& t) { t.title = trimmed; }); });
}

// Takes any edit of one thing. An edit that changes nothing makes no undo step, since commit drops
// a plan equal to the old one.
void AppModel::update(const QUuid& id, const std::function<void(Thing&)>& change)
{
    const Transition transition(*this);
    commit([&](Planner& plan) { plan.update(id, change); });
}

void AppModel::toggle(const QUuid& id)
{
    const Transition transition(*this);
    commit([&](Planner& plan) { plan.toggle(id); });
}

void AppModel::move(const QUuid& id, const Place& to, std::optional<int> before)
{
    const Transition transition(*this);
    commit([&](Planner& plan) { plan.move(id, to, before); });
}

void AppModel::setMark(const QUuid& id, std::optional<Mark> mark)
{
    const Transition transition(*this);
    commit([&](Planner& plan) { plan.update(id, [&](Thing& t) { t.mark = mark; }); });
}

// All the marks change in one commit, so one undo takes back the whole group.
void AppModel::setMark(const QList<QUuid>& ids, std::optional<Mark> mark)
{
    const Transition transition(*this);
    commit([&](Planner& plan) {
        for (const QUuid& id : ids)
            plan.update(id, [&](Thing& t) { t.mark = mark; });
    });
}

void AppModel::setRepeat(const QUuid& id, std::optional<RepeatKind> kind)
{
    const Transition transition(*this);
    // Read before the commit: the weeks loaded now are the ones whose days can hold the rule's
    // things.
    const QSet<Day> weeks = d_->store.loadedWeeks();
    commit([&](Planner& plan) {
        plan.setRepeat(id, kind);
        // Weeks that are over keep what they had; the rest get the new rule's things now.
        for (const Day monday : weeks) {
            // A week is over when its Sunday is before today. With today on the 10th, the week
            // from the 1st (Sunday the 7th) is skipped, while the week from the 8th (Sunday the
            // 14th) gets the rule applied.
            if (!(monday.adding(6) < d_->today))
                plan.applyRepeats(monday, d_->today);
        }
    });
}

void AppModel::setReminder(const QUuid& id, std::optional<TimeOfDay> time)
{
    const Transition transition(*this);
    // An unknown id returns before anything is committed or asked of the system.
    if (!d_->planner.locate(id))
        return;
    commit([&](Planner& plan) { plan.update(id, [&](Thing& t) { t.remind = time; }); });
    // Clearing needs no permission: the save already withdrew the notification.
    if (!time)
        return;
    // Brings the reminders up to date for the whole loaded plan, not just this thing, using the
    // time at the moment it runs.
    const auto bringUpToDate = [this] { d_->reminders->sync(d_->planner, d_->store.loadedWeeks(), d_->now()); };
    if (!d_->reminders->available()) {
        // Without authorization to ask for, the sync still runs, but on a later turn of the event
        // loop rather than inside this call.
        QTimer::singleShot(0, this, bringUpToDate);
        return;
    }
    // The answer comes on the GUI thread, and never once the model is gone.
    ReminderCenter::requestAuthorization(
        this,
        [this, bringUpToDate](bool granted) {
            // A refusal leaves the saved time on the thing; only the toast tells the user no
            // notification will come.
            if (granted)
                bringUpToDate();
            else
                showToast(QStringLiteral("Notifications are off for Pemby Planner. System Settings can fix that."));
        },
        d_->bus);
}

void AppModel::setDay(const QUuid& id, Day day)
{
    const Transition transition(*this);
    const auto at = d_->planner.locate(id);
    // A thing that is gone goes nowhere; the toast would say it did.
    if (!at || at->place == Place::onDay(day))
        return;
    // The target week is read from its file before the move, so the thing lands among that week's
    // existing things and the snapshots get the week as well.
    d_->loadWeeksOf({day});
    commit([&](Planner& plan) { plan.move(id, Place::onDay(day)); });

    const QList<Day> onScreen = d_->visibleDays();
    // A move to a day still on screen is visible, so it needs no toast and keeps the detail open.
    if (onScreen.contains(day))
        return;
    // The detail is closed because its thing has left the board.
    setOpened(std::nullopt);
    showToast(QStringLiteral("Moved to ") + label(Place::onDay(day)) + u'.');
}

// ---- Deleting and moving groups ---------------------------------------------------

void AppModel::deleteThing(const QUuid& id, bool quietly)
{
    const Transition transition(*this);
    // Nothing to delete: no "Deleted." for it.
    if (!d_->planner.locate(id))
        return;
    // The neighbour is found before the removal, while the thing still has a position among the
    // rows.
    const std::optional<QUuid> next = selection().neighbour(id);
    commit([&](Planner& plan) { plan.remove(id); });

    // The deleted id is pruned from the selection and anchor by hand. Only when nothing else stays
    // selected does the neighbour take over.
    selection().setIDs(QSet<QUuid>(selection().ids()).subtract({id}));
    if (selection().anchor() == id)
        selection().setAnchor(std::nullopt);
    if (selection().ids().isEmpty() && next)
        selection().select(next);
    if (opened() == id)
        setOpened(std::nullopt);
    if (!quietly)
        showToast(deletedText + pemby::ifThatWasAMistake());
}

void AppModel::deleteSelection(bool quietly)
{
    const Transition transition(*this);
    // The ordered ids feed both the removal and the neighbour search below.
    const QList<QUuid> ids = selection().orderedIDs();
    if (ids.isEmpty())
        return;
    // Computed before the removal, as in deleteThing.
    const std::optional<QUuid> next = selection().neighbourAfterDeleting(ids);
    commit([&](Planner& plan) {
        for (const QUuid& id : ids)
            plan.remove(id);
    });
    if (opened() && ids.contains(*opened()))
        setOpened(std::nullopt);
    // The neighbour becomes the whole selection; when there is none, select gets nullopt.
    selection().select(next);
    if (quietly)
        return;
    if (ids.size() == 1)
        showToast(deletedText + pemby::ifThatWasAMistake());
    else
        showToast(QStringLiteral("Deleted ") + QString::number(ids.size()) + QStringLiteral(". ") + pemby::ifThatWasAMistake());
}

void AppModel::deleteFromMenu(const QUuid& id)
{
    const Transition transition(*this);
    // A right-click on one row of a multi-selection deletes the whole selection; otherwise only
    // the clicked thing goes, whether it was selected or not.
    if (selection().ids().contains(id) && selection().ids().size() > 1)
        deleteSelection(false);
    else
        deleteThing(id, false);
}

void AppModel::notThisWeek(const QList<QUuid>& ids)
{
    const Transition transition(*this);
    // Only things on days move; things in lists and months have no next week.
    QList<QUuid> moving;
    QList<Day> targets;
    for (const QUuid& id : ids) {
        const auto at = d_->planner.locate(id);
        // Unknown ids, things not on a day and ids repeated in the request are skipped. moving and
        // targets stay parallel lists, one target per id.
        if (!at || !at->place.isDay() || moving.contains(id))
            continue;
        moving.append(id);
        targets.append(at->place.day()->adding(7));
    }
    // Nothing that could move: no "moved to next week" for it.
    if (moving.isEmpty())
        return;
    // Only a single-thing move has a neighbour to select; a group move ends with nothing selected.
    const std::optional<QUuid> next = ids.size() == 1 ? selection().neighbour(ids.first()) : std::nullopt;
    d_->loadWeeksOf(targets);
    commit([&](Planner& plan) {
        for (qsizetype i = 0; i < moving.size(); ++i) {
            // The move is counted before the thing changes place, and both happen in the one
            // commit and undo step.
            plan.update(moving[i], [](Thing& t) { t.countMove(); });
            plan.move(moving[i], Place::onDay(targets[i]));
        }
    });
    selection().select(next);
    // The count is of the things that moved, not of those asked for.
    if (moving.size() == 1)
        showToast(QStringLiteral("Not this week. Fair."));
    else
        showToast(QString::number(moving.size()) + QStringLiteral(" moved to next week. Fair."));
}

void AppModel::pushRestOfWeek()
{
    const Transition transition(*this);
    const QList<Day> days = weekDays();
    d_->readPlanFiles([&](PlannerStore& store, Planner& plan) {
        // Next week's files are read through readPlanFiles, so the snapshots also hold the week
        // the things go to.
        store.loadWeeks(days.first().adding(7), days.last().adding(7), plan);
    });
    int pushed = 0;
    // pushRest decides what is left to push; its count drives the toast.
    commit([&](Planner& plan) { pushed = plan.pushRest(days, d_->today); });
    if (pushed > 0)
        showToast(QString::number(pushed) + QStringLiteral(" moved to next week. we've all been there."));
    else
        showToast(QStringLiteral("Nothing left to move."));
}

void AppModel::sendToEventually(const QList<QUuid>& ids)
{
    const Transition transition(*this);
    if (ids.isEmpty())
        return;
    const std::optional<QUuid> next = ids.size() == 1 ? selection().neighbour(ids.first()) : std::nullopt;
    commit([&](Planner& plan) {
        for (const QUuid& id : ids)
            plan.move(id, Place::inList(0));
    });
    selection().select(next);
}

// ---- Selecting and editing ---------------------------------------------------------

void AppModel::editExternal(const QString& id)
{
    const Transition transition(*this);
    selection().selectExternal(id);
    // The selection changes before editing starts, so the edited row is also the selected one.
    setEditing(Editing::external(id));
}

void AppModel::startNewThing(const Place& place)
{
    const Transition transition(*this);
    // Nothing stays selected while a new line is typed.
    selection().clear();
    setEditing(Editing::newThing(place));
}

// ---- Gestures -----------------------------------------------------------------------

void AppModel::openDetail(const QUuid& id)
{
    const Transition transition(*this);
    selection().select(id);
    setEditing(std::nullopt);
    setOpened(id);
}

void AppModel::openExternalDetail(const QString& id)
{
    const Transition transition(*this);
    selection().selectExternal(id);
    setEditing(std::nullopt);
    setOpenedExternal(id);
}

void AppModel::openNote(const QUuid& id)
{
    const Transition transition(*this);
    // The detail closes and focus mode ends before the note opens in their place.
    setOpened(std::nullopt);
    focusMode().exitFocusMode();
    setEditingNote(id);
}

void AppModel::openExternalNote(const QString& id)
{
    const Transition transition(*this);
    setOpenedExternal(std::nullopt);
    focusMode().exitFocusMode();
    setEditingExternalNote(id);
}

void AppModel::finishRename(const QUuid& id, const QString& title)
{
    const Transition transition(*this);
    rename(id, title);
    // Editing ends only if it is still on this thing; a rename that deleted the thing leaves other
    // editing alone.
    if (editing() == Editing::thing(id))
        setEditing(std::nullopt);
}

void AppModel::finishExternalRename(const QString& id, const QString& title)
{
    const Transition transition(*this);
    // An id the other apps no longer know is not renamed, but its editing still ends.
    if (const auto current = otherApps().externalThing(id))
        otherApps().renameExternal(*current, title);
    if (editing() == Editing::external(id))
        setEditing(std::nullopt);
}

bool AppModel::commitNewLine(const Place& place, const QString& text, bool keepGoing)
{
    const Transition transition(*this);
    const auto id = add(text, place);
    if (id)
        selection().select(*id);
    // Checked after the add, since the add's transition may have changed what is being edited.
    const bool stillHere = editing() == Editing::newThing(place);
    // True tells the caller to keep the line open for the next entry. That needs a successful add,
    // keepGoing and the line still being edited. An empty line that added nothing closes the line
    // instead.
    if (id && keepGoing && stillHere)
        return true;
    if (stillHere)
        setEditing(std::nullopt);
    return false;
}

void AppModel::cutSelection()
{
    const Transition transition(*this);
    // The copy comes first, while the selection still holds the things to be deleted.
    clipboard().copySelection();
    // Quiet: a cut is no loss, so it gets no "Deleted." toast.
    deleteSelection(true);
}

void AppModel::cutFromMenu(const QUuid& id)
{
    const Transition transition(*this);
    // A right-click outside the selection acts on the clicked thing alone.
    if (!selection().ids().contains(id))
        selection().select(id);
    cutSelection();
}

void AppModel::copyFromMenu(const QUuid& id)
{
    const Transition transition(*this);
    if (!selection().ids().contains(id))
        selection().select(id);
    clipboard().copySelection();
}

QList<Place> AppModel::columns() const
{
    // Focus mode shows a single column, whatever the mode.
    if (focusMode().isFocusMode())
        return {focusPlace()};
    QList<Place> places;
    // The month board lists every day of its weeks and then the month's own column. Lists are
    // never shown there.
    if (d_->mode == Mode::Month) {
        for (const QList<Day>& week : monthWeeks()) {
            for (const Day day : week)
                places.append(Place::onDay(day));
        }
        places.append(Place::inMonth(d_->anchor.monthKey()));
        return places;
    }
    for (const Day day : weekDays())
        places.append(Place::onDay(day));
    // Lists follow the week's days only when the setting shows them, in their planner order.
    if (settings().showLists()) {
        for (int i = 0; i < d_->planner.lists.size(); ++i)
            places.append(Place::inList(i));
    }
    return places;
}

Place AppModel::placeForNew() const
{
    if (focusMode().isFocusMode())
        return focusPlace();
    // Where the board has a column to type into: the month board's days are cells,
    // so a new thing there goes into the month's own column.
    if (const auto primary = selection().primaryRow()) {
        // A primary row whose thing is gone falls through to the mode's default.
        if (const auto at = d_->planner.locate(*primary))
            return at->place;
    }
    if (d_->mode == Mode::Week) {
        const QList<Day> days = weekDays();
        // Today when the shown week holds it, otherwise the week's first day.
        return Place::onDay(days.contains(d_->today) ? d_->today : days.first());
    }
    if (d_->mode == Mode::Month)
        return Place::inMonth(d_->anchor.monthKey());
    // Any other mode (notes) puts new things on today.
    return Place::onDay(d_->today);
}

Place AppModel::focusPlace() const
{
    switch (focusMode().focusSource().kind()) {
    case FocusSource::Kind::Today:
        return Place::onDay(d_->today);
    case FocusSource::Kind::Tomorrow:
        return Place::onDay(d_->today.adding(1));
    case FocusSource::Kind::List: {
        const int index = focusMode().focusSource().listIndex();
        // An index outside the planner's lists falls back to the first list.
        return Place::inList(index >= 0 && index < d_->planner.lists.size() ? index : 0);
    }
    }
    // Reached only by a kind the switch does not name.
    return Place::onDay(d_->today);
}

QString AppModel::label(const Place& place) const
{
    switch (place.kind()) {
    case Place::Kind::Day: {
        const Day day = *place.day();
        // weekday() and month count from 1, hence the minus ones. A day with weekday 3 on the 14th
        // of month 5 gives dayNames()[2], "14", monthNames()[4].
        return dayNames()[day.weekday() - 1] + u' ' + QString::number(day.day) + u' ' + monthNames()[day.month - 1];
    }
    case Place::Kind::List: {
        const int index = place.listIndex();
        // An index outside the planner's lists is labelled with the fixed name "eventually"
        // instead of indexing out of range.
        if (index < 0 || index >= d_->planner.lists.size())
            return QStringLiteral("eventually");
        return d_->planner.lists[index].name;
    }
    case Place::Kind::Month:
        // The month's own column has no day, only the month's name.
        return monthNames()[place.month().month - 1] + QStringLiteral(", roughly");
    }
    return {};
}

// Loads the Monday-based week of each day (no undo step; the snapshots get it too).
void AppModel::loadWeeksOf(const QList<Day>& days)
{
    const Transition transition(*this);
    d_->loadWeeksOf(days);
}

void AppModel::State::loadWeeksOf(const QList<Day>& days)
{
    // One readPlanFiles call for all the days, so the snapshots are patched once. Days in the same
    // week each ask for the same Monday.
    readPlanFiles([&](PlannerStore& store, Planner& plan) {
        for (const Day day : days)
            store.loadWeek(day.monday(), plan);
    });
}
