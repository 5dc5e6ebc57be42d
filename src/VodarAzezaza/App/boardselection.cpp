// The board's selection: clicks with their modifiers, the arrow keys that move it, the
// command-arrows that carry the selected things themselves, the tick of all of them, and
// who takes it over when things leave.
#include "boardselection.h"

#include "appmodel.h"
#include "focusmode.h"
#include "otherapps.h"
#include "transitionscope.h"

#include <algorithm>

BoardSelection::BoardSelection(TransitionScope& scope, AppModel& model) : scope_(scope), model_(model)
{
    // Among the model's own signals, right after the mode's, ahead of the edit and the
    // detail that name what is selected.
    scope_.join(staticMetaObject, transitionRank);
}

const QSet<QUuid>& BoardSelection::ids() const
{
    return selection_;
}

void BoardSelection::setIDs(const QSet<QUuid>& ids)
{
    scope_.assign(this, selection_, ids, &BoardSelection::selectionChanged);
}

const std::optional<QUuid>& BoardSelection::anchor() const
{
    return selectionAnchor_;
}

void BoardSelection::setAnchor(const std::optional<QUuid>& id)
{
    scope_.assign(this, selectionAnchor_, id, &BoardSelection::selectionAnchorChanged);
}

int BoardSelection::shownIn(int things, std::optional<int> room)
{
    if (!room || things <= *room)
        return things;
    return std::max(0, *room - 1);
}

int BoardSelection::shownCount(const Place& place) const
{
    return shownOf(place, int(model_.planner().things(place).size()));
}

// How many of `things` things of the place the board would show.
int BoardSelection::shownOf(const Place& place, int things) const
{
    // The focus panel and the month's own column never fold.
    if (model_.focusMode().isFocusMode() || model_.mode() == Mode::Notes)
        return things;
    if (model_.mode() == Mode::Month)
        return place.isDay() ? std::min(things, monthCellThings) : things;
    if (const auto room = boardRoom_.constFind(place); room != boardRoom_.cend())
        return shownIn(things, *room);
    // A day off the board, which it is about to show: its weekday's column stands for it.
    if (place.isDay()) {
        for (auto each = boardRoom_.cbegin(); each != boardRoom_.cend(); ++each) {
            if (each.key().isDay() && each.key().day()->weekday() == place.day()->weekday()
                && !model_.columns().contains(place))
                return shownIn(things, *each);
        }
    }
    return things;
}

bool BoardSelection::isShown(const QUuid& id) const
{
    const auto at = model_.planner().locate(id);
    return at && at->index < shownCount(at->place) && model_.columns().contains(at->place);
}

bool BoardSelection::hasRow(const QUuid& id) const
{
    if (!isShown(id))
        return false;
    // A month cell draws its lines; only the month's own column has rows.
    return model_.focusMode().isFocusMode() || model_.mode() != Mode::Month || !model_.planner().locate(id)->place.isDay();
}

void BoardSelection::setRoom(const Place& place, std::optional<int> lines)
{
    QHash<Place, int>& room = boardRoom_;
    if (lines)
        room.insert(place, *lines);
    else
        room.remove(place);
}

QList<Thing> BoardSelection::orderedThings() const
{
    QList<Thing> selected;
    const QSet<QUuid>& ids = selection_;
    if (ids.isEmpty())
        return selected;
    for (const Place& place : model_.columns()) {
        const QList<Thing> things = model_.planner().things(place);
        const int shown = shownCount(place);
        for (int i = 0; i < shown; ++i) {
            if (ids.contains(things[i].id))
                selected.append(things[i]);
        }
    }
    return selected;
}

QList<QUuid> BoardSelection::orderedIDs() const
{
    QList<QUuid> ids;
    for (const Thing& thing : orderedThings())
        ids.append(thing.id);
    return ids;
}

std::optional<QUuid> BoardSelection::primary() const
{
    const auto& anchor = selectionAnchor_;
    if (anchor && selection_.contains(*anchor) && isShown(*anchor))
        return anchor;
    const QList<QUuid> ids = orderedIDs();
    if (ids.isEmpty())
        return std::nullopt;
    return ids.first();
}

std::optional<QUuid> BoardSelection::primaryRow() const
{
    const auto id = primary();
    return id && hasRow(*id) ? id : std::nullopt;
}

void BoardSelection::select(const std::optional<QUuid>& id)
{
    const TransitionScope::Guard transition(scope_);
    setIDs(id ? QSet<QUuid>{*id} : QSet<QUuid>());
    setAnchor(id);
    model_.otherApps().setSelectedExternal(std::nullopt);
}

