#pragma once
// Two versions of one plan file put together thing by thing, by sync id, the way a
// person would: the planner's version ("ours") and the one another device or program
// left in the folder ("theirs").
//
// With the version both came from (the base: what the planner last read or wrote),
// each side's changes are taken: a field one side changed is that side's, a thing
// added on either side is kept, one removed on one side and left alone on the other
// goes. Only where both sides changed the same field of the same thing, or one removed
// what the other changed, do they meet; the planner's value wins there, and what the
// other side had is named in `lost` so that its text can be kept elsewhere.
//
// Without a base (two copies a sync tool kept side by side) nothing tells a removal
// from an addition: a thing only one side has is kept, and where a field differs the
// newer version's value wins, the other one named in `lost`.
//
// A thing's place is one of its fields: moved on one side, it stands where that side
// put it. Lines without a sync id (written by hand) are matched by what they say, and
// stay as the file has them. The order of a place follows the side that reordered it,
// with what the other side added placed after the thing it followed there.

#include "markdown.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QUuid>

namespace planmerge {

// Whose values win where the versions differ and no base says which side changed.
enum class Newer { Ours, Theirs };

// The titles of the things, rules and lists whose value on one side did not make it
// into the result, by side.
struct Losses {
    QStringList ours;
    QStringList theirs;
    bool isEmpty() const { return ours.isEmpty() && theirs.isEmpty(); }
    bool operator==(const Losses&) const = default;
};

template <class Content>
struct Merged {
    Content content;
    Losses lost;
    // A thing both sides hold keeps our id: what is selected or being edited stays so.
    // The ids that things of `theirs` carry in `content` where the two differ.
    QHash<QUuid, QUuid> theirIds;
};

Merged<WeekContent> week(const WeekContent* base, const WeekContent& ours, const WeekContent& theirs,
                         Newer newer = Newer::Ours);
Merged<QList<Thing>> things(const QList<Thing>* base, const QList<Thing>& ours, const QList<Thing>& theirs,
                            Newer newer = Newer::Ours);
// At most Planner::listCap lists: past it, ours are kept before theirs.
Merged<QList<EventuallyList>> lists(const QList<EventuallyList>* base, const QList<EventuallyList>& ours,
                                    const QList<EventuallyList>& theirs, Newer newer = Newer::Ours);
// Rules are matched by their id.
Merged<QList<RepeatRule>> rules(const QList<RepeatRule>* base, const QList<RepeatRule>& ours,
                                const QList<RepeatRule>& theirs, Newer newer = Newer::Ours);

// The order of three versions of one sequence of keys put together, keeping only the
// keys in `present`: the side that reordered what the base had sets the order (ours
// when both did; the newer without a base), and a key only the other side has follows
// the key before it there. For tests and the merges above.
QStringList order(const QStringList* base, const QStringList& ours, const QStringList& theirs, Newer newer,
                  const QSet<QString>& present);

} // namespace planmerge
