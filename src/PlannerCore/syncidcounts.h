#pragma once
// How many things carry each sync id, in one flat table. The model counts every id of
// each file it reads against all the others of the plan, and a hash of nodes costs a
// few cache misses for each: here an id is found where its hash points, or a few
// places on.

#include "syncid.h"

#include <QtGlobal>

#include <vector>

class SyncIDCounts {
public:
    explicit SyncIDCounts(size_t seed = 0);

    // Counts one more thing with `id`; the count before. `hash` is hashOf(id), for a
    // caller that asked for its memory ahead.
    int add(const SyncID& id) { return add(id, hashOf(id)); }
    int add(const SyncID& id, quint32 hash);
    // Counts one thing fewer with `id`, which is gone at none; nothing for an id not
    // counted.
    void remove(const SyncID& id);
    int count(const SyncID& id) const;
    // Makes room for `ids` counted in all, at once.
    void reserve(qsizetype ids);
    // Asks for the memory where the id of `hash` is counted, ahead of counting it.
    void prefetch(quint32 hash) const { __builtin_prefetch(&slots_[home(hash)]); }
    quint32 hashOf(const SyncID& id) const { return quint32(qHash(id, seed_)); }
    // How many ids are counted.
    qsizetype size() const { return used_; }

private:
    struct Slot {
        SyncID id;
        quint32 hash = 0;
        qint32 count = 0;  // none: the slot is free
    };

    size_t home(quint32 hash) const { return hash & (slots_.size() - 1); }
    // The slot that holds `id`, or the free one where it would go.
    size_t find(const SyncID& id, quint32 hash) const;
    void rehash(size_t size);

    std::vector<Slot> slots_;
    qsizetype used_ = 0;
    size_t seed_;
};