void BoardSelection::selectExternal(const QString& id)
{
    const TransitionScope::Guard transition(scope_);
    setIDs({});
    setAnchor(std::nullopt);
    model_.otherApps().setSelectedExternal(id);
}

void BoardSelection::clear()
{
    const TransitionScope::Guard transition(scope_);
    setIDs({});
    setAnchor(std::nullopt);
    model_.otherApps().setSelectedExternal(std::nullopt);
}

void BoardSelection::click(const QUuid& id, bool command, bool shift)
{
    const TransitionScope::Guard transition(scope_);
    const QSet<QUuid>& selection = selection_;
    const std::optional<QUuid>& anchor = selectionAnchor_;
    const Planner& plan = model_.planner();
    if (shift && anchor && *anchor != id) {
        const auto from = plan.locate(*anchor);
        const auto to = plan.locate(id);
        if (from && to && from->place == to->place) {
            const QList<Thing> things = plan.things(to->place);
            QSet<QUuid> range = command ? selection : QSet<QUuid>();
            for (int i = std::min(from->index, to->index); i <= std::max(from->index, to->index); ++i)
                range.insert(things[i].id);
            setIDs(range);
            return;
        }
    }
    if (!command) {
        select(id);
    } else if (selection.contains(id)) {
        setIDs(QSet<QUuid>(selection).subtract({id}));
        if (anchor == id)
            setAnchor(std::nullopt);
    } else {
        setIDs(QSet<QUuid>(selection).unite({id}));
        setAnchor(id);
    }
}

void BoardSelection::move(int dx, int dy)
{
    const TransitionScope::Guard transition(scope_);
    const Planner& plan = model_.planner();
    const QList<Place> places = model_.columns();
    const auto first = primary();
    const auto at = first ? plan.locate(*first) : std::nullopt;
    if (!at) {
        // Today's things come first only when today is on the board; a board left on
        // another week starts at its own first column, not at a thing out of sight.
        const Place today = Place::onDay(model_.today());
        if (places.contains(today) && shownCount(today) > 0) {
            select(plan.things(today).first().id);
            return;
        }
        for (const Place& place : places) {
            if (shownCount(place) > 0) {
                select(plan.things(place).first().id);
                return;
            }
        }
        select(std::nullopt);
        return;
    }

    // Never onto a line folded away: the selection stops at the last one shown.
    if (dy != 0) {
        const int j = at->index + dy;
        if (j >= 0 && j < shownCount(at->place))
            select(plan.things(at->place)[j].id);
        return;
    }
    const qsizetype column = places.indexOf(at->place);
    if (column < 0)
        return;
    // Empty columns are jumped over; the row stays where the target is long enough.
    for (qsizetype c = column + dx; c >= 0 && c < places.size(); c += dx) {
        if (const int shown = shownCount(places[c]); shown > 0) {
            select(plan.things(places[c])[std::min(at->index, shown - 1)].id);
            return;
        }
        if (dx == 0)
            return;
    }
}

void BoardSelection::carry(int dx, int dy)
{
    const TransitionScope::Guard transition(scope_);
    // Carrying nowhere would only put the things at the end of their own day.
    if (dx == 0 && dy == 0)
        return;
    const QList<QUuid> ids = orderedIDs();
    if (ids.isEmpty())
        return;
    const auto first = primary();
    const auto at = first ? model_.planner().locate(*first) : std::nullopt;
    if (!at)
        return;

    if (dy != 0) {
        model_.commit([&](Planner& plan) { plan.nudge(staysShown(ids, dy), dy); });
        return;
    }
    switch (at->place.kind()) {
    case Place::Kind::Day: {
        // Across the week's ends too: the target's week is loaded first, so the undo
        // snapshot already holds it.
        const Day target = at->place.day()->adding(dx);
        model_.loadWeeksOf({target});
        const auto line = shownLineFor(ids, Place::onDay(target));
        model_.commit([&](Planner& plan) { moveShown(plan, ids, Place::onDay(target), line); });
        model_.uncountRollBack(ids, target);
        // The board goes where they went, selection and all, so the keys still reach them.
        if (!model_.columns().contains(Place::onDay(target)))
            model_.showDay(target, model_.mode());
        return;
    }
    case Place::Kind::List: {
        const int m = at->place.listIndex() + dx;
        if (m >= 0 && m < model_.planner().lists.size()) {
            const auto line = shownLineFor(ids, Place::inList(m));
            model_.commit([&](Planner& plan) { moveShown(plan, ids, Place::inList(m), line); });
        }
        return;
    }
    case Place::Kind::Month:
        return;
    }
}

