#pragma once
// The family store: the small SQLite database that the planner shares with the sibling
// to-do and notes apps. Each app publishes its own things as rows tagged with its name,
// reads the others' rows, and may change a few fields of theirs or mark them deleted.
//
// One method per statement, each run under one lock while the caller waits, plus one
// that publishes all of an app's rows in one transaction. A store whose file did not
// open stays closed: every method does nothing and openError() says why. The store
// never announces its writes; callers post the change notification. Every answer
// tells whether the database changed, stayed as it was or could not be reached, so a
// caller never announces a write that did not happen and never drops what it showed
// for a read that failed.
//
// Sibling processes share the file, so it can be locked, made read-only, damaged,
// deleted or replaced while we hold it. Each operation looks at the file first: a
// file replaced by another is opened anew (generation() counts the openings), and
// failure() says why syncing is off while it is. A file that is not a database is
// never written. Triggers and views another app made are left to work beside ours.
//
// The siblings' table may be of an older or a newer version: columns of ours may be
// missing and others added. The store reads and writes only the columns the table has
// (what it cannot hold is dropped: see fitted()), gives a column it does not know that
// insists on a value a neutral one, and turns the sync off, adding nothing, when a
// column every version has is missing.
//
// A table of our own, planner_changes, is kept by triggers on every write of any app;
// they name nothing of the row but its id, so no version of a sibling's table makes
// them fail. It numbers the writes, so changed rows are found without reading every
// row and without trusting anyone's clock; and for each planner row it keeps what the
// planner last published, which the row held before another app wrote it. What every
// reader has seen of rows that are gone is pruned, so the log grows with the table,
// not with the writes: planner_readers says how far each running planner has read.

