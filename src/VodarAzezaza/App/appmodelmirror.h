#pragma once
// The family sync: publishing the plan's own things to the family store and taking back
// what the sibling apps did to them. The application model's own business, shared only
// by its source files, so that the sync's bookkeeping can change without the model's
// header changing for every view.

#include "appmodel.h"
#include "familystoresession.h"
#include "familypaths.h"
#include "syncidcounts.h"

#include <QHash>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

// An own thing where it stands.
struct OwnThing {
    Place place;
    Thing thing;
};

class FamilyNotice;

// Owns what the sync keeps between its runs; the model calls it as things happen to the
// plan and its files. It takes the plan through the model's steps, as the model's own
// operations do.
class AppModel::FamilyMirror {
public:
    // Opens the session on the model's family store, with the base beside the settings
    // file unless the services name another.
    FamilyMirror(AppModel& m, const Services& services);
    ~FamilyMirror();
    FamilyMirror(const FamilyMirror&) = delete;
    FamilyMirror& operator=(const FamilyMirror&) = delete;

    // What the other apps' things are read and changed through.
    FamilyStoreSession& session() { return *session_; }
    // Starts hearing the family's change notification, schedules the first publication
    // and reads the store: the model is ready.
    void start();

    // Gives every own thing without a sync id a fresh one, so the files carry it.
    void ensureSyncIDs();
    // The same on a plan about to become the model's, and on the snapshots; true when
    // anything changed. Only the places that changed since the last time are looked
    // at; when files were just read into the plan, a thing there whose sync id another
    // thing of the plan already carries gets a fresh one too.
    bool ensureSyncIDs(Planner& plan, bool afterReading = false);
    // Sync ids were given that no save has written yet (to lines read from the files).
    bool syncIDsUnsaved() const { return idsUnsaved_; }
    // A save wrote the plan, and with it every sync id given so far.
    void syncIDsSaved() { idsUnsaved_ = false; }
    // Whether a stale copy of a thing that stands elsewhere left the plan since the last
    // save that wrote files, so that its file is to be written; no more once asked.
    bool takeStaleCopyDropped() { return std::exchange(staleDropped_, false); }
    // A save wrote the files: a stale copy dropped before is gone from them too.
    void staleCopiesWritten() { staleDropped_ = false; }

    // Runs the sync once, after the delay the services gave.
    void schedulePublication();
    // Runs a scheduled sync now, to its end: the app is about to quit. A whole read
    // under way is waited for and taken in first.
    void flush();
    // Reads what changed in the store since the last read and merges the own rows.
    void refreshFromFamily();
    // Looks at the store's file, which siblings may delete or replace.
    void checkFamilyStore();
    // Posts the change notification, whose echo is then skipped once.
    void announce();

    // Publishing waits for another app's lock, or another app's thing waits for it.
    bool waits() const { return familyLockHeld_ || othersWait_; }
    bool ownChangePending() const { return ownChangePending_; }
    bool publicationPending() const { return publicationPending_; }
    int familyRefreshes() const { return familyRefreshes_; }

private:
    void publishAll();
    // One publication; true when rows were held back and the plan took their changes
    // in, so it is to be published again.
    bool publishOnce();
    // The store or its base is large enough to be read whole aside.
    bool readsAside() const;
    // Reads the store whole on a thread of its own; the refresh that needed it runs
    // once it arrives, and the store is not used here meanwhile.
    void readWholeAside();
    void tookWholeRead(FamilyStoreSession::WholeRead read);
    // What a refresh does with the rows it read.
    void applyRead(const Result<FamilyStore::Changes>& read);
    void keepDeletedHereChangedThere(const QStringList& heldBack);
    void mergeOwnRows(const QHash<QString, SharedThing>& planned);
    // Another app changed fields of own things that the plan changed too, each its own
    // way (by sync id): the plan's stay, theirs are said and logged, and an undo step
    // takes them instead.
    void keepTheirs(const QHash<QString, FamilyStoreSession::Take::Theirs>& theirs);
    QHash<QString, OwnThing> ownThings(const QSet<QString>& wanted);
    // `look`: the store is asked which own rows another app deleted; else the ids it
    // gave last are looked at again (more weeks loaded).
    void applyDeletesFromFamily(bool look);
    void noteFamilyState();
    // Starts the store's housekeeping when it has some left.
    void keepHouse();
    // The change notification arrived.
    void familyChanged();

    AppModel& m_;
    // The plan as the sync ids were last given: only what differs from it can lack one.
    Planner syncIDsChecked_;
    // How many things of that plan carry each sync id, kept with it place by place, so
    // a file read is checked against the whole plan at the cost of that file.
    SyncIDCounts syncIDCounts_;
    // The store's file as last seen; another one means publishing everything again.
    int familyGeneration_ = 0;
    std::unique_ptr<FamilyStoreSession> session_;
    // The last refresh changed the plan.
    bool tookFromFamily_ = false;
    bool idsUnsaved_ = false;
    bool staleDropped_ = false;
    // How many weeks were loaded when deletions made elsewhere were last looked for.
    qsizetype deletionsCheckedWeeks_ = -1;
    // The own rows another app deleted that wait for their week, as last asked; the
    // whole read aside asked already.
    std::optional<QStringList> deletedElsewhere_;
    bool deletionsFresh_ = false;
    // Where each own sync id stood in syncIndexed_.
    QHash<SyncID, Place> syncIndex_;
    Planner syncIndexed_;
    bool syncIndexValid_ = false;
    // What was last said of each own row's fields that both sides changed, so that the
    // same values are said once.
    QHash<QString, FamilyStoreSession::Take::Theirs> theirsSaid_;

    // A sync is scheduled and has not started yet; it runs when the timer fires.
    bool publicationPending_ = false;
    QTimer publicationTimer_;
    // This app has just posted the change notification and skips its echo.
    bool ownChangePending_ = false;
    // The last publication met another app's lock past its wait.
    bool familyLockHeld_ = false;
    // A change of another app's thing waits for that lock.
    bool othersWait_ = false;
    int familyRefreshes_ = 0;
    // Hears the family's change notification; owned by the model as a child.
    FamilyNotice* notice_ = nullptr;
    // Runs the refresh for the notifications heard since it started.
    QTimer familyRefreshTimer_;

    QString basePath_;
    qint64 readAsideBytes_ = 0;
    qsizetype publishStep_ = 0;
    // The thread reading the store whole, while it does; a refresh asked for meanwhile
    // runs once the read arrived.
    QPointer<QThread> wholeReader_;
    bool refreshAfterRead_ = false;
    // Runs the next step of a publication in steps.
    QTimer nextStep_;
    // The last publication went through (it did not fail, nor meet a lock).
    bool wentThrough_ = false;
    // Runs the store's housekeeping a step at a time while some is left, with the
    // window's events in between.
    QTimer housekeeping_;
    static constexpr std::chrono::milliseconds housekeepingInterval{20};
};
