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
            // Room made for many more at once keeps every count.
            if (step == 10000)
                counts.reserve(5000);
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