#include "result.h"
#include "sharedthing.h"
#include "sqlite.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHashFunctions>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QHash>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class FamilyStore {
public:
    using Clock = std::function<QDateTime()>;

    // What a writing operation did.
    struct Answer {
        enum class Kind { Changed, Unchanged, Failed };
        Kind kind = Kind::Unchanged;
        QString error;      // SQLite's message, when it failed
        bool busy = false;  // it failed because another app held the lock past the wait

        bool isChanged() const { return kind == Kind::Changed; }
        bool isFailed() const { return kind == Kind::Failed; }
        // Whether the database changed.
        explicit operator bool() const { return isChanged(); }
    };

    // What a publication did: `written` rows were inserted, updated or marked deleted,
    // and at `at` (the store's clock) the store held exactly the rows given, except
    // those held back.
    struct Publication {
        Answer answer;
        int written = 0;
        double at = 0;
        // Rows left as the store holds them because the guard said so.
        QStringList heldBack{};
        // Rows another app deleted, which no publication revives until the deletion is
        // taken over.
        QStringList refused{};
    };
    // Asked before a stored live row of the app is written over (`planned` its new
    // values) or marked deleted (`planned` null); false holds it back.
    using Guard = std::function<bool(const SharedThing* planned, const SharedThing& stored)>;

    // The fields of a row two apps can agree on.
    struct Agreed {
        QString title;
        bool done = false;
        std::optional<QString> day;
        QList<SharedStep> steps;
        QString note;
        std::optional<QString> noteID;
        bool operator==(const Agreed&) const = default;
        static Agreed of(const SharedThing& row);
    };
    // A row written since some moment.
    struct Change {
        SharedThing row;
        bool live = false;   // false: marked deleted, or gone
        bool gone = false;   // no row of this id at all: another app removed it outright
        // The app that publishes the row wrote it last (see publish).
        bool publisherWroteLast = false;
        // What the row held before another app first wrote it since, when known.
        std::optional<Agreed> before;
    };
    struct Changes {
        QList<Change> rows;
        qint64 seq = 0;      // pass it to the next changesSince
        bool whole = false;  // every row, not only the changed ones
    };

    // Opens (creating when needed, with its folder) the database at `path`. A null
    // clock reads the system clock. Sibling apps write the same file, so an operation
    // that meets their lock waits up to `busyTimeout` (once, however many statements
    // it runs) before it fails.
    explicit FamilyStore(const QString& path, Clock clock = {},
                         std::chrono::milliseconds busyTimeout = defaultBusyTimeout);
    ~FamilyStore();
    FamilyStore(const FamilyStore&) = delete;
    FamilyStore& operator=(const FamilyStore&) = delete;

    QString path() const { return path_; }
    // Why the file did not open at first; nullopt when it did.
    std::optional<QString> openError() const;
    // Why syncing is off right now: the open failed, the file was deleted or replaced
    // by one that does not open, or the last read or write failed for another reason
    // than a sibling's lock (a read-only file, damaged pages, a full disk). nullopt
    // while the store works.
    std::optional<QString> failure() const;
    // 1 after the first open; raised each time a replaced file is opened anew, and when
    // the table's columns change: what was agreed with the file before holds no more.
    int generation() const;
    // Looks at the file without an operation: reopens it when it was replaced. Every
    // operation does this first.
    void check();
    // The row as the table can hold it: the values of columns it lacks are dropped (a
    // store of an older version keeps no move count, say). What is published is this,
    // and so is what a caller takes as agreed with the store.
    SharedThing fitted(SharedThing thing) const;

    // Inserts or updates the row of `thing`, stamping it now. Skipped when the stored
    // row already holds the same values, so republishing keeps updatedAt. A row that
    // another app deleted and its owner has not acknowledged stays deleted.
    Answer upsert(const SharedThing& thing);
    // Makes the store hold exactly `rows` of `app`: writes the rows whose stored values
    // differ (as upsert would) and marks the app's other live rows deleted, with no
    // deleting app, all in one transaction. An unchanged publication writes nothing
    // and does not even take the lock. Waits for another app's lock at most `wait`
    // (the busy timeout when not given); busy, it writes nothing.
    Publication publish(const QList<SharedThing>& rows, const QString& app,
                        std::optional<std::chrono::milliseconds> wait = std::nullopt, const Guard& guard = {});
    // The same with the rows in groups, in order. Given the very same groups (shared,
    // not copied) as the ones it holds, while no other connection has written, it knows
    // at once that nothing changed. It holds the groups of the last publication, unless
    // that one went over every row while no one else held the earlier groups: it keeps
    // those then, with the rows that publication changed to be looked at again.
    // `next` says what the caller publishes afterwards: the groups again, or only what
    // changed (publishChanged), for which the store keeps nothing of these groups.
    using RowGroups = QList<QList<SharedThing>>;
    enum class Next { Groups, Changes };
    Publication publish(const RowGroups& groups, const QString& app,
                        std::optional<std::chrono::milliseconds> wait = std::nullopt, const Guard& guard = {},
                        Next next = Next::Groups);
    // The same for a part of the app's rows: writes those of `rows` whose stored values
    // differ and marks `gone` deleted where it is a live row of the app and not among
    // `rows`; every other row is left as it is. What is compared is what the store
    // holds now, whoever wrote it.
    Publication publishChanged(const QList<SharedThing>& rows, const QStringList& gone, const QString& app,
                               std::optional<std::chrono::milliseconds> wait = std::nullopt, const Guard& guard = {});
    // The rows written since `seq` (0: every row), deleted ones included. A number the
    // file does not know (another file took the name) gives every row.
    Result<Changes> changesSince(qint64 seq);
    // Reads what publishing compares against, unless it holds that already, so the
    // first publication of a large store need not: for a thread of its own, while the
    // window goes on.
    void readAhead();
    // Every live row, in the database's order.
    Result<QList<SharedThing>> allThings();
    // The live rows of these ids.
    Result<QList<SharedThing>> things(const QStringList& ids);
    // Marks a live row deleted. `by` is the deleting app's tag when it deletes another
    // app's row; an app deleting its own row passes nullopt.
    Answer markDeleted(const QString& id, const std::optional<QString>& by);
    // Ids of `app`'s own rows that another app deleted and `app` has not yet taken over.
    Result<QStringList> deletedByOthers(const QString& app);
    // Takes another app's deletion over: the row stays deleted but is no longer listed,
    // and the next upsert of its id revives it.
    Answer acknowledgeDelete(const QString& id);

    // Setters change only a row whose value differs; all but setDone leave deleted rows alone.
    // Ticks and renames wait for another app's lock at most `wait` (the busy timeout when
    // not given).
    using Wait = std::optional<std::chrono::milliseconds>;
    Answer setDone(const QString& id, bool done, Wait wait = std::nullopt);
    Answer setNote(const QString& id, const std::optional<QString>& noteID, const QString& note);
    Answer setTitle(const QString& id, const QString& title, Wait wait = std::nullopt);
    Answer setSteps(const QString& id, const QList<SharedStep>& steps);
    Answer setDay(const QString& id, const std::optional<QString>& day);

    // Housekeeping: purges the tombstones past their age and prunes the change log, a
    // bounded step at a time, so that no step holds the caller or a sibling's lock for
    // long however large the store. The open makes the first step; true while more is
    // left that a later call can do. It never waits: for a sibling's lock, or for a
    // read under way on another thread, it answers true and does nothing.
    bool housekeep();
    // Whether housekeeping is left: a file opened (again) begins it anew, and a prune
    // that stopped at its bound leaves some.
    bool housekeepingLeft() const;

    // How many rows one step of the housekeeping looks at, at most.
    static constexpr int housekeepingStep = 500;
    // A TRUNCATE checkpoint follows every this many counted writes.
    static constexpr int checkpointInterval = 32;
    // Deleted rows are kept this long so that their owners learn of the deletion.
    static constexpr double tombstoneAge = 7 * 24 * 60 * 60;
    // A planner that has not said how far it read for this long no longer holds the
    // change log back; should it come back, it reads every row.
    static constexpr double readerTimeout = 60 * 60;
    // After this many numbered writes a read tidies the change log.
    static constexpr qint64 tidyEvery = 1024;
    // The longest wait for another app's lock by default: longer would freeze the window.
    static constexpr std::chrono::milliseconds defaultBusyTimeout{100};

