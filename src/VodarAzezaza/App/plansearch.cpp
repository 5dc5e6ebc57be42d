// The search, which needs every week loaded before it can find anything.
#include "plansearch.h"

#include "appmodel.h"
#include "boardselection.h"
#include "plannersettings.h"
#include "transitionscope.h"

#include <algorithm>
#include <iterator>

PlanSearch::PlanSearch(TransitionScope& scope, AppModel& model) : scope_(scope), model_(model)
{
    scope_.join(staticMetaObject, transitionRank);
}

bool PlanSearch::isSearching() const
{
    return isSearching_;
}

void PlanSearch::setSearching(bool searching)
{
    scope_.assign(this, isSearching_, searching, &PlanSearch::isSearchingChanged);
}

const QString& PlanSearch::searchText() const
{
    return searchText_;
}

void PlanSearch::setSearchText(const QString& text)
{
    scope_.assign(this, searchText_, text, &PlanSearch::searchTextChanged);
}

void PlanSearch::beginSearch()
{
    const TransitionScope::Guard transition(scope_);
    // Reads the files before the search is shown, so its first hits already cover every week.
    model_.readForSearch();
    setSearching(true);
}

void PlanSearch::searchedReadAgain()
{
    // Raises a counter whose value means nothing in itself; the increase gives the scope a change,
    // so searchedChanged is raised.
    scope_.replace(this, searchedRead_, searchedRead_ + 1, &PlanSearch::searchedChanged);
}

QList<SearchHit> PlanSearch::hits(qsizetype most) const
{
    // The first of all are among the first of each.
    const QString& text = searchText_;
    // Both sources are asked for up to `most`, since the first `most` of the merge can all come
    // from one of them.
    QList<SearchHit> inPlan = model_.planner().search(text, most);
    const QList<SearchHit> read = model_.store().searched().search(text, most);
    // When nothing was read beside the plan, the plan's hits are already in order.
    if (read.isEmpty())
        return inPlan;
    // Each week and month is in one of the two, so their hits only interleave by place.
    const auto rank = [](const Place& place) {
        // Days rank 0, months 1 and lists 2; the List case breaks out to the final return.
        switch (place.kind()) {
        case Place::Kind::Day:
            return 0;
        case Place::Kind::Month:
            return 1;
        case Place::Kind::List:
            break;
        }
        return 2;
    };
    const auto before = [&](const SearchHit& a, const SearchHit& b) {
        if (rank(a.place) != rank(b.place))
            return rank(a.place) < rank(b.place);
        // Later days come first, so a hit on the 9th goes before one on the 3rd.
        if (a.place.isDay())
            return *b.place.day() < *a.place.day();
        if (rank(a.place) == 1)
            return b.place.month() < a.place.month();
        // Lists keep their order within each source; on ties std::merge takes the plan's hits
        // first.
        return false;
    };
    QList<SearchHit> all;
    all.reserve(inPlan.size() + read.size());
    // Relies on both inputs already being sorted by `before`.
    std::merge(inPlan.cbegin(), inPlan.cend(), read.cbegin(), read.cend(), std::back_inserter(all), before);
    if (all.size() > most)
        all.resize(most);
    return all;
}

void PlanSearch::reveal(const Place& place, const QUuid& id)
{
    const TransitionScope::Guard transition(scope_);
    // The search closes before the view moves.
    setSearching(false);
    switch (place.kind()) {
    case Place::Kind::Day:
        model_.showDay(*place.day(), Mode::Week);
        break;
    case Place::Kind::List:
        // A list hit has no date, so the week board is shown with its lists on.
        model_.setMode(Mode::Week);
        model_.settings().setShowLists(true);
        break;
    case Place::Kind::Month:
        // A month hit opens the month at its first day.
        model_.showDay(place.month().first(), Mode::Month);
        break;
    }
    // Selects the hit only after the view has changed, so it is selected where it is now shown.
    model_.selection().select(id);
}
