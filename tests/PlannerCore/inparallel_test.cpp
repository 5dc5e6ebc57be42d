#include "inparallel.h"

#include <QList>

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <atomic>

using namespace pemby;

// Every job runs once, on whichever thread, and the calling thread collects each in
// order only once its job is done: a collect that came early would take half a file.
TEST(InParallel, RunsEveryJobOnceAndCollectsEachInOrderOnceItIsDone)
{
    struct Case { qsizetype count; int threads; };
    for (const Case c : {Case{0, 4}, Case{1, 4}, Case{2, 1}, Case{7, 2}, Case{500, 8}, Case{64, 64}}) {
        SCOPED_TRACE(testing::Message() << c.count << " jobs on " << c.threads << " threads");
        QList<int> made(c.count, 0);
        int* const cells = made.data();
        std::atomic<int> runs = 0;
        QList<qsizetype> collected;
        bool collectedEarly = false;
        inParallel(
            c.count, c.threads,
            [&](qsizetype i) {
                // Some jobs take longer, so that later ones finish first.
                volatile int spin = 0;
                for (int k = 0; k < (i % 5) * 2000; ++k)
                    spin = spin + 1;
                cells[i] = int(i) + 1;
                ++runs;
            },
            [&](qsizetype i) {
                collectedEarly = collectedEarly || cells[i] != int(i) + 1;
                collected.append(i);
            });
        EXPECT_EQ(runs, c.count);
        EXPECT_FALSE(collectedEarly);
        QList<qsizetype> inOrder;
        for (qsizetype i = 0; i < c.count; ++i)
            inOrder.append(i);
        EXPECT_EQ(collected, inOrder);
    }
}

// Threads are woken before the jobs are known: they must wait for what the calling
// thread prepares, however long it takes, and then see all of it. A step longer than
// the threads' wait awake makes them sleep and be woken by the count. More threads
// than were woken ahead may be worth it once the jobs are known, or fewer.
TEST(InParallel, ThreadsWokenAheadWaitForWhatIsPreparedAndSeeIt)
{
    struct Case { qsizetype count; int ahead; int threads; int prepareMs; };
    for (const Case c : {Case{0, 4, 4, 0}, Case{1, 4, 4, 0}, Case{300, 1, 1, 0}, Case{300, 8, 8, 0}, Case{300, 8, 8, 5},
                         Case{3, 8, 8, 5}, Case{300, 1, 8, 0}, Case{300, 2, 8, 5}, Case{300, 8, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.count << " jobs, " << c.ahead << " threads ahead, worth " << c.threads
                                        << ", prepared in " << c.prepareMs << " ms");
        QList<int> given;
        const int* cells = nullptr;
        std::atomic<int> runs = 0, misread = 0;
        QList<qsizetype> collected;
        inParallelOnceReady(
            c.ahead,
            [&] {
                QThread::msleep(c.prepareMs);
                for (qsizetype i = 0; i < c.count; ++i)
                    given.append(int(i) * 3);
                cells = given.constData();
                return Prepared{c.count, c.threads};
            },
            [&](qsizetype i) {
                misread += cells[i] != int(i) * 3;
                ++runs;
            },
            [&](qsizetype i) { collected.append(i); });
        EXPECT_EQ(runs, c.count);
        EXPECT_EQ(misread, 0);
        EXPECT_EQ(collected.size(), c.count);
        EXPECT_TRUE(std::is_sorted(collected.cbegin(), collected.cend()));
    }
}

// A folder that grew since its last listing is worth more threads than were woken
// ahead: they are woken once the jobs are known. The first job waits for a job on
// another thread, which only a thread woken after the step can run.
TEST(InParallel, ThreadsWorthMoreThanWereWokenAheadAreWokenOnceTheJobsAreKnown)
{
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one core";
    std::atomic<Qt::HANDLE> first = nullptr;
    std::atomic<bool> otherThread = false;
    inParallelOnceReady(
        1, [] { return Prepared{50, 4}; },
        [&](qsizetype i) {
            const Qt::HANDLE self = QThread::currentThreadId();
            if (i == 0) {
                first = self;
                for (int waited = 0; !otherThread && waited < 5000; ++waited)
                    QThread::msleep(1);
                return;
            }
            // Job 0 is taken before any other.
            while (!first)
                QThread::yieldCurrentThread();
            if (self != first)
                otherThread = true;
        },
        [](qsizetype) {});
    EXPECT_TRUE(otherThread);
}

TEST(InParallel, TakesAThreadPerRunOfWorkUpToTheCores)
{
    EXPECT_EQ(threadsFor(0, 8), 1);
    EXPECT_EQ(threadsFor(7, 8), 1);
    EXPECT_EQ(threadsFor(16, 8), std::min(2, std::max(1, QThread::idealThreadCount())));
    EXPECT_EQ(threadsFor(1'000'000, 8), std::max(1, QThread::idealThreadCount()));
    EXPECT_EQ(threadsFor(5, 0), std::min(5, std::max(1, QThread::idealThreadCount())));
}

// Jobs whose results go together in any order are collected as each ends: a job that
// takes long holds up no other's collection, only its own. Each is collected once,
// after it is done.
TEST(InParallel, JobsCollectedInTheOrderTheyEndWaitForNoOtherJob)
{
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one core";
    constexpr qsizetype count = 200;
    QList<int> made(count, 0);
    int* const cells = made.data();
    std::atomic<qsizetype> othersDone = 0;
    QList<qsizetype> collected;
    bool collectedEarly = false;
    inParallelOnceReady(
        4, [] { return Prepared{count, 4, true}; },
        [&](qsizetype i) {
            if (i == 0) {
                // The first job ends after every other.
                for (int waited = 0; othersDone < count - 1 && waited < 5000; ++waited)
                    QThread::msleep(1);
            } else {
                ++othersDone;
            }
            cells[i] = int(i) + 1;
        },
        [&](qsizetype i) {
            collectedEarly = collectedEarly || cells[i] != int(i) + 1;
            collected.append(i);
        });
    EXPECT_FALSE(collectedEarly);
    ASSERT_EQ(collected.size(), count);
    EXPECT_EQ(collected.last(), 0);
    std::sort(collected.begin(), collected.end());
    EXPECT_EQ(std::adjacent_find(collected.cbegin(), collected.cend()), collected.cend());
}