private:
    // A row as the file holds it, for publish to compare against without a query per
    // row. A NULL column is flagged in `nulls` (its text left empty), and a NULL never
    // matches a value. Kept small: the store holds one for every row of the family.
    struct StoredRow {
        enum Column : quint8 { Title = 1, Day = 2, Steps = 4, Note = 8, NoteID = 16, Link = 32, SourceApp = 64 };
        QString title;
        QString day;
        QString note;
        QString noteID;
        QString link;
        QString sourceApp;
        QList<SharedStep> steps;         // steps_json decoded
        qint64 zs = 0;
        quint32 seen = 0;                // the publication that last named it
        quint8 nulls = 0x7f;             // the Columns that are NULL
        bool done : 1 = false;
        bool deleted : 1 = false;
        bool deletedByOther : 1 = false; // deleted_by set: only its owner's acknowledgement revives it
        // steps_json is exactly what encoding `steps` gives, so the text itself need not be kept.
        bool canonical : 1 = false;
        // steps_json was past what a row may bring in, and was not decoded.
        bool stepsUnread : 1 = false;
        bool isNull(Column column) const { return nulls & column; }
        std::optional<QString> optional(Column column, const QString& text) const
        {
            return isNull(column) ? std::nullopt : std::optional<QString>(text);
        }
        // Whether the row holds the thing's values; equal texts are shared afterwards.
        bool matches(const SharedThing& thing);
        // A live row published by `app`.
        bool isLiveOf(const QString& app) const;
        SharedThing toShared(const QString& id) const;
        // The row as just written from `thing`.
        static StoredRow written(const SharedThing& thing);
    };
    struct FileIdentity {
        qint64 device = -1;
        qint64 inode = -1;
        qint64 modified = -1;
        qint64 size = -1;
        bool operator==(const FileIdentity&) const = default;
    };

    // What writing a publication's rows did.
    struct RowsWritten {
        int written = 0;
        QStringList heldBack;  // kept back by the guard
        QStringList refused;   // deleted by another app, not taken over yet
    };
    // Writes `upserts` and marks `vanished` deleted, inside the caller's transaction,
    // keeping the cache (and the live count, where kept) with them; the failing
    // statement's failure otherwise, and the caller rolls back.
    std::optional<SqliteFailure> writeRows(const QList<const SharedThing*>& upserts, const QStringList& vanished,
                                           const QString& app, double stamp, const Guard& guard, RowsWritten& out);
    // What a committed publication answers, its bookkeeping done.
    Publication committed(RowsWritten out);
    Result<QList<SharedThing>> readThings(const QStringList* ids);
    // Opens the connection and sets the schema up; the failure text otherwise.
    std::optional<QString> openConnection();
    // Creates what is missing and purges old tombstones, in one transaction.
    void setUpSchema();
    void lookAtFile();
    // Every operation starts here: the file looked at (and its schema, when another
    // connection changed it), the wait set. False when closed or of no use.
    bool begin(std::chrono::milliseconds wait);
    // Closes the connection, the statement kept on it first.
    void closeConnection();
    // Makes our change log, its triggers and our bookkeeping when missing, and ours
    // of an earlier version anew.
    void setUpChangeLog();
    // Looks at the table's columns and at our own objects: what the statements are
    // made of, whether something of ours is to be made, and whether the file can be
    // used at all.
    void lookAtSchema();
    // The schema as this connection saw it last; nullopt when it cannot be read.
    std::optional<qint64> schemaVersion();
    // After our own change of the schema: what it is now.
    void sawOwnSchema();
    QString closedReason() const;
    Answer closedAnswer() const;
    Answer failedWrite(const SqliteFailure& failure);
    Error failedRead(const SqliteFailure& failure);
    void readSucceeded() { readFailure_.reset(); }
    void writeSucceeded() { writeFailure_.reset(); }
    double now() const;
    bool storedRowMatches(const SharedThing& thing, const QString& stepsJson);
    // Runs a writing statement on the row `id`; counts it when it changed the row.
    Answer write(SqliteStatement& statement, const QString& id);
    void countWrites(int count);
    // The rows publish compares against: current while no other connection committed.
    bool cacheIsCurrent() const;
    void forgetCache();
    // Drops what the store holds of the last publication in groups; a later one compares
    // every row again.
    void dropGroups();
    void touchedSinceGroups(const QString& id);
    // Reads every row, or, when the cache holds the file as it was, the rows written
    // since; the failure when that could not be done.
    // `knownVersion` and `knownSeq`: data_version and the log's number when the caller
    // just read them.
    std::optional<SqliteFailure> loadCache(std::optional<qint64> knownVersion = std::nullopt,
                                           std::optional<qint64> knownSeq = std::nullopt);
    // The change log's newest number; nullopt when it cannot be read.
    std::optional<qint64> logSeq();
    void recache(const QString& id);
    // After a write of ours: the cache need not read it back from the change log.
    void keepUpWithOwnWrites();
    // Inside a publication's transaction: keeps beside the number of each row written
    // since `seqBefore` what it holds now, which is what was published.
    std::optional<SqliteFailure> keepPublished(qint64 seqBefore);
    // Inside a write transaction: says how far this store has read, and prunes what
    // every reader has seen of rows that are gone, up to housekeepingStep of the log's
    // rows; logLeft_ says whether it stopped short.
    std::optional<SqliteFailure> tidyLog();
    // Inside a write transaction: one step of the housekeeping.
    std::optional<SqliteFailure> housekeepStep();
    // The same in a transaction of its own, when no one holds the lock.
    void tidyLogNow();
    // A read handed the rows numbered up to `seq` out; the log was pruned up to `floor`.
    void handedOut(qint64 seq, qint64 floor);
    // What every reader has seen is pruned up to here: a read from before it reads all.
    std::optional<qint64> logFloor();

    // Which of the columns we use beyond those every version has the table holds, and
    // what an insert gives the columns we do not know that insist on a value.
    struct Layout {
        bool dueDay = true;
        bool zs = true;
        bool steps = true;
        bool note = true;
        bool noteID = true;
        bool link = true;
        bool deletedBy = true;
        QByteArray fillColumns;  // ", \"a\", \"b\""
        QByteArray fillValues;   // ", 0, ''"
        bool operator==(const Layout&) const = default;
        // Every field of a SharedThing has its column.
        bool holdsAll() const { return dueDay && zs && steps && note && noteID && link; }
    };
    // `row` as the table holds it: `row` itself when it holds every field, else a
    // copy fitted in `room`.
    const SharedThing& fit(const SharedThing& row, SharedThing& room) const;
    static SharedThing fittedTo(const Layout& layout, SharedThing thing);
    // The statements that name those columns, made for the layout.
    struct Statements {
        QByteArray upsert;
        QByteArray markDeleted;
        QByteArray selectStored;   // every column the cache keeps, by id first, "FROM things"
        QByteArray changedStored;  // the same for the rows numbered since a number
        QByteArray storedMatch;
        QByteArray selectLive;     // the columns of a SharedThing, live rows
        QByteArray changeColumns;  // the columns of a Change, "t." and "c."
        QByteArray snapshot;       // keeps what the planner published beside the number
        QByteArray setNote;
    };
    static Statements statementsFor(const Layout& layout);

    const QString path_;
    const Clock clock_;
    const std::chrono::milliseconds busyTimeout_;
    mutable QMutex mutex_;
    SqliteConnection db_;
    int writes_ = 0;
    // How long the operation under way waits for a sibling's lock.
    std::chrono::milliseconds wait_{0};
    int generation_ = 0;
    bool schemaPending_ = false;
    Layout layout_;
    Statements sql_ = statementsFor(Layout{});
    bool layoutKnown_ = false;
    // Our own changes of the schema are under way: they change no agreement.
    bool settingUp_ = false;
    // The file has no table of things yet: we make it.
    bool tableMissing_ = false;
    bool trustsSchema_ = false;
    // Why the file cannot be used: a column every version has is missing.
    std::optional<QString> unusable_;
    std::optional<qint64> schemaVersion_;
    // data_version when the schema was last looked at.
    std::optional<qint64> schemaSeenAt_;
    // This store's name among the planner_readers, and the newest number it handed out.
    QString reader_;
    std::optional<qint64> handedOut_;
    // The purge of old tombstones walks the table by row number: how far it came; none
    // when it is done.
    std::optional<qint64> purgedTo_;
    bool rowNumbers_ = true;  // the table has row numbers (it is not WITHOUT ROWID)
    bool logLeft_ = false;
    bool housekeepingLeft_ = false;
    std::optional<QString> openError_;
    std::optional<QString> fileFailure_;
    std::optional<QString> readFailure_;
    std::optional<QString> writeFailure_;
    // The file last tried after the open one went away, so a file that does not open
    // is not tried again until it changes.
    std::optional<FileIdentity> lastTried_;
    // The WAL and shared-memory files of the open database (device, inode).
    std::optional<std::pair<qint64, qint64>> walNode_;
    std::optional<std::pair<qint64, qint64>> shmNode_;

    // The read of the rows numbered since a given number, kept prepared while the
    // connection lasts: a refresh after a sibling's change reads one row or a few, and
    // preparing this join cost twice that read. The one exception to preparing each
    // statement where it is used; it is reset after every use, so it never holds a
    // read open, and finalized before the connection closes.
    std::unique_ptr<SqliteStatement> changesRead_;

    // Node-based, so the order below may point into it.
    std::unordered_map<QString, StoredRow> cache_;
    // The stored rows in the order the last publication named them: the plan publishes
    // in the same order every time, so most rows are found without hashing their id.
    struct Ordered {
        QString id;  // the caller's own text, so the next look compares pointers
        std::pair<const QString, StoredRow>* entry;
    };
    std::vector<Ordered> order_;
    bool cacheValid_ = false;
    qint64 cacheVersion_ = 0;
    // The change log's number as the cache last caught up with it.
    qint64 cacheSeq_ = 0;
    quint32 publications_ = 0;
    // The groups of the last publication, or of an earlier one; the cache holds what they
    // published but for the rows touched since (written by anyone, held back, refused).
    RowGroups lastGroups_;
    QSet<QString> touched_;
    // Where each row of the last publication stood: group, index.
    QHash<QString, std::pair<qsizetype, qsizetype>> rowAt_;
    // The app of the groups held; none while none are held.
    std::optional<QString> lastGroupsApp_;
    // How many live rows of an app the cache holds, while it has not changed since.
    std::optional<std::pair<QString, qsizetype>> liveRows_;
};
