// Adding, renaming and deleting the undated lists under the week board. The first list
// is permanent; deleting a list that still holds things waits for the user's answer.
#include "plannerlists.h"

#include "appmodel.h"
#include "boardselection.h"
#include "transitionscope.h"
#include "plannersettings.h"
#include "shortcuttext.h"

namespace {

// Collects the ids of a list's things so the selection and the opened thing can be cleared of them
// once the list is gone; duplicates fall together in the set.
QSet<QUuid> idsOf(const QList<Thing>& things)
{
    QSet<QUuid> ids;
    for (const Thing& thing : things)
        ids.insert(thing.id);
    return ids;
}

} // namespace

PlannerLists::PlannerLists(TransitionScope& scope, AppModel& model) : scope_(scope), model_(model)
{
    // Registers this part's signals with the scope at transitionRank, which places them in the
    // model's one notice.
    scope_.join(staticMetaObject, transitionRank);
}

const std::optional<int>& PlannerLists::listToDelete() const
{
    return listToDelete_;
}

bool PlannerLists::deletingAllLists() const
{
    return deletingAllLists_;
}

void PlannerLists::setListToDelete(const std::optional<int>& index)
{
    // Goes through the scope like every setter here, so the change and its signal belong to
    // whatever operation is running.
    scope_.assign(this, listToDelete_, index, &PlannerLists::listToDeleteChanged);
}

void PlannerLists::setDeletingAllLists(bool shown)
{
    scope_.assign(this, deletingAllLists_, shown, &PlannerLists::deletingAllListsChanged);
}

void PlannerLists::addList()
{
    const TransitionScope::Guard transition(scope_);
    // At Planner::listCap lists or more nothing changes, not even the lists' visibility: the
    // method returns before setShowLists and only a toast is shown.
    if (model_.planner().lists.size() >= Planner::listCap) {
        model_.showToast(QStringLiteral("That's ") + QString::number(Planner::listCap) + QStringLiteral(" lists. Bold."));
        return;
    }
    // The lists are shown first, so a new list never appears out of sight.
    model_.settings().setShowLists(true);
    model_.commit([](Planner& plan) { plan.addList(); });
}

void PlannerLists::renameList(int index, const QString& name)
{
    const TransitionScope::Guard transition(scope_);
    model_.commit([&](Planner& plan) { plan.renameList(index, name); });
}

void PlannerLists::requestDeleteList(int index)
{
    const TransitionScope::Guard transition(scope_);
    // Index 0 is the permanent first list; with three lists only 1 and 2 pass, while -1, 0 and 3
    // return quietly.
    if (index < 1 || index >= model_.planner().lists.size())
        return;
    const EventuallyList& list = model_.planner().lists[index];
    // An empty list loses nothing, so it goes at once through deleteList with keepThings false and
    // no request recorded.
    if (list.things.isEmpty()) {
        deleteList(index, false);
        return;
    }
    // Index and name are kept together so that deleteList can tell whether the list at this index
    // is still the one the user was asked about.
    listDeleteRequest_ = ListDeleteRequest{index, list.name};
    setListToDelete(index);
}

void PlannerLists::deleteList(int index, bool keepThings)
{
    const TransitionScope::Guard transition(scope_);
    // The answer to the confirmation on screen for this index, if it is one.
    const std::optional<ListDeleteRequest> request = std::exchange(listDeleteRequest_, std::nullopt);
    // Counts as an answer only when a request was pending for this same index and the confirmation
    // still shows it; the direct call for an empty list has no request, so it is false there.
    const bool confirming = request && request->index == index && listToDelete_ == index;
    // The confirmation closes even when the index check below fails.
    setListToDelete(std::nullopt);
    if (index < 1 || index >= model_.planner().lists.size())
        return;
    // A copy: the commit below removes the list, but its name and things are still needed for the
    // ids and the toast.
    const EventuallyList list = model_.planner().lists[index];
    // Files re-read or an undo since the question can have put another list at this
    // index; the user said yes to the one that was named.
    if (confirming && list.name != request->name)
        return;

    // Taken before the commit, while the things still exist in the plan.
    const QSet<QUuid> ids = idsOf(list.things);
    model_.setEditing(std::nullopt);
    // keepThings passes 0, the first list, as the place the things move to; nullopt lets them go
    // with the list.
    model_.commit([&](Planner& plan) { plan.removeList(index, keepThings ? std::optional<int>(0) : std::nullopt); });
    // Only removed things leave the selection and close the opened thing; moved things keep both.
    if (!keepThings) {
        model_.selection().setIDs(QSet<QUuid>(model_.selection().ids()).subtract(ids));
        if (model_.opened() && ids.contains(*model_.opened()))
            model_.setOpened(std::nullopt);
    }
    // The "went to" toast appears only when things really moved; an empty list, kept or not, gets
    // the other toast.
    if (keepThings && !ids.isEmpty())
        model_.showToast(QStringLiteral("Deleted ") + list.name + QStringLiteral(". Its things went to ") + model_.planner().lists[0].name
             + u'.');
    else
        model_.showToast(QStringLiteral("Deleted ") + list.name + QStringLiteral(". ") + pemby::ifThatWasAMistake());
}

void PlannerLists::requestDeleteAllLists()
{
    const TransitionScope::Guard transition(scope_);
    // With fewer than two lists only the permanent first one is there, so there is nothing to
    // delete.
    if (model_.planner().lists.size() < 2)
        return;
    // Starts after the first list, whose things stay whatever the answer.
    const bool holdsThings = std::any_of(model_.planner().lists.cbegin() + 1, model_.planner().lists.cend(),
                                         [](const EventuallyList& list) { return !list.things.isEmpty(); });
    if (holdsThings)
        setDeletingAllLists(true);
    else
        deleteAllLists(false);
}

void PlannerLists::deleteAllLists(bool keepThings)
{
    const TransitionScope::Guard transition(scope_);
    // The question closes before the check, so it never stays on screen after an answer.
    setDeletingAllLists(false);
    if (model_.planner().lists.size() < 2)
        return;
    QSet<QUuid> ids;
    // Gathers the ids of every list after the first before the commit removes them; lists A, B and
    // C give the ids of B and C.
    for (qsizetype i = 1; i < model_.planner().lists.size(); ++i)
        ids.unite(idsOf(model_.planner().lists[i].things));
    model_.setEditing(std::nullopt);
    model_.commit([&](Planner& plan) { plan.removeAllLists(keepThings); });
    if (!keepThings) {
        model_.selection().setIDs(QSet<QUuid>(model_.selection().ids()).subtract(ids));
        if (model_.opened() && ids.contains(*model_.opened()))
            model_.setOpened(std::nullopt);
    }
    // Read after the commit, when the first list is the only one left.
    const QString first = model_.planner().lists[0].name;
    if (keepThings)
        model_.showToast(QStringLiteral("Just ") + first + QStringLiteral(" now, with everything in it."));
    else
        model_.showToast(QStringLiteral("Just ") + first + QStringLiteral(" now. ") + pemby::ifThatWasAMistake());
}
