#pragma once
// How the planner and the sibling apps' edits of the planner's rows come together.
//
// The base of a row is what both sides last agreed on: what the planner last published
// or took from the store. A field that only one side changed since takes that side's
// value; a field both changed to different values takes the plan's, the person at
// this window; nothing else either side did is lost. Which side changed a field is
// told by comparing contents with the base, never clocks, and which rows changed is
// told by the store's change log.
//
// The base is kept in a small database of the planner's own (not in the shared one),
// written with every publication, so it outlives a crash and a restart; in memory only
// a digest of each row's base stays, enough to tell which rows changed, and the few
// bases a merge needs are read back. A row with no base of ours takes the one the
// store's change log kept, when it kept one; with none at all, only fields that differ
// count as changed, and the plan keeps its values.
//
// Publishing looks at what changed since the last publication, not at the whole plan.
// Ticks and renames of other apps' things that meet another app's lock wait here, on a
// timer, rather than fail.

#include "familystore.h"
#include "planner.h"
#include "result.h"
#include "sharedthing.h"
#include "sqlite.h"

#include <QHash>
#include <QStringList>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

class FamilyStoreSession {
public:
    using Agreed = FamilyStore::Agreed;
    // A base in sixteen bytes: a hash of every field, each told apart from the next.
    struct Digest {
        quint64 high = 0;
        quint64 low = 0;
        bool operator==(const Digest&) const = default;
    };

    // `basePath` is where the base is kept; empty, or a file that does not open, keeps
    // it in a database in memory (a run that writes no file of its own). Without
    // `readBase` what the file holds is left for a whole read made elsewhere (take()).
    FamilyStoreSession(FamilyStore& store, QString app, const QString& basePath, bool readBase = true);
    FamilyStoreSession(const FamilyStoreSession&) = delete;
    FamilyStoreSession& operator=(const FamilyStoreSession&) = delete;


    // What the plan takes of a stored row: each field present is the store's value.
    struct Take {
        std::optional<QString> title;  // trimmed, never blank
        std::optional<bool> done;
        std::optional<std::pair<std::optional<QString>, QString>> note;  // note id, text
        std::optional<QList<SharedStep>> steps;
        std::optional<QString> day;  // a day's text, "yyyy-mm-dd"
        bool undated = false;        // the store took its day away
        bool isEmpty() const { return !title && !done && !note && !steps && !day && !undated; }

        // What the store holds of a field both sides changed, each its own way: the
        // plan's stays, and this is kept for the person to take instead.
        struct Theirs {
            std::optional<QString> title;  // trimmed, never blank
            std::optional<std::pair<std::optional<QString>, QString>> note;
            std::optional<QList<SharedStep>> steps;
            std::optional<std::optional<QString>> day;  // a day's text, or none: undated
            bool isEmpty() const { return !title && !note && !steps && !day; }
            bool operator==(const Theirs&) const = default;
        };
        Theirs theirs;
    };
    // The fields that the store changed since the base and the plan did not. Without a
    // base nothing is taken, and neither is a field read cut short (`cut`, the row's).
    static Take merge(const Agreed& plan, const Agreed& stored, const std::optional<Agreed>& base, quint8 cut = 0);
    Take merge(const QString& id, const Agreed& plan, const Agreed& stored, quint8 cut = 0) const
    {
        return merge(plan, stored, base(id), cut);
    }

    // The values both sides last agreed on for the row; nullopt when unknown.
    std::optional<Agreed> base(const QString& id) const;

    // For publishing: a stored row is written over only once the plan has taken in what
    // the store changed, and marked deleted only when nobody changed it since the base.
    // What it writes over of a field both sides changed is kept (takeTheirs).
    FamilyStore::Guard guard() const;
    // The store's values of fields both sides changed that publishing wrote over since
    // the last ask, by row id.
    QHash<QString, Take::Theirs> takeTheirs() { return std::exchange(theirs_, {}); }

