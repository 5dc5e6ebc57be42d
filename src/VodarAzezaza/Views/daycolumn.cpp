/*
 * A headed column for one day: a header for the day over the day's things, with the day's events
 * re-read whenever the board's events change.
 */
#include "daycolumn.h"

#include "appmodel.h"
#include "boardevents.h"
#include "dayheader.h"
#include "thingcolumn.h"

DayColumn::DayColumn(AppModel& model, Day day, int rows, QWidget* parent)
    : HeadedColumn(model, Place::onDay(day), rows, parent), model_(model), day_(day)
{
    header_ = new DayHeader(model_, day_, this);
    setHeader(header_);
    syncEvents();
    connect(&model_.boardEvents(), &BoardEvents::eventsChanged, this, &DayColumn::syncEvents);
}

void DayColumn::setDay(Day day)
{
    // The same day returns early, so nothing is re-placed or re-read.
    if (day == day_)
        return;
    day_ = day;
    header_->setDay(day);
    setPlace(Place::onDay(day));
    syncEvents();
}

void DayColumn::syncEvents() { column()->setEvents(model_.events().value(day_)); }
