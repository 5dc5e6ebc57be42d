#include "planmerge.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace planmerge {

namespace {

// ---- What a thing and a rule are to a merge -------------------------------------------

std::optional<QString> keyOf(const Thing& thing)
{
    if (!thing.syncID || thing.syncID->size() == 0)
        return std::nullopt;
    return thing.syncID->toString();
}

std::optional<QString> keyOf(const RepeatRule& rule)
{
    if (rule.id.isEmpty())
        return std::nullopt;
    return rule.id;
}

QUuid idOf(const Thing& thing)
{
    return thing.id;
}

QUuid idOf(const RepeatRule&)
{
    return {};
}

void setId(Thing& thing, const QUuid& id)
{
    thing.id = id;
}

void setId(RepeatRule&, const QUuid&) {}

const QString& titleOf(const Thing& thing)
{
    return thing.title;
}

const QString& titleOf(const RepeatRule& rule)
{
    return rule.title;
}

// The same thing as far as anyone can tell: equal but for the ids.
bool sameContent(const Thing& a, const Thing& b)
{
    Thing x = a;
    Thing y = b;
    x.id = y.id = QUuid();
    x.syncID.reset();
    y.syncID.reset();
    return x == y;
}

bool sameContent(const RepeatRule& a, const RepeatRule& b)
{
    return a.title == b.title && a.kind == b.kind && a.start == b.start && a.mark == b.mark;
}

// Unchanged since `was`: equal but for the id each read gives a thing afresh, and
// for a sync id the planner gave a line that had none.
bool unchanged(const Thing& was, const Thing& now)
{
    Thing x = was;
    x.id = now.id;
    if (!x.syncID)
        x.syncID = now.syncID;
    return x == now;
}

bool unchanged(const RepeatRule& a, const RepeatRule& b)
{
    return a == b;
}

// One field of three versions: the side that changed it, else the winner's.
struct FieldMerge {
    bool hasBase = false;
    bool oursWin = true;
    bool lostOurs = false;
    bool lostTheirs = false;

    template <class V>
    V pick(const V* base, const V& ours, const V& theirs, bool counts = true)
    {
        if (ours == theirs)
            return ours;
        if (hasBase && base) {
            if (ours == *base)
                return theirs;
            if (theirs == *base)
                return ours;
        }
        if (oursWin) {
            lostTheirs = lostTheirs || counts;
            return ours;
        }
        lostOurs = lostOurs || counts;
        return theirs;
    }

