#pragma once
// The planner's data: where a thing lives, the thing itself with its steps, mark and
// reminder time, repeat rules and undated lists. Plain values compared field by field.

#include "calendar.h"
#include "syncid.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>
#include <type_traits>

// Where a thing lives: a day, an undated list (by index into Planner::lists) or a month.
class Place {
public:
    enum class Kind { Day, List, Month };

    Place() = default;
    static Place onDay(Day d) { Place p; p.kind_ = Kind::Day; p.day_ = d; return p; }
    static Place inList(int index) { Place p; p.kind_ = Kind::List; p.list_ = index; return p; }
    static Place inMonth(MonthKey m) { Place p; p.kind_ = Kind::Month; p.month_ = m; return p; }

    Kind kind() const { return kind_; }
    bool isDay() const { return kind_ == Kind::Day; }
    bool isList() const { return kind_ == Kind::List; }
    // The day of a day place; nullopt for lists and months.
    std::optional<Day> day() const { return isDay() ? std::optional<Day>(day_) : std::nullopt; }
    int listIndex() const { return list_; }
    MonthKey month() const { return month_; }

    // Unused payloads stay at their defaults, so member-wise equality is case-and-payload equality.
    bool operator==(const Place&) const = default;

private:
    Kind kind_ = Kind::Day;
    Day day_{};
    int list_ = 0;
    MonthKey month_{};
};

inline size_t qHash(const Place& p, size_t seed = 0)
{
    return qHashMulti(seed, int(p.kind()), p.day().value_or(Day{}), p.listIndex(), p.month());
}

struct Step {
    QString title;
    bool done = false;
    bool operator==(const Step&) const = default;
};
Q_DECLARE_TYPEINFO(Step, Q_RELOCATABLE_TYPE);

enum class Mark : quint8 { Lavender, Green, Red };
inline constexpr std::array<Mark, 3> allMarks{Mark::Lavender, Mark::Green, Mark::Red};
QString markRawValue(Mark mark);
// Exactly "lavender", "green" or "red".
std::optional<Mark> markFromRawValue(QStringView raw);

struct TimeOfDay {
    quint8 hour = 0;
    quint8 minute = 0;

    // Clamps hour to 0...23 and minute to 0...59.
    static TimeOfDay clamped(int hour, int minute);
    // "h:m" with whole decimal numbers in range; empty pieces between colons are dropped.
    static std::optional<TimeOfDay> parse(QStringView text);
    QString toString() const;  // "%02d:%02d"

    bool operator==(const TimeOfDay&) const = default;
};

// Their empty values: no mark and no hour hold them.
template <>
struct NoneValue<Mark> {
    static constexpr Mark none() { return Mark(0xFF); }
    static constexpr bool isNone(Mark mark) { return mark == none(); }
};
template <>
struct NoneValue<TimeOfDay> {
    static constexpr TimeOfDay none() { return {0xFF, 0xFF}; }
    static constexpr bool isNone(const TimeOfDay& time) { return time == none(); }
};

enum class RepeatKind { Daily, Weekdays, Weekly, Monthly };
inline constexpr std::array<RepeatKind, 4> allRepeatKinds{RepeatKind::Daily, RepeatKind::Weekdays,
                                                          RepeatKind::Weekly, RepeatKind::Monthly};
QString repeatKindRawValue(RepeatKind kind);
std::optional<RepeatKind> repeatKindFromRawValue(QStringView raw);

struct RepeatRule {
    QString id;
    QString title;
    RepeatKind kind = RepeatKind::Daily;
    Day start;
    std::optional<Mark> mark;

    // Whether the rule makes a thing on `day`. The start day itself never occurs.
    bool occursOn(Day day) const;

    bool operator==(const RepeatRule&) const = default;
};

// A plan loaded whole is mostly its things, so a thing takes no room it does not use:
// its optional fields are held in the room of their values (most things have none of
// them), and the small fields share one word.
struct Thing {
    QUuid id;
    QString title;
    QList<Step> steps;
    QString note;
    OptionalText repeatID;
    OptionalText link;
    OptionalText noteID;
    CompactOptional<SyncID> syncID;
    bool done = false;
    CompactOptional<Mark> mark;
    CompactOptional<TimeOfDay> remind;
    int zs = 0;  // move count: how often the thing was carried to a later day

    // The highest move count: every reader clamps to it and a move stops there, so a
    // count from a file or another app can never overflow.
    static constexpr int maxMoveCount = 1'000'000;

    // A new thing with a fresh id and every other field empty.
    static Thing make(const QString& title);
    // One more move onto a later day.
    void countMove() { zs = zs < maxMoveCount ? zs + 1 : maxMoveCount; }
    // "done/total" of the steps; nullopt without steps.
    std::optional<QString> stepsSummary() const;
    // Unfinished and not made by (or carrying) a repeat rule: the things that roll over.
    bool isCarriable() const { return !done && !repeatID; }

    bool operator==(const Thing&) const = default;
};
// A plan loaded whole is mostly arrays of things, and what it costs to load is mostly
// their memory: a field that takes more room, or a new one, shows here first.
static_assert(sizeof(void*) != 8 || sizeof(Thing) <= 136, "a thing takes more room than the plan's load allows for");
// Lists of things grow, take each other's things and move them about: a move that
// cannot fail lets them move things instead of copying them, and every field of a
// thing may be moved as its bytes (texts, lists and ids are pointers or plain bytes).
static_assert(std::is_nothrow_move_constructible_v<Thing>, "a thing's move may fail, so lists copy things");
Q_DECLARE_TYPEINFO(Thing, Q_RELOCATABLE_TYPE);

struct EventuallyList {
    QString name;
    QList<Thing> things;
    bool operator==(const EventuallyList&) const = default;
};