    // The store's row of an own thing: `day` for a thing of a day, none for lists and
    // months; stamped `now`.
    SharedThing row(const Thing& thing, const std::optional<Day>& day, double now) const;
    // The same with the day's text, which the rows of one day share.
    SharedThing row(const Thing& thing, const std::optional<QString>& day, double now) const;
    // Makes the store hold the plan's own things, each thing's row guarded as guard()
    // says, and what the store took agreed. The first time, and after forget(), every
    // thing of the plan is looked at; after that only the things that differ in the
    // places that changed since the last publication that went through, the rows another
    // app wrote since, and those held back or refused the last time. Once the plan is
    // published, the own rows a whole read found and the plan does not hold (a week not
    // loaded now, a thing deleted while the planner was closed) are marked deleted.
    // With a `budget`, one call looks at the places of about that many things and
    // withdraws about that many rows; hasMore() then says whether calls are to follow.
    // What leaves a place goes from the store once every changed place was looked at,
    // so a thing moved between two places is never gone meanwhile.
    FamilyStore::Publication publish(const Planner& plan, double now,
                                     std::optional<std::chrono::milliseconds> wait = std::nullopt,
                                     qsizetype budget = std::numeric_limits<qsizetype>::max());
    // The last publish() left places of the plan to look at, or rows to withdraw.
    bool hasMore() const { return planLeft_ || !withdraw_.isEmpty(); }
    // The same for the plan's places alone.
    bool hasMorePlan() const { return planLeft_; }

    // The next read is a whole one: the first, and the first after forget().
    bool readsWhole() const { return seq_ == 0; }

    // The rows written since the last read: every row the first time and after forget().
    // An own row another app removed outright is published again by the next publication.
    // A whole read keeps only what the sync takes of it: other apps' live rows and the
    // own rows another app wrote last; of the own rows the planner wrote last it notes
    // the live ones, to be withdrawn where the plan does not hold them.
    Result<FamilyStore::Changes> readChanges();
    // Whether the last reads found own rows that another app removed outright, which the
    // next publication brings back; asking clears it.
    bool takeRemovedOwnRows() { return std::exchange(removedOwnRows_, false); }

    // What a start reads that grows with the store: the bases kept on disk, every row
    // of the store (kept as readChanges() keeps it), and what publishing compares
    // against. Made on a thread of its own, while nothing else uses this sync or calls
    // the store, so the window need not wait for it.
    struct WholeRead {
        std::optional<QHash<QString, Digest>> bases;
        Result<FamilyStore::Changes> changes = Error{QString()};
        QStringList ownLive;
        // The own rows another app deleted, which a whole read asks for too.
        Result<QStringList> deletedByOthers = Error{QString()};
    };
    static WholeRead readWhole(FamilyStore& store, const QString& app, const QString& basePath);
    // Takes in a whole read made elsewhere, as readChanges() would have made it.
    Result<FamilyStore::Changes> take(WholeRead read);

    // The plan took in what it could of a stored row: each field on which the plan and
    // the row now agree is agreed from now on.
    void settled(const QString& id, const Agreed& plan, const Agreed& stored);
    // The store now holds `rows` as published, except the ids held back: that is the
    // base from now on, kept on disk at once.
    void agreed(const QList<SharedThing>& rows, const QSet<QString>& heldBack);
    // Another file took the store's place: nothing is agreed with it yet.
    void forget();