    template <class Item, class V>
    void field(V Item::*member, const Item* base, const Item& ours, const Item& theirs, Item& out)
    {
        out.*member = pick(base ? &(base->*member) : nullptr, ours.*member, theirs.*member);
    }
};

void mergeFields(FieldMerge& m, const Thing* b, const Thing& o, const Thing& t, Thing& out)
{
    m.field(&Thing::title, b, o, t, out);
    m.field(&Thing::done, b, o, t, out);
    m.field(&Thing::zs, b, o, t, out);
    m.field(&Thing::mark, b, o, t, out);
    m.field(&Thing::steps, b, o, t, out);
    m.field(&Thing::note, b, o, t, out);
    m.field(&Thing::repeatID, b, o, t, out);
    m.field(&Thing::link, b, o, t, out);
    m.field(&Thing::remind, b, o, t, out);
    m.field(&Thing::noteID, b, o, t, out);
    // Two planners that each gave a hand-written line an id: ours stays, and no text
    // of anyone's is lost for it. An id taken out by hand is no change: a thing keeps
    // its row in the family store.
    using Id = decltype(Thing::syncID);
    out.syncID = m.pick<Id>(b ? &b->syncID : nullptr, o.syncID, t.syncID, false);
    if (!out.syncID)
        out.syncID = o.syncID ? o.syncID : t.syncID;
}

void mergeFields(FieldMerge& m, const RepeatRule* b, const RepeatRule& o, const RepeatRule& t, RepeatRule& out)
{
    m.field(&RepeatRule::title, b, o, t, out);
    m.field(&RepeatRule::kind, b, o, t, out);
    m.field(&RepeatRule::start, b, o, t, out);
    m.field(&RepeatRule::mark, b, o, t, out);
}

// ---- The merge of places of items -----------------------------------------------------

// One version of a file: its places (a week's days, the lists, a month's one place) by
// a name that is the same in every version, and what each holds.
template <class Item>
struct Version {
    QStringList places;
    QList<QList<Item>> items;
};

template <class Item>
struct Outcome {
    QStringList places;
    QList<QList<Item>> items;
    Losses lost;
    QHash<QUuid, QUuid> theirIds;
};

template <class Item>
struct Entry {
    const Item* item = nullptr;
    QString place;
    QString key;  // empty until matched, for a line without an id of its own
    bool keyed = false;
};

template <class Item>
QList<Entry<Item>> entriesOf(const Version<Item>& version)
{
    QList<Entry<Item>> entries;
    QSet<QString> seen;
    for (qsizetype p = 0; p < version.places.size(); ++p) {
        for (const Item& item : version.items[p]) {
            Entry<Item> entry{&item, version.places[p], {}, false};
            // An id given twice in one file (a line copied by hand) is matched as a
            // line without one: by what it says.
            if (const auto key = keyOf(item); key && !seen.contains(*key)) {
                seen.insert(*key);
                entry.key = QStringLiteral("s:") + *key;
                entry.keyed = true;
            }
            entries.append(entry);
        }
    }
    return entries;
}

template <class Item>
QSet<QString> keysOf(const QList<Entry<Item>>& entries)
{
    QSet<QString> keys;
    for (const Entry<Item>& e : entries) {
        if (e.keyed)
            keys.insert(e.key);
    }
    return keys;
}

// Lines without an id are matched by what they say: a hand-written line the other
// side left alone, or one the planner gave an id since it read it.
template <class Item>
void matchUnkeyed(QList<Entry<Item>>* base, QList<Entry<Item>>& ours, QList<Entry<Item>>& theirs)
{
    const QSet<QString> baseKeys = base ? keysOf(*base) : QSet<QString>();
    const QSet<QString> ourKeys = keysOf(ours);
    const QSet<QString> theirKeys = keysOf(theirs);
    int made = 0;
    const auto fresh = [&] { return QStringLiteral("u:") + QString::number(made++); };
    // A candidate on the other side: no key yet, or a key only that side has.
    const auto find = [&](QList<Entry<Item>>& in, const QSet<QString>& elsewhere, const QSet<QString>& alsoElsewhere,
                          const Item& like) -> Entry<Item>* {
        for (Entry<Item>& e : in) {
            const bool open = e.key.isEmpty()
                || (e.keyed && !elsewhere.contains(e.key) && !alsoElsewhere.contains(e.key) && !e.key.startsWith(u"u:"));
            if (open && sameContent(*e.item, like))
                return &e;
        }
        return nullptr;
    };
    if (base) {
        for (Entry<Item>& b : *base) {
            if (!b.key.isEmpty())
                continue;
            b.key = fresh();
            if (Entry<Item>* t = find(theirs, baseKeys, ourKeys, *b.item))
                t->key = b.key;
            if (Entry<Item>* o = find(ours, baseKeys, theirKeys, *b.item))
                o->key = b.key;
        }
    }
    for (Entry<Item>& t : theirs) {
        if (!t.key.isEmpty())
            continue;
        // A line whose id was taken out by hand is still the thing it was.
        if (base) {
            if (Entry<Item>* b = find(*base, theirKeys, QSet<QString>(), *t.item)) {
                t.key = b->key;
                continue;
            }
        }
        t.key = fresh();
        if (Entry<Item>* o = find(ours, baseKeys, theirKeys, *t.item))
            o->key = t.key;
    }
    for (Entry<Item>& o : ours) {
        if (!o.key.isEmpty())
            continue;
        o.key = fresh();
        if (Entry<Item>* t = find(theirs, baseKeys, ourKeys, *o.item))
            t->key = o.key;
    }
}

template <class Item>
QHash<QString, const Entry<Item>*> byKey(const QList<Entry<Item>>& entries)
{
    QHash<QString, const Entry<Item>*> out;
    out.reserve(entries.size());
    for (const Entry<Item>& e : entries)
        out.insert(e.key, &e);
    return out;
}

template <class Item>
QStringList keysIn(const QList<Entry<Item>>& entries, const QString& place)
{
    QStringList out;
    for (const Entry<Item>& e : entries) {
        if (e.place == place)
            out.append(e.key);
    }
    return out;
}

struct Decided {
    QString place;
    qsizetype item = -1;  // into the merged items
};

// The places are ours, in their order, unless `mergePlaces`: then the sides' places
// are put together as their things are (the lists of the lists file).
template <class Item>
Outcome<Item> mergeVersions(const Version<Item>* base, const Version<Item>& ours, const Version<Item>& theirs,
                            Newer newer, bool mergePlaces)
{
    Outcome<Item> out;
    QList<Entry<Item>> b = base ? entriesOf(*base) : QList<Entry<Item>>();
    QList<Entry<Item>> o = entriesOf(ours);
    QList<Entry<Item>> t = entriesOf(theirs);
    matchUnkeyed(base ? &b : nullptr, o, t);
    const auto inBase = byKey(b);
    const auto inOurs = byKey(o);
    const auto inTheirs = byKey(t);

    QList<Item> merged;
    QHash<QString, Decided> decided;
    QStringList keys;
    for (const auto* list : {&o, &t, &b}) {
        for (const Entry<Item>& e : *list)
            keys.append(e.key);
    }
    QSet<QString> done;
    for (const QString& key : std::as_const(keys)) {
        if (done.contains(key))
            continue;
        done.insert(key);
        const Entry<Item>* eb = inBase.value(key);
        const Entry<Item>* eo = inOurs.value(key);
        const Entry<Item>* et = inTheirs.value(key);
        const auto keep = [&](const Entry<Item>& e) {
            decided.insert(key, Decided{e.place, merged.size()});
            merged.append(*e.item);
        };
        if (eo && et) {
            FieldMerge m;
            m.hasBase = eb != nullptr;
            m.oursWin = base || newer == Newer::Ours;
            Item item = *eo->item;
            mergeFields(m, eb ? eb->item : nullptr, *eo->item, *et->item, item);
            setId(item, idOf(*eo->item));
            const QString place = m.pick(eb ? &eb->place : nullptr, eo->place, et->place);
            if (m.lostOurs)
                out.lost.ours.append(titleOf(*eo->item));
            if (m.lostTheirs)
                out.lost.theirs.append(titleOf(*et->item));
            if (idOf(*et->item) != idOf(item))
                out.theirIds.insert(idOf(*et->item), idOf(item));
            decided.insert(key, Decided{place, merged.size()});
            merged.append(item);
        } else if (eo) {
            // Gone from theirs: it goes with them unless we changed it since.
            if (!(eb && unchanged(*eb->item, *eo->item) && eb->place == eo->place))
                keep(*eo);
        } else if (et) {
            if (!eb) {
                keep(*et);
            } else if (!(unchanged(*eb->item, *et->item) && eb->place == et->place)) {
                // We removed what they changed: the removal stands, their text is named.
                out.lost.theirs.append(titleOf(*et->item));
            }
        }
    }

    // The places: given, or put together from both sides.
    QSet<QString> usedPlaces;
    for (const Decided& d : std::as_const(decided))
        usedPlaces.insert(d.place);
    if (mergePlaces) {
        const QSet<QString> ourPlaces(ours.places.cbegin(), ours.places.cend());
        const QSet<QString> theirPlaces(theirs.places.cbegin(), theirs.places.cend());
        const QSet<QString> basePlaces = base ? QSet<QString>(base->places.cbegin(), base->places.cend()) : QSet<QString>();
        QSet<QString> present = usedPlaces;
        for (const QString& p : ourPlaces) {
            if (theirPlaces.contains(p) || !basePlaces.contains(p))
                present.insert(p);
        }
        for (const QString& p : theirPlaces) {
            if (!basePlaces.contains(p))
                present.insert(p);
        }
        out.places = order(base ? &base->places : nullptr, ours.places, theirs.places, newer, present);
    } else {
        out.places = ours.places;
    }

    // Each place's order.
    out.items.resize(out.places.size());
    for (qsizetype p = 0; p < out.places.size(); ++p) {
        const QString& place = out.places[p];
        QSet<QString> here;
        for (auto it = decided.cbegin(); it != decided.cend(); ++it) {
            if (it->place == place)
                here.insert(it.key());
        }
        if (here.isEmpty())
            continue;
        const QStringList baseKeys = keysIn(b, place);
        const QStringList ordered = order(base ? &baseKeys : nullptr, keysIn(o, place), keysIn(t, place), newer, here);
        for (const QString& key : ordered)
            out.items[p].append(merged[decided.value(key).item]);
    }
    return out;
}

// ---- Putting the outcome back into a file's terms ----------------------------------------

QString dayPlace(int i)
{
    return QString::number(i);
}

Version<Thing> weekVersion(const WeekContent& week)
{
    Version<Thing> v;
    for (int i = 0; i < 7; ++i) {
        v.places.append(dayPlace(i));
        v.items.append(week.days[size_t(i)]);
    }
    return v;
}

// A list's place is its name, and which of the lists of that name it is.
QString listPlace(const QList<EventuallyList>& lists, qsizetype index)
{
    int before = 0;
    for (qsizetype i = 0; i < index; ++i)
        before += lists[i].name == lists[index].name;
    return lists[index].name + QChar(0x1F) + QString::number(before);
}

QString listName(const QString& place)
{
    return place.left(place.lastIndexOf(QChar(0x1F)));
}

Version<Thing> listsVersion(const QList<EventuallyList>& lists)
{
    Version<Thing> v;
    for (qsizetype i = 0; i < lists.size(); ++i) {
        v.places.append(listPlace(lists, i));
        v.items.append(lists[i].things);
    }
    return v;
}

} // namespace

