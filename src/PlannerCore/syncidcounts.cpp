#include "syncidcounts.h"

#include <QHashSeed>

#include <utility>

namespace {

// A plan's ids are many: the table is let fill to three quarters, where the runs of
// taken slots an id may have to look along are still short.
bool tooFull(qsizetype ids, size_t size)
{
    return size_t(ids) * 4 > size * 3;
}

} // namespace

SyncIDCounts::SyncIDCounts(size_t seed) : slots_(64), seed_(seed != 0 ? seed : size_t(QHashSeed::globalSeed()))
{
}

size_t SyncIDCounts::find(const SyncID& id, quint32 hash) const
{
    // Never full: the table grows while a quarter of it is still free.
    for (size_t at = home(hash);; at = (at + 1) & (slots_.size() - 1)) {
        const Slot& slot = slots_[at];
        if (slot.count == 0 || (slot.hash == hash && slot.id == id))
            return at;
    }
}

int SyncIDCounts::add(const SyncID& id, quint32 hash)
{
    if (tooFull(used_ + 1, slots_.size()))
        rehash(slots_.size() * 2);
    Slot& slot = slots_[find(id, hash)];
    if (slot.count == 0) {
        slot.id = id;
        slot.hash = hash;
        ++used_;
    }
    return slot.count++;
}

void SyncIDCounts::remove(const SyncID& id)
{
    size_t hole = find(id, hashOf(id));
    if (slots_[hole].count == 0 || --slots_[hole].count > 0)
        return;
    // The ids after it that would be found no more past a free slot move up into it.
    const size_t mask = slots_.size() - 1;
    for (size_t at = (hole + 1) & mask; slots_[at].count != 0; at = (at + 1) & mask) {
        // Whether the id's home lies cyclically after the hole and up to where it stands.
        const size_t from = home(slots_[at].hash);
        const bool staysPut = hole < at ? (from > hole && from <= at) : (from > hole || from <= at);
        if (staysPut)
            continue;
        slots_[hole] = std::exchange(slots_[at], Slot{});
        hole = at;
    }
    slots_[hole] = Slot{};
    --used_;
}

int SyncIDCounts::count(const SyncID& id) const
{
    return slots_[find(id, hashOf(id))].count;
}

void SyncIDCounts::reserve(qsizetype ids)
{
    size_t size = slots_.size();
    while (tooFull(ids, size))
        size *= 2;
    if (size != slots_.size())
        rehash(size);
}

void SyncIDCounts::rehash(size_t size)
{
    std::vector<Slot> old(size);
    old.swap(slots_);
    for (Slot& slot : old) {
        if (slot.count == 0)
            continue;
        size_t at = home(slot.hash);
        while (slots_[at].count != 0)
            at = (at + 1) & (slots_.size() - 1);
        slots_[at] = std::move(slot);
    }
}