    // Ticks and renames of other apps' rows. One that meets another app's lock is not
    // lost and not a failure: it waits, with any made after it, and is tried again on a
    // timer, in the order made, until the lock goes. Meanwhile its answer is Unchanged
    // with busy set, and the rows read show it (withWaiting).
    FamilyStore::Answer setOthersDone(const QString& id, const QString& sourceApp, bool done);
    FamilyStore::Answer setOthersTitle(const QString& id, const QString& sourceApp, const QString& title);
    bool othersWait() const { return !waiting_.isEmpty(); }
    // The rows with the changes still waiting for the store.
    QList<SharedThing> withWaiting(QList<SharedThing> rows) const;
    // What became of the changes that waited, once none waits any more.
    struct OthersWritten {
        bool changed = false;  // the store changed: tell the family
        // The first the store refused outright, and the app of its row.
        std::optional<FamilyStore::Answer> refused;
        QString refusedApp;
    };
    // Called, on the thread of the sync, when the last waiting change went through or
    // was refused.
    void setOnOthersWritten(std::function<void(const OthersWritten&)> done) { othersWritten_ = std::move(done); }
    // Tries what waits once more, at once; on the way out, with the store's whole wait.
    void retryOthers(bool quitting = false);
    // How often waiting changes are tried again.
    static constexpr std::chrono::milliseconds othersRetryInterval{100};

private:
    struct OthersEdit {
        QString id;
        QString sourceApp;
        std::optional<bool> done;
        std::optional<QString> title;
    };
    FamilyStore::Answer changeOthers(const OthersEdit& edit);
    // Another app removed the row of this id outright.
    void removedOutright(const QString& id);
    FamilyStore::Answer write(OthersEdit& edit, FamilyStore::Wait wait);

    void openBase(const QString& path, bool readDigests);
    bool setUpBase();
    // Keeps these bases on disk, with those that did not go there before.
    void keep(const QList<std::pair<QString, Agreed>>& changed);
    bool put(const QString& id, const Agreed& agreed);
    // The base the file holds for the row; nullopt when it holds none or cannot be read.
    std::optional<Agreed> readBase(const QString& id) const;

    static Digest digestOf(const Agreed& agreed);

    FamilyStore& store_;
    const QString app_;
    // Each row with a base of ours, and the digest of that base. The base itself is in
    // file_, or in unwritten_ while the file has not taken it.
    QHash<QString, Digest> base_;
    QHash<QString, Agreed> unwritten_;
    // What the store's change log says the rows held when the planner last wrote them,
    // for rows without a base of our own (a first start, a lost settings folder).
    QHash<QString, Agreed> logged_;
    qint64 seq_ = 0;
    SqliteConnection file_;
    // The own thing of this sync id where the last publication had it, and that place;
    // none when it is no longer there.
    std::optional<Thing> ownThing(const Planner& plan, const QString& id, std::optional<Place>* at) const;
    // Keeps only what the sync takes of a whole read (see readChanges()); the ids of
    // the own live rows go to `ownLive`.
    static void keepOfWhole(FamilyStore::Changes& changes, const QString& app, QStringList& ownLive);
    Result<FamilyStore::Changes> took(Result<FamilyStore::Changes> changes);
    // Drops the bases of rows withdrawn for good.
    void forgetBases(const QStringList& ids);
    // The ids of the own rows live in the store, read whole: for a publication that
    // came without a whole read before it.
    void readOwnLive();
    // Writes a row of the base; made once, as every publication writes some.
    std::unique_ptr<SqliteStatement> put_;
    // Reads a row of the base, for a merge; reset after each read, so no read stays open.
    mutable std::unique_ptr<SqliteStatement> get_;

    // The plan the store holds, as last published; none: publish it whole.
    std::optional<Planner> published_;
    // Where the last publication had each own thing. Each place is kept once and the
    // things name it by number: an entry of a row is its id and four bytes.
    struct Places {
        QHash<QString, quint32> of;
        QList<Place> places;
        QHash<Place, quint32> numbers;
        quint32 number(const Place& place);
    };
    Places placeOf_;
    // Own rows to look at in the next publication whatever changed in the plan: written
    // by another app since, or held back or refused the last time.
    QSet<QString> again_;
    bool removedOwnRows_ = false;
    mutable QHash<QString, Take::Theirs> theirs_;
    // Places of the plan a publication with a budget left for the next; what left the
    // places looked at so far meanwhile, to go once every place was looked at.
    bool planLeft_ = false;
    QSet<QString> leftSoFar_;
    // Own rows live in the store that the plan may not hold, from the last whole read:
    // withdrawn once the plan is published. Unknown before the first whole read.
    QStringList withdraw_;
    bool ownLiveKnown_ = false;
    QList<OthersEdit> waiting_;
    bool othersChanged_ = false;
    QTimer retry_;
    std::function<void(const OthersWritten&)> othersWritten_;
};
