#include "syncidcounts.h"

#include <QHash>
#include <QRandomGenerator>

#include <gtest/gtest.h>

// Counts kept through many additions and removals, in an order that wraps ids round
// the table's end and takes out ids from the middle of runs: each id's count is the
// one a plain hash keeps, whichever ids came and went around it.
TEST(SyncIDCountsTest, CountsAsAPlainHashDoesThroughAnyAdditionsAndRemovals)
{
    for (const size_t seed : {size_t(1), size_t(0x9e3779b97f4a7c15)}) {
        SCOPED_TRACE(seed);
        QRandomGenerator random{quint32(seed)};
        QList<SyncID> ids;
        for (int i = 0; i < 300; ++i)
            ids.append(i % 3 == 0 ? SyncID(QStringLiteral("id %1").arg(i)) : SyncID(QUuid::createUuid().toString(QUuid::WithoutBraces)));
        SyncIDCounts counts(seed);
        QHash<SyncID, int> expected;
        for (int step = 0; step < 20000; ++step) {
            // Many counted at once, the tables grown for them, keeps every count.
            if (step == 10000) {
                std::vector<const SyncID*> many;
                std::vector<quint32> hashes;
                for (int k = 0; k < 5000; ++k) {
                    many.push_back(&ids[random.bounded(int(ids.size()))]);
                    hashes.push_back(counts.hashOf(*many.back()));
                }
                const std::vector<int> before = counts.addEach(many, hashes);
                for (size_t k = 0; k < many.size(); ++k)
                    ASSERT_EQ(before[k], expected[*many[k]]++) << k;
            }
            const SyncID& id = ids[random.bounded(int(ids.size()))];
            if (random.bounded(5) < 3) {
                ASSERT_EQ(counts.add(id), expected.value(id)) << step;
                ++expected[id];
            } else {
                counts.remove(id);
                if (expected.contains(id) && --expected[id] == 0)
                    expected.remove(id);
            }
            if (step % 97 == 0) {
                ASSERT_EQ(counts.size(), expected.size()) << step;
                for (const SyncID& each : std::as_const(ids))
                    ASSERT_EQ(counts.count(each), expected.value(each)) << step;
            }
        }
    }
    SyncIDCounts none;
    none.remove(SyncID(QStringLiteral("never counted")));
    EXPECT_EQ(none.size(), 0);
}

// Many ids counted at once (a search's), on several threads, come out as counting them
// one by one in their order: each count before, and every count after, with ids
// repeated near and far apart, ids of other text, ids counted already and none at all.
TEST(SyncIDCountsTest, CountingManyAtOnceGivesWhatCountingThemInTurnGives)
{
    QRandomGenerator random{7};
    QList<SyncID> pool;
    for (int i = 0; i < 12000; ++i)
        pool.append(i % 50 == 0 ? SyncID(QStringLiteral("id %1").arg(i)) : SyncID(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    for (const qsizetype many : {qsizetype(0), qsizetype(5), qsizetype(20000)}) {
        SCOPED_TRACE(many);
        SyncIDCounts inTurn(3);
        SyncIDCounts atOnce(3);
        for (int i = 0; i < 100; ++i) {
            inTurn.add(pool[i]);
            atOnce.add(pool[i]);
        }
        std::vector<const SyncID*> ids;
        std::vector<quint32> hashes;
        std::vector<int> expected;
        for (qsizetype k = 0; k < many; ++k) {
            const bool none = random.bounded(10) == 0;
            const SyncID* id = none ? nullptr : &pool[random.bounded(int(pool.size()))];
            ids.push_back(id);
            hashes.push_back(id ? atOnce.hashOf(*id) : 0);
            expected.push_back(id ? inTurn.add(*id) : 0);
        }
        const std::vector<int> before = atOnce.addEach(ids, hashes);
        ASSERT_EQ(before.size(), size_t(many));
        for (qsizetype k = 0; k < many; ++k) {
            if (ids[size_t(k)]) {
                ASSERT_EQ(before[size_t(k)], expected[size_t(k)]) << k;
            }
        }
        EXPECT_EQ(atOnce.size(), inTurn.size());
        for (const SyncID& id : std::as_const(pool))
            ASSERT_EQ(atOnce.count(id), inTurn.count(id));
    }
}
