#include "heapahead.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>
#include <thread>

#include <malloc.h>

using namespace pemby;

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
namespace {

// The size of this process's writable mapping that holds `at`, from /proc/self/maps.
quintptr writableSpanAround(const void* at)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    const auto address = quintptr(at);
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 2 || !fields[1].startsWith("rw"))
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        bool ok = false, ok2 = false;
        const quintptr begin = range.value(0).toULongLong(&ok, 16);
        const quintptr end = range.value(1).toULongLong(&ok2, 16);
        if (ok && ok2 && begin <= address && address < end)
            return end - begin;
    }
    return 0;
}

} // namespace
#endif

// A reading thread's heap is grown by the room asked for in one go, and what it took to
// do so is all given back: nothing of it stays in use. A second call asking no more does
// nothing.
TEST(HeapAhead, GrowsAThreadsHeapByTheRoomAndKeepsNothingInUse)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "glibc's own allocator only";
#else
    constexpr qsizetype room = 8 * 1024 * 1024;
    quintptr before = 0, after = 0, again = 0;
    size_t inUseBefore = 0, inUseAfter = 0;
    // A thread of its own, with a heap of its own that has not grown yet.
    std::thread([&] {
        void* const small = std::malloc(64);
        before = writableSpanAround(small);
        inUseBefore = mallinfo2().uordblks;
        growHeapAhead(room);
        inUseAfter = mallinfo2().uordblks;
        after = writableSpanAround(small);
        growHeapAhead(room / 2);
        again = writableSpanAround(small);
        std::free(small);
    }).join();
    EXPECT_LT(before, quintptr(room));
    EXPECT_GE(after, quintptr(room));
    EXPECT_EQ(again, after);
    EXPECT_EQ(inUseAfter, inUseBefore);
#endif
}
