#include "inparallel.h"

#include <QList>

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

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

// The jobs see everything the step before them left, however long it took, and as
// many threads as they are worth share them, whatever the pool did before.
TEST(InParallel, JobsSeeWhatWasPreparedAndShareTheThreadsTheyAreWorth)
{
    struct Case { qsizetype count; int threads; int prepareMs; };
    for (const Case c : {Case{0, 4, 0}, Case{1, 4, 0}, Case{300, 1, 0}, Case{300, 8, 0}, Case{300, 8, 5},
                         Case{3, 8, 5}, Case{300, 64, 0}}) {
        SCOPED_TRACE(testing::Message() << c.count << " jobs worth " << c.threads << " threads, prepared in "
                                        << c.prepareMs << " ms");
        QList<int> given;
        const int* cells = nullptr;
        std::atomic<int> runs = 0, misread = 0;
        QList<qsizetype> collected;
        inParallelOnceReady(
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

// Jobs worth several threads run on several: the first job waits for a job on
// another thread, which only a helper can run.
TEST(InParallel, JobsWorthSeveralThreadsRunOnSeveral)
{
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one core";
    std::atomic<Qt::HANDLE> first = nullptr;
    std::atomic<bool> otherThread = false;
    inParallelOnceReady(
        [] { return Prepared{50, 4}; },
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
        [] { return Prepared{count, 4, true}; },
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

// A job may share out work of its own (a long file among the files of a plan) while
// every thread of the pool is busy: the calling thread does whatever no helper takes,
// and a helper that starts only once the call is over finds nothing left and touches
// nothing of it.
TEST(InParallel, FinishesWhileThePoolIsBusyAndItsHelpersStartLate)
{
    QThreadPool* const pool = QThreadPool::globalInstance();
    const int poolThreads = pool->maxThreadCount();
    QSemaphore held;
    std::atomic<int> holding = 0;
    for (int t = 0; t < poolThreads; ++t) {
        pool->start([&] {
            ++holding;
            held.acquire();
        });
    }
    while (holding < poolThreads)
        QThread::yieldCurrentThread();
    {
        QList<int> made(100, 0);
        int* const cells = made.data();
        inParallel(made.size(), 4, [&](qsizetype i) { cells[i] = int(i) + 1; }, [](qsizetype) {});
        for (qsizetype i = 0; i < made.size(); ++i)
            EXPECT_EQ(made[i], i + 1);
    }
    std::atomic<int> innerRuns = 0;
    inParallel(
        8, 8,
        [&](qsizetype) {
            inParallel(20, 4, [&](qsizetype) { ++innerRuns; }, [](qsizetype) {});
        },
        [](qsizetype) {});
    EXPECT_EQ(innerRuns, 8 * 20);
    held.release(poolThreads);
    pool->waitForDone();
}
