#include "syncidcounts.h"

#include "inparallel.h"

#include <QHashSeed>

#include <utility>

namespace {

// A plan's ids are many: a table is let fill to three quarters, where the runs of
// taken cells an id may have to look along are still short.
bool tooFull(qsizetype ids, size_t size)
{
    return size_t(ids) * 4 > size * 3;
}

} // namespace

SyncIDCounts::SyncIDCounts(size_t seed) : seed_(seed != 0 ? seed : size_t(QHashSeed::globalSeed()))
{
}

size_t SyncIDCounts::Table::find(const SyncID& id, quint32 hash) const
{
    // Never full: the table grows while a quarter of it is still free.
    for (size_t at = home(hash);; at = (at + 1) & (cells.size() - 1)) {
        const Slot& slot = cells[at];
        if (slot.count == 0 || (slot.hash == hash && slot.id == id))
            return at;
    }
}

int SyncIDCounts::Table::add(const SyncID& id, quint32 hash)
{
    if (tooFull(used + 1, cells.size()))
        rehash(cells.size() * 2);
    Slot& slot = cells[find(id, hash)];
    if (slot.count == 0) {
        slot.id = id;
        slot.hash = hash;
        ++used;
    }
    return slot.count++;
}

std::vector<int> SyncIDCounts::addEach(std::span<const SyncID* const> ids, std::span<const quint32> hashes)
{
    std::vector<int> before(ids.size(), 0);
    // Each table on a thread of its own, its ids in their order: an id is always in
    // the same table, so each count comes out as in one pass over them all.
    constexpr qsizetype idsPerThread = 4096;
    pemby::inParallel(
        qsizetype(tables_.size()), pemby::threadsFor(qsizetype(ids.size()), idsPerThread),
        [&](qsizetype t) {
            Table& table = tables_[size_t(t)];
            std::vector<size_t> mine;
            mine.reserve(ids.size() / tables_.size() + 64);
            for (size_t k = 0; k < ids.size(); ++k) {
                if (ids[k] && tableIndex(hashes[k]) == size_t(t))
                    mine.push_back(k);
            }
            table.reserve(table.used + qsizetype(mine.size()));
            // While one id is counted, the memory of a few ahead is asked for: where it is
            // counted, and the id itself.
            constexpr size_t ahead = 8;
            for (size_t n = 0; n < mine.size(); ++n) {
                if (n + ahead < mine.size()) {
                    table.prefetch(hashes[mine[n + ahead]]);
                    __builtin_prefetch(ids[mine[n + ahead]]);
                }
                const size_t k = mine[n];
                before[k] = table.add(*ids[k], hashes[k]);
            }
        },
        [](qsizetype) {});
    return before;
}

void SyncIDCounts::remove(const SyncID& id)
{
    const quint32 hash = hashOf(id);
    tableOf(hash).remove(id, hash);
}

void SyncIDCounts::Table::remove(const SyncID& id, quint32 hash)
{
    size_t hole = find(id, hash);
    if (cells[hole].count == 0 || --cells[hole].count > 0)
        return;
    // The ids after it that would be found no more past a free slot move up into it.
    const size_t mask = cells.size() - 1;
    for (size_t at = (hole + 1) & mask; cells[at].count != 0; at = (at + 1) & mask) {
        // Whether the id's home lies cyclically after the hole and up to where it stands.
        const size_t from = home(cells[at].hash);
        const bool staysPut = hole < at ? (from > hole && from <= at) : (from > hole || from <= at);
        if (staysPut)
            continue;
        cells[hole] = std::exchange(cells[at], Slot{});
        hole = at;
    }
    cells[hole] = Slot{};
    --used;
}

int SyncIDCounts::count(const SyncID& id) const
{
    const quint32 hash = hashOf(id);
    const Table& table = tableOf(hash);
    return table.cells[table.find(id, hash)].count;
}

qsizetype SyncIDCounts::size() const
{
    qsizetype n = 0;
    for (const Table& table : tables_)
        n += table.used;
    return n;
}

void SyncIDCounts::Table::reserve(qsizetype ids)
{
    size_t size = cells.size();
    while (tooFull(ids, size))
        size *= 2;
    if (size != cells.size())
        rehash(size);
}

void SyncIDCounts::Table::rehash(size_t size)
{
    std::vector<Slot> old(size);
    old.swap(cells);
    for (Slot& slot : old) {
        if (slot.count == 0)
            continue;
        size_t at = home(slot.hash);
        while (cells[at].count != 0)
            at = (at + 1) & (cells.size() - 1);
        cells[at] = std::move(slot);
    }
}