QStringList order(const QStringList* base, const QStringList& ours, const QStringList& theirs, Newer newer,
                  const QSet<QString>& present)
{
    const auto kept = [&](const QStringList& keys) {
        QStringList out;
        QSet<QString> seen;
        for (const QString& k : keys) {
            if (present.contains(k) && !seen.contains(k)) {
                seen.insert(k);
                out.append(k);
            }
        }
        return out;
    };
    const QStringList o = kept(ours);
    const QStringList t = kept(theirs);
    const QStringList b = base ? kept(*base) : QStringList();
    bool oursLead = newer == Newer::Ours;
    if (base) {
        // Ours leads when it reordered what the base had; else the file as it is now.
        const QSet<QString> inOurs(o.cbegin(), o.cend());
        const QSet<QString> inBase(b.cbegin(), b.cend());
        QStringList baseOrder;
        QStringList ourOrder;
        for (const QString& k : b) {
            if (inOurs.contains(k))
                baseOrder.append(k);
        }
        for (const QString& k : o) {
            if (inBase.contains(k))
                ourOrder.append(k);
        }
        oursLead = baseOrder != ourOrder;
    }
    const QStringList& lead = oursLead ? o : t;
    const QStringList& other = oursLead ? t : o;
    const QSet<QString> inBase(b.cbegin(), b.cend());
    const QSet<QString> inOther(other.cbegin(), other.cend());
    QStringList result = lead;
    QSet<QString> placed(lead.cbegin(), lead.cend());
    for (qsizetype i = 0; i < other.size(); ++i) {
        const QString& key = other[i];
        if (placed.contains(key))
            continue;
        // Last there, it is last here: after whatever the leading side added at the
        // end too. Else it follows the key it followed there, or opens the place.
        const bool last = std::none_of(other.cbegin() + i + 1, other.cend(),
                                       [&](const QString& k) { return placed.contains(k) || inBase.contains(k); });
        qsizetype at = last ? result.size() : 0;
        for (qsizetype j = i - 1; j >= 0 && !last; --j) {
            if (placed.contains(other[j])) {
                at = result.indexOf(other[j]) + 1;
                break;
            }
        }
        // After what the leading side added there: added on both sides, theirs first.
        while (at < result.size() && !inBase.contains(result[at]) && !inOther.contains(result[at]))
            ++at;
        result.insert(at, key);
        placed.insert(key);
    }
    QStringList rest;
    for (const QString& k : present) {
        if (!placed.contains(k))
            rest.append(k);
    }
    std::sort(rest.begin(), rest.end());
    return result + rest;
}

