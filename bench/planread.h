#pragma once
// The least reading a plan folder takes, for the floors of every load: the plan's files
// read in one read each and decoded from UTF-8, on one thread or on as many as a load
// uses, with nothing of the store's own (no checks, no decoders).
#include "markdown.h"
#include "tenyears.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

// The paths of every file of the plan; without the lists and repeats files, which
// start-up reads, those of a first search's load.
inline QStringList planFiles(const QString& folder, const Shape& shape, bool withBase = true)
{
    QStringList paths;
    if (withBase) {
        paths.append(folder + u'/' + Markdown::listsFileName());
        paths.append(folder + u'/' + Markdown::repeatsFileName());
    }
    for (int w = 0; w < shape.weeks; ++w)
        paths.append(folder + u'/' + Markdown::weekFileName(shape.firstMonday.adding(7 * w)));
    for (int m = 0; m < shape.months; ++m)
        paths.append(folder + u'/' + Markdown::monthFileName(shape.firstMonth.adding(m)));
    // A week or month with nothing planned has no file.
    paths.removeIf([](const QString& path) { return !QFileInfo::exists(path); });
    return paths;
}

// The least reading a file can take: its bytes in one read and decoded from UTF-8 by
// Qt, with nothing of the store's own (no checks, no decoders).
inline qsizetype plainRead(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        std::fprintf(stderr, "can't read %s\n", qPrintable(path));
        std::exit(1);
    }
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + at, size_t(bytes.size() - at));
        if (n <= 0) {
            std::fprintf(stderr, "can't read %s\n", qPrintable(path));
            std::exit(1);
        }
        at += n;
    }
    ::close(fd);
    return QString::fromUtf8(bytes).size();
}

inline qsizetype readEverything(const QStringList& paths)
{
    qsizetype n = 0;
    for (const QString& path : paths)
        n += plainRead(path);
    return n;
}

// The floor of a load: every file read and decoded as text on as many threads as the
// load uses, the asking thread among them, each taking the next file as it is free.
// The asking thread waits only for files begun, never for a thread the machine has
// not woken yet; the threads are kept between rounds, as a load's pool keeps its own.
class ThreadedRead {
public:
    explicit ThreadedRead(int threads)
    {
        pool_.setMaxThreadCount(std::max(1, threads - 1));
        pool_.setExpiryTimeout(-1);
        threads_ = threads;
    }
    qsizetype run(const QStringList& paths)
    {
        // Shared with the pool's jobs, which may start after this returns.
        struct Job {
            QStringList paths;
            std::atomic<qsizetype> next{0};
            std::atomic<qsizetype> chars{0};
            qsizetype done = 0;
            std::mutex mutex;
            std::condition_variable finished;
        };
        const auto job = std::make_shared<Job>();
        job->paths = paths;
        const auto work = [job] {
            for (qsizetype i = job->next++; i < job->paths.size(); i = job->next++) {
                // at(), not []: a non-const [] detaches the shared list, from every thread at once.
                job->chars += plainRead(job->paths.at(i));
                const std::lock_guard lock(job->mutex);
                if (++job->done == job->paths.size())
                    job->finished.notify_all();
            }
        };
        for (int t = 1; t < threads_; ++t)
            pool_.start(work);
        work();
        std::unique_lock lock(job->mutex);
        job->finished.wait(lock, [&] { return job->done == job->paths.size(); });
        return job->chars;
    }

private:
    QThreadPool pool_;
    int threads_ = 1;
};

// How many threads a load spreads over: one for each core the machine offers.
inline int loadThreads()
{
    return QThread::idealThreadCount();
}
