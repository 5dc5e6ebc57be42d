#pragma once
// What the family sync keeps between its runs: the application model's own business,
// shared only by its source files, so that the sync's bookkeeping can change without
// the model's header changing for every view.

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

// An own thing where it stands.
struct OwnThing {
    Place place;
    Thing thing;
};

// The steps of the family sync, each on the model it is given.
struct AppModel::Mirror {
    static QString plannerTag() { return FamilyPaths::plannerTag(); }

    // Gives every own thing without a sync id a fresh one, so the files carry it.
    static void ensureSyncIDs(AppModel& m);
    // The same on a plan about to become the model's, and on the snapshots; true when
    // anything changed. Only the places that changed since the last time are looked
    // at; when files were just read into the plan, a thing there whose sync id another
    // thing of the plan already carries gets a fresh one too.
    static bool ensureSyncIDs(AppModel& m, Planner& plan, bool afterReading = false);
    // The id of the stale one of `thing` (at `place`) and another thing of the plan
    // with its sync id, leaving out those already `gone`; none when they are two.
    static std::optional<QUuid> staleCopy(AppModel& m, const Planner& plan, const Thing& thing, const Place& place,
                                          const QSet<QUuid>& gone);
    static void publishAll(AppModel& m);
    // The store or its base is large enough to be read whole aside.
    static bool readsAside(const AppModel& m);
    // Reads the store whole on a thread of its own; the refresh that needed it runs
    // once it arrives, and the store is not used here meanwhile.
    static void readWholeAside(AppModel& m);
    static void tookWholeRead(AppModel& m, FamilyStoreSession::WholeRead read);
    // What a refresh does with the rows it read.
    static void applyRead(AppModel& m, const Result<FamilyStore::Changes>& read);
    static bool publishOnce(AppModel& m);
    static void keepDeletedHereChangedThere(AppModel& m, const QStringList& heldBack);
    // Reads what changed in the store since the last read and merges the own rows.
    static void refreshFromFamily(AppModel& m);
    static void mergeOwnRows(AppModel& m, const QHash<QString, SharedThing>& planned);
    // Another app changed fields of own things that the plan changed too, each its own
    // way (by sync id): the plan's stay, theirs are said and logged, and an undo step
    // takes them instead.
    static void keepTheirs(AppModel& m, const QHash<QString, FamilyStoreSession::Take::Theirs>& theirs);
    static QHash<QString, OwnThing> ownThings(AppModel& m, const QSet<QString>& wanted);
    // `look`: the store is asked which own rows another app deleted; else the ids it
    // gave last are looked at again (more weeks loaded).
    static void applyDeletesFromFamily(AppModel& m, bool look);
    static void noteFamilyState(AppModel& m);
    static void checkFamilyStore(AppModel& m);
    // Starts the store's housekeeping when it has some left.
    static void keepHouse(AppModel& m);
    // Posts the change notification, whose echo is then skipped once.
    static void announce(AppModel& m);
    // The change notification arrived.
    static void familyChanged(AppModel& m);
};

class FamilyNotice;

struct AppModel::MirrorState {
    ~MirrorState();

    // The plan as the sync ids were last given: only what differs from it can lack one.
    Planner syncIDsChecked;
    // How many things of that plan carry each sync id, kept with it place by place, so
    // a file read is checked against the whole plan at the cost of that file.
    SyncIDCounts syncIDCounts;
    // The store's file as last seen; another one means publishing everything again.
    int familyGeneration = 0;
    std::unique_ptr<FamilyStoreSession> session;
    // The last refresh changed the plan.
    bool tookFromFamily = false;
    // Sync ids were given that no save has written yet (to lines read from the files).
    bool idsUnsaved = false;
    // A stale copy of a thing that stands elsewhere left the plan; its file is to be
    // written.
    bool staleDropped = false;
    // How many weeks were loaded when deletions made elsewhere were last looked for.
    qsizetype deletionsCheckedWeeks = -1;
    // The own rows another app deleted that wait for their week, as last asked; the
    // whole read aside asked already.
    std::optional<QStringList> deletedElsewhere;
    bool deletionsFresh = false;
    // Where each own sync id stood in syncIndexed.
    QHash<SyncID, Place> syncIndex;
    Planner syncIndexed;
    bool syncIndexValid = false;
    // What was last said of each own row's fields that both sides changed, so that the
    // same values are said once.
    QHash<QString, FamilyStoreSession::Take::Theirs> theirsSaid;

    // A sync is scheduled and has not started yet; it runs when the timer fires.
    bool publicationPending = false;
    QTimer publicationTimer;
    // This app has just posted the change notification and skips its echo.
    bool ownChangePending = false;
    // The last publication met another app's lock past its wait.
    bool familyLockHeld = false;
    // A change of another app's thing waits for that lock.
    bool othersWait = false;
    int familyRefreshes = 0;
    // Hears the family's change notification; owned by the model as a child.
    FamilyNotice* notice = nullptr;
    // Runs the refresh for the notifications heard since it started.
    QTimer familyRefreshTimer;

    QString basePath;
    qint64 readAsideBytes = 0;
    qsizetype publishStep = 0;
    // The thread reading the store whole, while it does; a refresh asked for meanwhile
    // runs once the read arrived.
    QPointer<QThread> wholeReader;
    bool refreshAfterRead = false;
    // Runs the next step of a publication in steps.
    QTimer nextStep;
    // The last publication went through (it did not fail, nor meet a lock).
    bool wentThrough = false;
    // Runs the store's housekeeping a step at a time while some is left, with the
    // window's events in between.
    QTimer housekeeping;
    static constexpr std::chrono::milliseconds housekeepingInterval{20};
};