Merged<WeekContent> week(const WeekContent* base, const WeekContent& ours, const WeekContent& theirs, Newer newer)
{
    const Version<Thing> o = weekVersion(ours);
    const Version<Thing> t = weekVersion(theirs);
    const std::optional<Version<Thing>> b = base ? std::optional(weekVersion(*base)) : std::nullopt;
    Outcome<Thing> outcome = mergeVersions(b ? &*b : nullptr, o, t, newer, false);
    Merged<WeekContent> out;
    for (int i = 0; i < 7; ++i)
        out.content.days[size_t(i)] = outcome.items[i];
    out.lost = outcome.lost;
    out.theirIds = outcome.theirIds;

    // The rules applied to the week: one applied on either side stays applied, one a
    // side dropped since the base goes.
    if (ours.applied || theirs.applied) {
        const QSet<QString> mine = ours.applied.value_or(QSet<QString>());
        const QSet<QString> other = theirs.applied.value_or(QSet<QString>());
        QSet<QString> applied = mine & other;
        const std::optional<QSet<QString>> was = base ? base->applied : std::nullopt;
        for (const QString& id : mine | other) {
            if (!was || !was->contains(id))
                applied.insert(id);
        }
        // A side that has just these keeps its form: no comment stays none.
        if (applied == other)
            out.content.applied = theirs.applied;
        else if (applied == mine)
            out.content.applied = ours.applied;
        else
            out.content.applied = applied;
    }
    return out;
}

