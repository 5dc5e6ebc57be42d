#pragma once
// The rich notes of things that come in from outside (an add link's payload, the
// hand-off file): each is read as a note and written anew, as the planner writes a
// note typed here, into the family notes folder. A thousand of them would hold the
// window for seconds (every file goes to disk before the next), so the window thread
// reads a few at a time between its other work, and the files are written on a thread
// of their own.

#include "thingnotefiles.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

class IncomingNotes : public QObject {
    Q_OBJECT
public:
    IncomingNotes(ThingNoteFiles files, QObject* parent = nullptr);
    // Waits for the files being written; what was not begun yet is dropped.
    ~IncomingNotes() override;

    struct Stored {
        // For each rich text given, in order: the id of the note file that now holds it,
        // or none (none given, it does not read as a note, or it could not be written).
        QList<std::optional<QString>> noteIDs;
        // Why the first that could not be written was not.
        std::optional<QString> failure;
    };
    // Stores the rich texts; `done` runs on this object's thread once all are written,
    // and not at all once it is gone. Stores run one after another, in order.
    void store(const QList<std::optional<QByteArray>>& rtf, std::function<void(const Stored&)> done);

    // How many rich texts the window thread reads between two turns of its event loop.
    static constexpr int readsPerTurn = 25;

private:
    struct Job;
    void readSome();
    void write(std::shared_ptr<Job> job);

    ThingNoteFiles files_;
    QList<std::shared_ptr<Job>> reading_;
    QThreadPool writer_;
};
