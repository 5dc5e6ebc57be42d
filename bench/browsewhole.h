#pragma once
// Every week and month of a span of years loaded into the model the ordinary way, each
// month board shown once as a person browsing would show it: a search only reads them.

#include "appmodel.h"
#include "tenyears.h"

#include <algorithm>

inline void browseWhole(AppModel& m, const Shape& shape, Day today)
{
    const MonthKey first = std::min(shape.firstMonday.monthKey(), shape.firstMonth);
    const MonthKey last = std::max(shape.lastMonday.adding(6).monthKey(), shape.firstMonth.adding(shape.months - 1));
    m.showDay(first.first(), Mode::Month);
    while (m.anchor().monthKey() < last)
        m.go(1);
    m.showDay(today, Mode::Week);
}
