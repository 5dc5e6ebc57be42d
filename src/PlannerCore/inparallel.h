#pragma once
// Work that falls apart into pieces of their own (the files of a plan, the lists of
// one file) shared among a few threads, the calling one among them.

#include <QThread>
#include <QThreadPool>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pemby {

// As many threads as there are runs of `perThread` in `work`, at least one and at most
// one per core.
inline int threadsFor(qsizetype work, qsizetype perThread)
{
    return int(std::clamp<qsizetype>(work / std::max<qsizetype>(perThread, 1), 1, std::max(1, QThread::idealThreadCount())));
}

namespace detail {

// Waits until `ready()`, awake for a short while first and then asleep through
// `sleep()`, which returns once it was told of a change. The waits here are for a job
// or a step that is about to end, and a sleeping thread takes long to wake: hundreds of
// microseconds on a busy virtual machine, longer than most such waits.
template <class Ready, class Sleep>
void waitFor(const Ready& ready, const Sleep& sleep)
{
    constexpr auto awake = std::chrono::microseconds(300);
    const auto until = std::chrono::steady_clock::now() + awake;
    for (unsigned k = 1; !ready(); ++k) {
        if (k % 64 == 0 && std::chrono::steady_clock::now() > until) {
            while (!ready())
                sleep();
            return;
        }
#if defined(__SSE2__)
        _mm_pause();
#endif
    }
}

struct Shared {
    // How many jobs there are, once they are known; -1 before.
    std::atomic<qsizetype> count = -1;
    std::atomic<qsizetype> next = 0;
    std::atomic<int> toStart = 0;
    // Set before the count: whether each job ended, by its index; or, when the jobs are
    // collected in the order they end, whether the k-th to end did, and which it was.
    std::unique_ptr<std::atomic_flag[]> done;
    std::unique_ptr<qsizetype[]> ended;
    std::atomic<qsizetype> endedCount = 0;

    // One helper less to start, if any is left.
    bool takeOneToStart()
    {
        int left = toStart.load(std::memory_order_relaxed);
        while (left > 0 && !toStart.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
        }
        return left > 0;
    }

    void publish(qsizetype jobs, bool inEndOrder)
    {
        done.reset(new std::atomic_flag[size_t(std::max<qsizetype>(jobs, 0))]());
        if (inEndOrder)
            ended.reset(new qsizetype[size_t(std::max<qsizetype>(jobs, 0))]);
        count.store(std::max<qsizetype>(jobs, 0), std::memory_order_release);
        count.notify_all();
    }
    void markDone(qsizetype job)
    {
        qsizetype slot = job;
        if (ended) {
            slot = endedCount.fetch_add(1, std::memory_order_relaxed);
            ended[size_t(slot)] = job;
        }
        done[size_t(slot)].test_and_set(std::memory_order_release);
        done[size_t(slot)].notify_one();
    }
    // The job to collect k-th, once done[k] is set.
    qsizetype toCollect(qsizetype k) const { return ended ? ended[size_t(k)] : k; }
    qsizetype awaitCount()
    {
        waitFor([this] { return count.load(std::memory_order_acquire) >= 0; },
                [this] { count.wait(-1, std::memory_order_acquire); });
        return count.load(std::memory_order_acquire);
    }
};

// Wakes up to two more of the helpers still to start, each of which does the same
// first: waking a sleeping thread costs its waker some tens of microseconds, and so
// no one thread pays for them all, the first ones are at work the sooner.
template <class Run>
void startHelpers(const std::shared_ptr<Shared>& shared, const Run& run)
{
    for (int k = 0; k < 2 && shared->takeOneToStart(); ++k) {
        QThreadPool::globalInstance()->start([shared, run] {
            startHelpers(shared, run);
            run(*shared);
        });
    }
}

} // namespace detail

// What a step before the jobs left: how many jobs, and how many threads they are worth;
// and whether each job is collected as soon as it ends instead of in the order of the
// jobs, for jobs whose results go together in any order: one job that takes long (a
// thread the machine stopped for a while) then holds up its own collection only.
struct Prepared {
    qsizetype jobs = 0;
    int threads = 1;
    bool inEndOrder = false;
};

// As inParallel() below, but `ahead` threads are woken before the jobs are known:
// `prepare()` runs on the calling thread meanwhile and returns a Prepared, so a step
// that must come first (listing a folder, splitting a file) is not followed by the wait
// for the threads to wake. The threads the jobs are worth beyond those are woken after
// it. What `prepare()` leaves is what the jobs see.
template <class Prepare, class Job, class Collect>
void inParallelOnceReady(int ahead, Prepare&& prepare, Job&& job, Collect&& collect)
{
    // The helpers are the threads of Qt's pool, which outlive one call: started once,
    // they serve every later load. One that starts only once every job is taken finds
    // nothing to do, so none of them is waited for; what they look at outlives this.
    using detail::Shared;
    std::shared_ptr<Shared> shared;
    // Every job taken is done before this returns, so a job may use what lives here.
    const auto run = [&job](Shared& state) {
        const qsizetype count = state.awaitCount();
        for (qsizetype i; (i = state.next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            job(i);
            state.markDone(i);
        }
    };
    const auto wake = [&](int helpers) {
        if (helpers <= 0)
            return;
        if (!shared)
            shared = std::make_shared<Shared>();
        shared->toStart.fetch_add(helpers, std::memory_order_relaxed);
        detail::startHelpers(shared, run);
    };
    ahead = std::max(ahead, 1);
    wake(ahead - 1);
    const Prepared ready = prepare();
    const qsizetype count = std::max<qsizetype>(ready.jobs, 0);
    const int threads = int(std::clamp<qsizetype>(ready.threads, 1, std::max<qsizetype>(count, 1)));
    if (!shared && threads == 1) {
        for (qsizetype i = 0; i < count; ++i) {
            job(i);
            collect(i);
        }
        return;
    }
    wake(threads - ahead);
    Shared& state = *shared;
    state.publish(count, ready.inEndOrder);
    for (qsizetype collected = 0; collected < count;) {
        std::atomic_flag& done = state.done[size_t(collected)];
        if (done.test(std::memory_order_acquire)) {
            collect(state.toCollect(collected++));
            continue;
        }
        if (const qsizetype i = state.next.fetch_add(1, std::memory_order_relaxed); i < count) {
            job(i);
            state.markDone(i);
            continue;
        }
        // Every job is taken, this one by a thread that is about to end it.
        detail::waitFor([&] { return done.test(std::memory_order_acquire); },
                        [&] { done.wait(false, std::memory_order_acquire); });
    }
}

// Runs `job(i)` for every i below `count` on `threads` threads, and `collect(i)` on the
// calling thread in the order of i, each as soon as the jobs up to i are done: what the
// jobs made is put together while the later ones are still at work, and the calling
// thread takes a job itself while the next one to collect is not done. A job touches
// nothing that another job or `collect` touches.
template <class Job, class Collect>
void inParallel(qsizetype count, int threads, Job&& job, Collect&& collect)
{
    if (count <= 0)
        return;
    const int worth = int(std::min<qsizetype>(threads, count));
    inParallelOnceReady(
        worth, [count, worth] { return Prepared{count, worth}; }, job, collect);
}

} // namespace pemby
