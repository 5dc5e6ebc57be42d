#include "incomingnotes.h"

#include "logcategories.h"
#include "textutil.h"
#include "thingnotes.h"

#include <QTimer>

struct IncomingNotes::Job {
    QList<std::optional<QByteArray>> rtf;
    qsizetype read = 0;
    std::function<void(const Stored&)> done;
};

IncomingNotes::IncomingNotes(ThingNoteFiles files, QObject* parent)
    : QObject(parent)
    , files_(std::move(files))
{
    // One file after another: the disk is the limit, not the processor.
    writer_.setMaxThreadCount(1);
}

IncomingNotes::~IncomingNotes()
{
    if (!reading_.isEmpty())
        qCWarning(lcNotes) << reading_.size() << "things from outside were still coming in and were not added";
    writer_.waitForDone();
}

void IncomingNotes::store(const QList<std::optional<QByteArray>>& rtf, std::function<void(const Stored&)> done)
{
    auto job = std::make_shared<Job>();
    job->rtf = rtf;
    job->done = std::move(done);
    reading_.append(job);
    if (reading_.size() == 1)
        QTimer::singleShot(0, this, &IncomingNotes::readSome);
}

void IncomingNotes::readSome()
{
    if (reading_.isEmpty())
        return;
    const std::shared_ptr<Job> job = reading_.first();
    // Read and written anew on the window thread (the RTF reader makes a text
    // document), a few each turn.
    for (int n = 0; n < readsPerTurn && job->read < job->rtf.size(); ++job->read) {
        std::optional<QByteArray>& rtf = job->rtf[job->read];
        if (!rtf)
            continue;
        rtf = ThingNotes::rewritten(*rtf);
        if (!rtf)
            qCInfo(lcNotes) << "rich text from outside that does not read as a note was left out";
        ++n;
    }
    if (job->read < job->rtf.size()) {
        QTimer::singleShot(0, this, &IncomingNotes::readSome);
        return;
    }
    reading_.removeFirst();
    write(job);
    if (!reading_.isEmpty())
        QTimer::singleShot(0, this, &IncomingNotes::readSome);
}

void IncomingNotes::write(std::shared_ptr<Job> job)
{
    writer_.start([this, job, files = files_] {
        Stored stored;
        for (const std::optional<QByteArray>& rtf : std::as_const(job->rtf)) {
            std::optional<QString> noteID;
            if (rtf) {
                const QString id = pemby::newUuidLower();
                if (const Status written = files.write(id, *rtf))
                    noteID = id;
                else if (!stored.failure)
                    stored.failure = written.errorText();
            }
            stored.noteIDs.append(noteID);
        }
        // This object outlives the thread (its end waits for it); the answer is dropped
        // when the object goes before it is delivered.
        QMetaObject::invokeMethod(
            this, [job, stored] { job->done(stored); }, Qt::QueuedConnection);
    });
}
