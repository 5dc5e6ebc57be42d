// The settings: each setter writes its key and runs its reaction inside the model's
// operation.
#include "plannersettings.h"

#include "appmodel.h"
#include "boardselection.h"
#include "focuspanelcontroller.h"
#include "transitionscope.h"

// The fields take the stored values directly rather than through the setters, so construction
// writes no key and runs no reaction.
PlannerSettings::PlannerSettings(TransitionScope& scope, AppSettings& file, const AppSettings::Values& stored,
                                 AppModel& model)
    : scope_(scope)
    , file_(file)
    , model_(model)
    , firstWeekdaySetting_(stored.firstWeekday)
    , splitWeekend_(stored.splitWeekend)
    , showCalendar_(stored.showCalendar)
    , showLists_(stored.showLists)
    , floats_(stored.floats)
{
    scope_.join(staticMetaObject, transitionRank);
}

int PlannerSettings::firstWeekdaySetting() const
{
    return firstWeekdaySetting_;
}

bool PlannerSettings::splitWeekend() const
{
    return splitWeekend_;
}

bool PlannerSettings::showCalendar() const
{
    return showCalendar_;
}

bool PlannerSettings::showLists() const
{
    return showLists_;
}

bool PlannerSettings::floats() const
{
    return floats_;
}

void PlannerSettings::setFirstWeekdaySetting(int weekday)
{
    // The guard keeps the assignment, the file write and the reload in one operation.
    const TransitionScope::Guard transition(scope_);
    scope_.assign(this, firstWeekdaySetting_, weekday, &PlannerSettings::firstWeekdaySettingChanged);
    // The key is written even when the value is unchanged; only the signal depends on a change.
    file_.writeFirstWeekday(weekday);
    model_.loadVisible();
}

void PlannerSettings::setSplitWeekend(bool split)
{
    // Unlike the other setters, this one takes no guard and has no reaction in the model: it only
    // assigns and writes the key.
    scope_.assign(this, splitWeekend_, split, &PlannerSettings::splitWeekendChanged);
    file_.writeSplitWeekend(split);
}

void PlannerSettings::setShowCalendar(bool show)
{
    const TransitionScope::Guard transition(scope_);
    scope_.assign(this, showCalendar_, show, &PlannerSettings::showCalendarChanged);
    file_.writeShowCalendar(show);
    model_.refreshEvents();
}

void PlannerSettings::setShowLists(bool show)
{
    const TransitionScope::Guard transition(scope_);
    scope_.assign(this, showLists_, show, &PlannerSettings::showListsChanged);
    file_.writeShowLists(show);
    // Only hiding acts; showing leaves the selection as it is.
    if (!show)
        model_.selection().dropLists();
}

void PlannerSettings::setFloats(bool floats)
{
    const TransitionScope::Guard transition(scope_);
    scope_.assign(this, floats_, floats, &PlannerSettings::floatsChanged);
    file_.writeFloats(floats);
    // Without a panel, only the value and the key change.
    if (model_.focus().hasPanel())
        model_.focus().applyFloating(floats);
}