Merged<QList<Thing>> things(const QList<Thing>* base, const QList<Thing>& ours, const QList<Thing>& theirs, Newer newer)
{
    const auto version = [](const QList<Thing>& items) { return Version<Thing>{{QString()}, {items}}; };
    const std::optional<Version<Thing>> b = base ? std::optional(version(*base)) : std::nullopt;
    Outcome<Thing> outcome = mergeVersions(b ? &*b : nullptr, version(ours), version(theirs), newer, false);
    return {outcome.items.value(0), outcome.lost, outcome.theirIds};
}

Merged<QList<EventuallyList>> lists(const QList<EventuallyList>* base, const QList<EventuallyList>& ours,
                                    const QList<EventuallyList>& theirs, Newer newer)
{
    const Version<Thing> o = listsVersion(ours);
    const Version<Thing> t = listsVersion(theirs);
    const std::optional<Version<Thing>> b = base ? std::optional(listsVersion(*base)) : std::nullopt;
    Outcome<Thing> outcome = mergeVersions(b ? &*b : nullptr, o, t, newer, true);
    Merged<QList<EventuallyList>> out;
    out.lost = outcome.lost;
    out.theirIds = outcome.theirIds;
    // Past the cap, our lists are kept before theirs; what a list left out holds is
    // theirs, and named.
    QList<qsizetype> keep;
    for (qsizetype p = 0; p < outcome.places.size() && keep.size() < Planner::listCap; ++p) {
        if (o.places.contains(outcome.places[p]))
            keep.append(p);
    }
    for (qsizetype p = 0; p < outcome.places.size() && keep.size() < Planner::listCap; ++p) {
        if (!keep.contains(p))
            keep.append(p);
    }
    std::sort(keep.begin(), keep.end());
    for (qsizetype p = 0; p < outcome.places.size(); ++p) {
        if (keep.contains(p)) {
            out.content.append(EventuallyList{listName(outcome.places[p]), outcome.items[p]});
            continue;
        }
        for (const Thing& thing : std::as_const(outcome.items[p]))
            out.lost.theirs.append(thing.title);
    }
    return out;
}

Merged<QList<RepeatRule>> rules(const QList<RepeatRule>* base, const QList<RepeatRule>& ours,
                                const QList<RepeatRule>& theirs, Newer newer)
{
    const auto version = [](const QList<RepeatRule>& items) { return Version<RepeatRule>{{QString()}, {items}}; };
    const std::optional<Version<RepeatRule>> b = base ? std::optional(version(*base)) : std::nullopt;
    Outcome<RepeatRule> outcome = mergeVersions(b ? &*b : nullptr, version(ours), version(theirs), newer, false);
    return {outcome.items.value(0), outcome.lost, {}};
}

} // namespace planmerge
