#include "calendar.h"

#include "textutil.h"

int weekdayFromQt(int qtDayOfWeek)
{
    return qtDayOfWeek % 7 + 1;
}

namespace {

int daysInMonth(int year, int month)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

} // namespace

std::optional<Day> Day::fromIso(QStringView text)
{
    // Three pieces between two hyphens, the first four characters long; every day
    // heading of a file read whole comes here.
    const qsizetype first = text.indexOf(u'-');
    const qsizetype second = first < 0 ? -1 : text.indexOf(u'-', first + 1);
    if (first != 4 || second < 0 || text.indexOf(u'-', second + 1) >= 0)
        return std::nullopt;
    const auto y = pemby::parseStrictInt32(text.first(first));
    const auto m = pemby::parseStrictInt32(text.sliced(first + 1, second - first - 1));
    const auto d = pemby::parseStrictInt32(text.sliced(second + 1));
    if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > 31)
        return std::nullopt;
    // Days that do not exist (2023-02-29) are refused, which is the round trip we want;
    // the calendar is asked only about years before the first, which it counts its own way.
    if (*y >= 1 ? *d > daysInMonth(*y, *m) : !QDate(*y, *m, *d).isValid())
        return std::nullopt;
    return Day{*y, *m, *d};
}

Day Day::fromDateTime(const QDateTime& instant, const QTimeZone& zone)
{
    const QDate date = instant.toTimeZone(zone).date();
    if (!date.isValid())
        return Day{};
    return fromDate(date);
}

Day Day::fromDate(QDate date)
{
    return date.isValid() ? Day{date.year(), date.month(), date.day()} : Day{};
}

Day Day::today(const QTimeZone& zone)
{
    return fromDateTime(QDateTime::currentDateTimeUtc(), zone);
}

QString Day::iso() const
{
    return QString::asprintf("%04d-%02d-%02d", year, month, day);
}

// Stands for "no such instant": earlier than every instant a caller compares it with,
// where an invalid QDateTime would compare unpredictably.
static QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

QDateTime Day::noon() const
{
    const QDate d = date();
    if (!d.isValid())
        return distantPast();
    return QDateTime(d, QTime(12, 0), QTimeZone::utc());
}

QDateTime Day::startIn(const QTimeZone& zone) const
{
    const QDate d = date();
    if (!d.isValid())
        return distantPast();
    const QDateTime start = d.startOfDay(zone);
    return start.isValid() ? start : distantPast();
}

Day Day::adding(int days) const
{
    // Most steps stay in the month (the days of a week, the day after): no calendar
    // arithmetic for those. The year has no zero and no reform before 1 AD to mind.
    if (year >= 1 && month >= 1 && month <= 12 && day >= 1 && days > -32 && days < 32) {
        const int length = daysInMonth(year, month);
        if (day <= length && day + days >= 1 && day + days <= length)
            return Day{year, month, day + days};
    }
    const QDate d = date();
    if (!d.isValid())
        return *this;
    const QDate moved = d.addDays(days);
    return moved.isValid() ? fromDate(moved) : *this;
}

int Day::daysUntil(Day other) const
{
    const QDate a = date(), b = other.date();
    if (!a.isValid() || !b.isValid())
        return 0;
    return int(a.daysTo(b));
}

int Day::weekday() const
{
    const QDate d = date();
    return d.isValid() ? weekdayFromQt(d.dayOfWeek()) : 1;
}

Day Day::monday() const
{
    return adding(-((weekday() + 5) % 7));
}

IsoWeek Day::isoWeek() const
{
    const QDate d = date();
    if (!d.isValid())
        return {year, 1};
    int weekYear = 0;
    const int week = d.weekNumber(&weekYear);
    return {weekYear, week};
}

Day Day::startOfWeek(int firstWeekday) const
{
    return adding(-((weekday() - firstWeekday + 7) % 7));
}

MonthKey Day::monthKey() const
{
    return {year, month};
}

MonthKey MonthKey::adding(int months) const
{
    const long long total = (long long)year * 12 + (month - 1) + months;
    long long y = total / 12;
    long long r = total % 12;
    if (r < 0) {
        r += 12;
        y -= 1;
    }
    return {int(y), int(r) + 1};
}

QString MonthKey::toString() const
{
    return QString::asprintf("%04d-%02d", year, month);
}
