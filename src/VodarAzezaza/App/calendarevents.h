#pragma once
// What a read of the calendars gives: each day's event lines, and the calendar files it
// left out for being larger than any calendar a person keeps.

#include "calendar.h"

#include <QMap>
#include <QStringList>

// Day to its event lines ("9:05 standup", or the bare title of an all-day event),
// each day's lines in order of the events' start times.
using EventLines = QMap<Day, QStringList>;

struct CalendarEvents {
    EventLines lines;
    // The names of the files not read, each once, in the order met.
    QStringList tooLarge;
    bool operator==(const CalendarEvents&) const = default;
};
