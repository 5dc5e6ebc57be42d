#pragma once
// Work that falls apart into pieces of their own (the files of a plan, the lists of
// one file) shared among a few threads of Qt's pool, the calling one among them.

#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace pemby {

// As many threads as there are runs of `perThread` in `work`, at least one and at most
// one per core.
inline int threadsFor(qsizetype work, qsizetype perThread)
{
    return int(std::clamp<qsizetype>(work / std::max<qsizetype>(perThread, 1), 1, std::max(1, QThread::idealThreadCount())));
}

// What a step before the jobs left: how many jobs, and how many threads they are worth;
// and whether each job is collected as soon as it ends instead of in the order of the
// jobs, for jobs whose results go together in any order: one job that takes long (a
// thread the machine stopped for a while) then holds up its own collection only.
struct Prepared {
    qsizetype jobs = 0;
    int threads = 1;
    bool inEndOrder = false;
};

namespace detail {

// What the threads of one call share. A helper of the pool may start only after every
// job is taken, even after the call returned (the pool was busy): it then finds none
// left and ends, having touched nothing but this, which it keeps alive.
struct Jobs {
    explicit Jobs(qsizetype count) : count(count), done(size_t(count), false) { ended.reserve(size_t(count)); }

    const qsizetype count;
    std::atomic<qsizetype> next = 0;
    QMutex mutex;
    QWaitCondition jobEnded;
    // Under the mutex: whether each job ended, by its index, and the jobs in the order
    // they ended.
    std::vector<bool> done;
    std::vector<qsizetype> ended;

    // Takes the next job, if one is left, runs it and says it ended; false when none was
    // left.
    template <class Job>
    bool runNext(Job* job)
    {
        const qsizetype i = next.fetch_add(1, std::memory_order_relaxed);
        if (i >= count)
            return false;
        (*job)(i);
        {
            QMutexLocker lock(&mutex);
            done[size_t(i)] = true;
            ended.push_back(i);
        }
        jobEnded.wakeAll();
        return true;
    }
    // The job to collect `collected`-th, once it ended; -1 before. Under the mutex.
    qsizetype toCollect(qsizetype collected, bool inEndOrder) const
    {
        if (inEndOrder)
            return collected < qsizetype(ended.size()) ? ended[size_t(collected)] : -1;
        return done[size_t(collected)] ? collected : -1;
    }
};

} // namespace detail

// Runs `prepare()` on the calling thread, which returns a Prepared, then `job(i)` for
// every i below its count on its threads, and `collect(i)` on the calling thread, each
// as soon as it may be: in the order of i once the jobs up to i are done, or as each job
// ends. What the jobs made is put together while the later ones are still at work, and
// the calling thread takes a job itself while the next one to collect is not done. A job
// touches nothing that another job or `collect` touches; what `prepare()` leaves is what
// the jobs see.
template <class Prepare, class Job, class Collect>
void inParallelOnceReady(Prepare&& prepare, Job&& job, Collect&& collect)
{
    const Prepared ready = prepare();
    const qsizetype count = std::max<qsizetype>(ready.jobs, 0);
    const int threads = int(std::clamp<qsizetype>(ready.threads, 1, std::max<qsizetype>(count, 1)));
    if (threads == 1) {
        for (qsizetype i = 0; i < count; ++i) {
            job(i);
            collect(i);
        }
        return;
    }
    const auto jobs = std::make_shared<detail::Jobs>(count);
    // Every job taken is done before this returns, so a job may use what lives here.
    auto* const run = &job;
    for (int t = 1; t < threads; ++t) {
        QThreadPool::globalInstance()->start([jobs, run] {
            while (jobs->runNext(run)) {
            }
        });
    }
    for (qsizetype collected = 0; collected < count;) {
        qsizetype next;
        {
            QMutexLocker lock(&jobs->mutex);
            next = jobs->toCollect(collected, ready.inEndOrder);
        }
        if (next >= 0) {
            collect(next);
            ++collected;
            continue;
        }
        if (jobs->runNext(run))
            continue;
        // Every job is taken, the next to collect by a thread that is at work on it.
        QMutexLocker lock(&jobs->mutex);
        while (jobs->toCollect(collected, ready.inEndOrder) < 0)
            jobs->jobEnded.wait(&jobs->mutex);
    }
}

// Runs `job(i)` for every i below `count` on `threads` threads, and `collect(i)` on the
// calling thread in the order of i, as inParallelOnceReady() does.
template <class Job, class Collect>
void inParallel(qsizetype count, int threads, Job&& job, Collect&& collect)
{
    inParallelOnceReady([count, threads] { return Prepared{count, threads}; }, job, collect);
}

} // namespace pemby
