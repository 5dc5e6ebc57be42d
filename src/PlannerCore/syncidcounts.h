#pragma once
// How many things carry each sync id, in flat tables. The model counts every id of
// each file it reads against all the others of the plan, and a hash of nodes costs a
// few cache misses for each: here an id is found where its hash points, or a few
// places on. The ids fall into a few tables by their hash, so that a search's many ids
// are counted on as many threads, each in tables of its own.

#include "syncid.h"

#include <QtGlobal>

#include <array>
#include <span>
#include <vector>

class SyncIDCounts {
public:
    explicit SyncIDCounts(size_t seed = 0);

    quint32 hashOf(const SyncID& id) const { return quint32(qHash(id, seed_)); }
    // Counts one more thing with `id`; the count before.
    int add(const SyncID& id)
    {
        const quint32 hash = hashOf(id);
        return tableOf(hash).add(id, hash);
    }
    // Counts one more thing with each id that is not null, as adding them one by one in
    // this order would, and gives the count before each (none where the id is null).
    // `hashes[k]` is hashOf(*ids[k]).
    std::vector<int> addEach(std::span<const SyncID* const> ids, std::span<const quint32> hashes);
    // Counts one thing fewer with `id`, which is gone at none; nothing for an id not
    // counted.
    void remove(const SyncID& id);
    int count(const SyncID& id) const;
    // How many ids are counted.
    qsizetype size() const;

private:
    struct Slot {
        SyncID id;
        quint32 hash = 0;
        qint32 count = 0;  // none: the slot is free
    };
    struct Table {
        std::vector<Slot> cells = std::vector<Slot>(8);
        qsizetype used = 0;

        size_t home(quint32 hash) const { return hash & (cells.size() - 1); }
        void prefetch(quint32 hash) const { __builtin_prefetch(&cells[home(hash)]); }
        // The slot that holds `id`, or the free one where it would go.
        size_t find(const SyncID& id, quint32 hash) const;
        int add(const SyncID& id, quint32 hash);
        void remove(const SyncID& id, quint32 hash);
        // Makes room for `ids` counted in all, at once.
        void reserve(qsizetype ids);
        void rehash(size_t size);
    };
    // The top bits of a hash choose the table, the low bits the slot in it.
    static constexpr int tableBits = 3;
    static size_t tableIndex(quint32 hash) { return hash >> (32 - tableBits); }
    Table& tableOf(quint32 hash) { return tables_[tableIndex(hash)]; }
    const Table& tableOf(quint32 hash) const { return tables_[tableIndex(hash)]; }

    std::array<Table, 1 << tableBits> tables_;
    size_t seed_;
};