// The ids whose place's group can move by dy and still be on screen: a group at the
// last line shown stays, as one at the end of its place does.
QList<QUuid> BoardSelection::staysShown(const QList<QUuid>& ids, int dy) const
{
    const Planner& plan = model_.planner();
    QHash<Place, int> last;
    for (const QUuid& id : ids) {
        if (const auto at = plan.locate(id)) {
            const int index = dy > 0 ? at->index : -at->index;
            last[at->place] = std::max(last.value(at->place, index), index);
        }
    }
    QList<QUuid> moving;
    for (const QUuid& id : ids) {
        const auto at = plan.locate(id);
        if (at && (dy < 0 || last.value(at->place) + dy < shownCount(at->place)))
            moving.append(id);
    }
    return moving;
}

// Where carried things go in `to` so that the board shows them: at the end when that
// is shown, else on the last lines before the fold; none for the end.
std::optional<int> BoardSelection::shownLineFor(const QList<QUuid>& ids, const Place& to) const
{
    const QList<Thing> there = model_.planner().things(to);
    const int staying = int(std::count_if(there.cbegin(), there.cend(), [&](const Thing& t) { return !ids.contains(t.id); }));
    const int shown = shownOf(to, staying + int(ids.size()));
    const int line = shown - int(ids.size());
    if (line >= staying || line < 0)
        return std::nullopt;
    return line;
}

// Appends the things to `to`, then, with a line, moves them up to it: counted among
// what stays there, as the board shows it.
void BoardSelection::moveShown(Planner& plan, const QList<QUuid>& ids, const Place& to, std::optional<int> line)
{
    plan.move(ids, to);
    if (line)
        plan.move(ids, to, *line);
}

void BoardSelection::toggle()
{
    const TransitionScope::Guard transition(scope_);
    const QList<QUuid> ids = orderedIDs();
    if (ids.isEmpty())
        return;
    const bool allDone = std::all_of(ids.cbegin(), ids.cend(), [this](const QUuid& id) {
        const auto thing = model_.planner().thing(id);
        return thing && thing->done;
    });
    model_.commit([&](Planner& plan) {
        for (const QUuid& id : ids)
            plan.update(id, [&](Thing& t) { t.done = !allDone; });
    });
}

void BoardSelection::dropLists()
{
    const TransitionScope::Guard transition(scope_);
    QSet<QUuid> inLists;
    for (const EventuallyList& list : model_.planner().lists) {
        for (const Thing& thing : list.things)
            inLists.insert(thing.id);
    }
    setIDs(QSet<QUuid>(selection_).subtract(inLists));
    if (selectionAnchor_ && inLists.contains(*selectionAnchor_))
        setAnchor(std::nullopt);
    const std::optional<Editing>& editing = model_.editing();
    if (editing && (editing->isListName() || (editing->isNew() && editing->place().isList())))
        model_.setEditing(std::nullopt);
}

// The thing that takes the row of a thing leaving its place: the next one, else the
// one before; none when it is alone or gone.
std::optional<QUuid> BoardSelection::neighbour(const QUuid& id) const
{
    const Planner& plan = model_.planner();
    const auto at = plan.locate(id);
    if (!at)
        return std::nullopt;
    const QList<Thing> things = plan.things(at->place);
    if (at->index + 1 < things.size())
        return things[at->index + 1].id;
    if (at->index > 0)
        return things[at->index - 1].id;
    return std::nullopt;
}

// The nearest thing outside `ids` in the place of the first of them that has one.
std::optional<QUuid> BoardSelection::neighbourAfterDeleting(const QList<QUuid>& ids) const
{
    const Planner& plan = model_.planner();
    const QSet<QUuid> going(ids.cbegin(), ids.cend());
    for (const QUuid& id : ids) {
        const auto at = plan.locate(id);
        if (!at)
            continue;
        const QList<Thing> things = plan.things(at->place);
        for (qsizetype i = at->index + 1; i < things.size(); ++i) {
            if (!going.contains(things[i].id))
                return things[i].id;
        }
        for (qsizetype i = at->index - 1; i >= 0; --i) {
            if (!going.contains(things[i].id))
                return things[i].id;
        }
    }
    return std::nullopt;
}
