/*
 * Gives the planner's enums their stored text forms and reads them back, parses and prints
 * reminder times, and answers simple questions about things and repeat rules. Each reader tries
 * every enumerator through its matching writer, so the two directions stay in step by
 * construction.
 */
#include "things.h"

#include "randomuuid.h"
#include "textutil.h"

#include <QStringList>

#include <algorithm>
#include <array>

QString markRawValue(Mark mark)
{
    // A value outside the enum falls past the switch and gets an empty string, which no reader
    // accepts.
    switch (mark) {
    case Mark::Lavender: return QStringLiteral("lavender");
    case Mark::Green: return QStringLiteral("green");
    case Mark::Red: return QStringLiteral("red");
    }
    return {};
}

std::optional<Mark> markFromRawValue(QStringView raw)
{
    for (const Mark m : allMarks) {
        if (raw == markRawValue(m))
            return m;
    }
    return std::nullopt;
}

QString repeatKindRawValue(RepeatKind kind)
{
    switch (kind) {
    case RepeatKind::Daily: return QStringLiteral("daily");
    case RepeatKind::Weekdays: return QStringLiteral("weekdays");
    case RepeatKind::Weekly: return QStringLiteral("weekly");
    case RepeatKind::Monthly: return QStringLiteral("monthly");
    }
    return {};
}

std::optional<RepeatKind> repeatKindFromRawValue(QStringView raw)
{
    for (const RepeatKind k : allRepeatKinds) {
        if (raw == repeatKindRawValue(k))
            return k;
    }
    return std::nullopt;
}

TimeOfDay TimeOfDay::clamped(int hour, int minute)
{
    // Out-of-range parts are pulled to the nearest bound, so (25, -3) gives 23:00.
    return {quint8(std::clamp(hour, 0, 23)), quint8(std::clamp(minute, 0, 59))};
}

std::optional<TimeOfDay> TimeOfDay::parse(QStringView text)
{
    // Every reminder of a file comes here: the pieces are looked at where they stand.
    std::array<QStringView, 2> pieces;
    qsizetype count = 0;
    qsizetype start = 0;
    // The loop runs one past the end so the last piece is taken; empty pieces are skipped, so
    // "9::5:" reads as hour 9, minute 5, while a third non-empty piece fails at once.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u':')
            continue;
        if (i > start) {
            if (count == 2)
                return std::nullopt;
            pieces[size_t(count++)] = text.sliced(start, i - start);
        }
        start = i + 1;
    }
    if (count != 2)
        return std::nullopt;
    const auto hour = pemby::parseStrictInt32(pieces[0]);
    const auto minute = pemby::parseStrictInt32(pieces[1]);
    if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59)
        return std::nullopt;
    return TimeOfDay{quint8(*hour), quint8(*minute)};
}

QString TimeOfDay::toString() const
{
    return QString::asprintf("%02d:%02d", hour, minute);
}

Thing Thing::make(const QString& title)
{
    Thing t;
    t.id = pemby::randomUuid();
    t.title = title;
    return t;
}

std::optional<QString> Thing::stepsSummary() const
{
    if (steps.isEmpty())
        return std::nullopt;
    // Three steps with one done give "1/3".
    const auto done = std::count_if(steps.cbegin(), steps.cend(), [](const Step& s) { return s.done; });
    return QString::number(done) + u'/' + QString::number(steps.size());
}

bool RepeatRule::occursOn(Day d) const
{
    // The comparison is strict, so days before the start and the start itself are refused before
    // the kind is looked at.
    if (!(start < d))
        return false;
    switch (kind) {
    case RepeatKind::Daily: return true;
    case RepeatKind::Weekdays: return d.weekday() >= 2 && d.weekday() <= 6;
    // Weekly matches the start's weekday, so the rule falls every seven days after its start.
    case RepeatKind::Weekly: return d.weekday() == start.weekday();
    // No end-of-month adjustment: a rule made on the 31st skips the shorter months.
    case RepeatKind::Monthly: return d.day == start.day;
    }
    return false;
}
