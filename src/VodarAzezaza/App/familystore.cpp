#include "familystore.h"

#include "logcategories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <limits>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const char* const createTable =
    "CREATE TABLE IF NOT EXISTS things ("
    "id TEXT PRIMARY KEY, "
    "title TEXT NOT NULL, "
    "done INTEGER NOT NULL DEFAULT 0, "
    "due_day TEXT, "
    "zs INTEGER NOT NULL DEFAULT 0, "
    "steps_json TEXT NOT NULL DEFAULT '[]', "
    "note_plain TEXT NOT NULL DEFAULT '', "
    "note_id TEXT, "
    "link TEXT, "
    "source_app TEXT NOT NULL, "
    "updated_at REAL NOT NULL, "
    "deleted INTEGER NOT NULL DEFAULT 0);";

const char* const createIndex = "CREATE INDEX IF NOT EXISTS idx_things_due ON things(due_day);";
const char* const addDeletedBy = "ALTER TABLE things ADD COLUMN deleted_by TEXT;";

// Columns every version of the table has; without one the file is of no use to us.
const char* const requiredColumns[] = {"id", "title", "done", "source_app", "updated_at", "deleted"};

// Our change log. Every write of any app numbers its row anew; a planner row also keeps
// what the planner published last (written by the planner in the transaction of each
// publication, where `mine` is set), which is what the row held before another app
// first wrote it since.
const char* const createChangeLog =
    "CREATE TABLE IF NOT EXISTS planner_changes ("
    "id TEXT PRIMARY KEY, "
    "seq INTEGER NOT NULL, "
    "mine INTEGER NOT NULL DEFAULT 0, "
    "before_known INTEGER NOT NULL DEFAULT 0, "
    "before_title TEXT, before_done INTEGER, before_day TEXT, before_steps TEXT, "
    "before_note TEXT, before_note_id TEXT);";
const char* const createChangeLogIndex = "CREATE INDEX IF NOT EXISTS planner_changes_seq ON planner_changes(seq);";
// How far each running planner has read the log; the row of reader '' says how far it
// was pruned.
const char* const createReaders =
    "CREATE TABLE IF NOT EXISTS planner_readers (reader TEXT PRIMARY KEY, seq INTEGER NOT NULL, at REAL NOT NULL);";

struct OwnTrigger {
    const char* name;
    const char* sql;  // as sqlite_master keeps it: the statement without its semicolon
};
// They name nothing of the row but its id, which every version of the table has: a
// sibling's table with columns of ours missing, or dropping one, never meets them.
#define PEMBY_NUMBER(row)                                                                    \
    "INSERT INTO planner_changes (id, seq) SELECT " row ".id, "                              \
    "(SELECT coalesce(max(seq), 0) + 1 FROM planner_changes) WHERE " row ".id IS NOT NULL " \
    "ON CONFLICT(id) DO UPDATE SET seq = excluded.seq, mine = 0;"
const OwnTrigger ownTriggers[] = {
    {"planner_changes_insert",
     "CREATE TRIGGER planner_changes_insert AFTER INSERT ON things BEGIN " PEMBY_NUMBER("NEW") " END"},
    {"planner_changes_update",
     "CREATE TRIGGER planner_changes_update AFTER UPDATE ON things BEGIN " PEMBY_NUMBER("NEW")
     " INSERT INTO planner_changes (id, seq) SELECT OLD.id, (SELECT coalesce(max(seq), 0) + 1 FROM planner_changes) "
     "WHERE OLD.id IS NOT NULL AND OLD.id IS NOT NEW.id "
     "ON CONFLICT(id) DO UPDATE SET seq = excluded.seq, mine = 0; END"},
    {"planner_changes_delete",
     "CREATE TRIGGER planner_changes_delete AFTER DELETE ON things BEGIN " PEMBY_NUMBER("OLD") " END"},
};
#undef PEMBY_NUMBER

// Virtual tables of SQLite's own that a sibling may keep beside the table (a full-text
// index and its triggers). SQLite refuses them in a trigger unless the schema is
// trusted; they reach nothing outside the file.
const char* const ownModules[] = {"fts3", "fts4", "fts5", "rtree", "rtree_i32", "geopoly"};

const char* const selectLogSeq = "SELECT coalesce(max(seq), 0) FROM planner_changes;";

const QString emptySteps = QStringLiteral("[]");

// The steps of a bounded read; true when their text was past its bound, and so not read.
bool readSteps(const SqliteStatement& row, int column, QList<SharedStep>& steps)
{
    const std::optional<QString> text = row.text(column);
    if (text == u" ")
        return true;
    steps = pemby::decodeSharedSteps(text.value_or(emptySteps));
    return false;
}

// A file at the path that is not a SQLite database: SQLite would make one of it at the
// first write. An empty file is a database not yet begun.
std::optional<QString> notADatabase(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;  // the open below says why
    const QByteArray header = file.read(16);
    if (header.isEmpty() || header == QByteArray("SQLite format 3\0", 16))
        return std::nullopt;
    return QStringLiteral("file is not a database");  // as SQLite says it
}

std::optional<std::pair<qint64, qint64>> fileNode(const QString& path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return std::pair(qint64(info.st_dev), qint64(info.st_ino));
}

// Numbered parameters: a statement that leaves a column out leaves its number unused.
void bindRow(SqliteStatement& statement, const SharedThing& thing, const QString& stepsJson, double now)
{
    statement.bindText(1, thing.id);
    statement.bindText(2, thing.title);
    statement.bindInt64(3, thing.done ? 1 : 0);
    statement.bindOptionalText(4, thing.day);
    statement.bindInt64(5, thing.zs);
    statement.bindText(6, stepsJson);
    statement.bindText(7, thing.note);
    statement.bindOptionalText(8, thing.noteID);
    statement.bindOptionalText(9, thing.link);
    statement.bindText(10, thing.sourceApp);
    statement.bindDouble(11, now);
}

// Columns in the order of selectStored, after the id.
template <class Row>
void readStored(const SqliteStatement& query, Row& row)
{
    row.nulls = 0;
    const auto text = [&](int column, typename Row::Column flag, QString& out) {
        if (std::optional<QString> value = query.text(column))
            out = std::move(*value);
        else
            row.nulls |= flag;
    };
    text(1, Row::Title, row.title);
    row.done = query.int64(2) != 0;
    text(3, Row::Day, row.day);
    row.zs = query.int64(4);
    // The text is looked at once, here: whether it is exactly what its steps encode to.
    // Only the decoded steps are kept.
    QString stepsJson;
    text(5, Row::Steps, stepsJson);
    row.stepsUnread = !row.isNull(Row::Steps) && stepsJson.size() > pemby::maxRowStepsJson;
    if (row.isNull(Row::Steps) || row.stepsUnread) {
        // Past what a row may bring in: not looked at, and so never taken as the plan's.
        row.canonical = false;
    } else if (stepsJson == emptySteps) {
        row.canonical = true;
    } else {
        row.steps = pemby::decodeSharedSteps(stepsJson);
        row.canonical = pemby::encodeSharedSteps(row.steps) == stepsJson;
    }
    text(6, Row::Note, row.note);
    text(7, Row::NoteID, row.noteID);
    text(8, Row::Link, row.link);
    text(9, Row::SourceApp, row.sourceApp);
    row.deleted = query.int64(10) != 0;
    row.deletedByOther = !query.isNull(11);
}

FamilyStore::Answer answer(bool changed)
{
    return {changed ? FamilyStore::Answer::Kind::Changed : FamilyStore::Answer::Kind::Unchanged, {}, false};
}

FamilyStore::Answer failedAnswer(const QString& error, bool busy = false)
{
    return {FamilyStore::Answer::Kind::Failed, error, busy};
}

// Equal texts. A stored text that equals the plan's is made to share it, so the next
// publication finds the very same string and need not look at its characters. A pass
// over every row runs these for every field: the very same string is answered inline,
// and only a text not yet shared is compared out of line.
[[gnu::noinline]] bool sameCharacters(const QString& a, const QString& b)
{
    return QStringView(a) == QStringView(b);
}

// Asks for the memory of `*p` ahead of its use.
template <class T>
[[gnu::always_inline]] inline void prefetch(const T* p)
{
    const char* const bytes = reinterpret_cast<const char*>(p);
    for (size_t at = 0; at < sizeof(T); at += 64)
        __builtin_prefetch(bytes + at);
}

[[gnu::always_inline]] inline bool same(const QString& a, const QString& b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || sameCharacters(a, b));
}

[[gnu::noinline]] bool adoptCharacters(QString& stored, const QString& value)
{
    if (QStringView(stored) != QStringView(value))
        return false;
    stored = value;
    return true;
}

[[gnu::always_inline]] inline bool adopt(QString& stored, const QString& value)
{
    if (stored.size() != value.size())
        return false;
    return stored.constData() == value.constData() || adoptCharacters(stored, value);
}

// A NULL column (`null`) matches no value, and a value no NULL.
[[gnu::always_inline]] inline bool adopt(QString& stored, bool null, const QString& value)
{
    return !null && adopt(stored, value);
}

[[gnu::always_inline]] inline bool adopt(QString& stored, bool null, const std::optional<QString>& value)
{
    if (null || !value)
        return null && !value;
    return adopt(stored, *value);
}

} // namespace

bool FamilyStore::StoredRow::matches(const SharedThing& thing)
{
    if (deleted || done != thing.done || zs != thing.zs || !adopt(title, isNull(Title), thing.title)
        || !adopt(day, isNull(Day), thing.day) || !adopt(note, isNull(Note), thing.note)
        || !adopt(noteID, isNull(NoteID), thing.noteID) || !adopt(link, isNull(Link), thing.link)
        || !adopt(sourceApp, isNull(SourceApp), thing.sourceApp) || !canonical)
        return false;
    // The stored text is exactly what the steps encode to; comparing the decoded steps
    // spares encoding every thing's steps on every publication.
    if (steps != thing.steps)
        return false;
    if (!steps.isSharedWith(thing.steps))
        steps = thing.steps;
    return true;
}

bool FamilyStore::StoredRow::isLiveOf(const QString& app) const
{
    return !deleted && !isNull(SourceApp) && same(sourceApp, app);
}

FamilyStore::StoredRow FamilyStore::StoredRow::written(const SharedThing& thing)
{
    StoredRow stored;
    stored.nulls = (thing.day ? 0 : Day) | (thing.noteID ? 0 : NoteID) | (thing.link ? 0 : Link);
    stored.title = thing.title;
    stored.done = thing.done;
    stored.day = thing.day.value_or(QString());
    stored.zs = thing.zs;
    stored.steps = thing.steps;
    stored.canonical = true;
    stored.note = thing.note;
    stored.noteID = thing.noteID.value_or(QString());
    stored.link = thing.link.value_or(QString());
    stored.sourceApp = thing.sourceApp;
    return stored;
}

SharedThing FamilyStore::StoredRow::toShared(const QString& id) const
{
    SharedThing row;
    row.id = id;
    row.title = title;
    row.done = done;
    row.day = optional(Day, day);
    row.zs = zs;
    row.steps = steps;
    row.note = note;
    row.noteID = optional(NoteID, noteID);
    row.link = optional(Link, link);
    row.sourceApp = sourceApp;
    // What the caller weighs is what a read of the row would bring in.
    pemby::boundRow(row, stepsUnread);
    return row;
}

SharedThing FamilyStore::fittedTo(const Layout& layout, SharedThing thing)
{
    if (!layout.dueDay)
        thing.day.reset();
    if (!layout.zs)
        thing.zs = 0;
    if (!layout.steps)
        thing.steps.clear();
    if (!layout.note)
        thing.note.clear();
    if (!layout.noteID)
        thing.noteID.reset();
    if (!layout.link)
        thing.link.reset();
    return thing;
}

const SharedThing& FamilyStore::fit(const SharedThing& row, SharedThing& room) const
{
    if (layout_.holdsAll())
        return row;
    room = fittedTo(layout_, row);
    return room;
}

SharedThing FamilyStore::fitted(SharedThing thing) const
{
    QMutexLocker lock(&mutex_);
    return layout_.holdsAll() ? thing : fittedTo(layout_, std::move(thing));
}

FamilyStore::Statements FamilyStore::statementsFor(const Layout& layout)
{
    // A column the table lacks reads as what an absent value reads as; a row that is
    // gone (the left join finds none) reads as nulls, and the caller looks at the id.
    const auto column = [](const char* prefix, const char* name, bool present, const char* absent) {
        return present ? QByteArray(prefix) + name : QByteArray(absent);
    };
    const auto columns = [&](const char* p) {
        return column(p, "due_day", layout.dueDay, "NULL") + ", " + column(p, "zs", layout.zs, "0") + ", "
            + column(p, "steps_json", layout.steps, "'[]'") + ", " + column(p, "note_plain", layout.note, "''") + ", "
            + column(p, "note_id", layout.noteID, "NULL") + ", " + column(p, "link", layout.link, "NULL");
    };
    // What a row may bring in (pemby::boundRow), cut short by SQLite: a text one longer
    // than its bound says that it was cut, and steps past theirs come as one space.
    const auto bounded = [&](const char* p, const char* name, qsizetype most) {
        return "substr(" + QByteArray(p) + name + ", 1, " + QByteArray::number(most + 1) + ")";
    };
    const auto boundedColumns = [&](const char* p) {
        const QByteArray steps = QByteArray(p) + "steps_json";
        return column(p, "due_day", layout.dueDay, "NULL") + ", " + column(p, "zs", layout.zs, "0") + ", "
            + (layout.steps ? "CASE WHEN length(CAST(" + steps + " AS BLOB)) > "
                       + QByteArray::number(pemby::maxRowStepsJson) + " THEN ' ' ELSE " + steps + " END"
                            : QByteArray("'[]'"))
            + ", " + (layout.note ? bounded(p, "note_plain", pemby::maxRowNote) : QByteArray("''")) + ", "
            + (layout.noteID ? bounded(p, "note_id", pemby::maxRowName) : QByteArray("NULL")) + ", "
            + (layout.link ? bounded(p, "link", pemby::maxRowLink) : QByteArray("NULL"));
    };
    const QByteArray deletedBy = column("", "deleted_by", layout.deletedBy, "NULL");
    Statements sql;

    // A deleted row that another app has not acknowledged must not be revived: its
    // owner still has to learn of the deletion.
    QByteArray insertColumns = "id, title, done";
    QByteArray values = "?1,?2,?3";
    QByteArray set = "title=excluded.title, done=excluded.done";
    const auto optional = [&](const char* name, bool present, const char* parameter) {
        if (!present)
            return;
        insertColumns += QByteArray(", ") + name;
        values += QByteArray(",") + parameter;
        set += QByteArray(", ") + name + "=excluded." + name;
    };
    optional("due_day", layout.dueDay, "?4");
    optional("zs", layout.zs, "?5");
    optional("steps_json", layout.steps, "?6");
    optional("note_plain", layout.note, "?7");
    optional("note_id", layout.noteID, "?8");
    optional("link", layout.link, "?9");
    sql.upsert = "INSERT INTO things (" + insertColumns + ", source_app, updated_at, deleted" + layout.fillColumns
        + ")\nVALUES (" + values + ",?10,?11,0" + layout.fillValues + ")\nON CONFLICT(id) DO UPDATE SET\n    " + set
        + ",\n    source_app=excluded.source_app, updated_at=excluded.updated_at, deleted=0"
        + (layout.deletedBy ? ",\n    deleted_by=NULL\nWHERE things.deleted = 0 OR things.deleted_by IS NULL;"
                            : "\nWHERE things.deleted = 0;");
    sql.markDeleted = layout.deletedBy ? "UPDATE things SET deleted = 1, deleted_by = ?1, updated_at = ?2 "
                                         "WHERE id = ?3 AND deleted = 0;"
                                       : "UPDATE things SET deleted = 1, updated_at = ?2 "
                                         "WHERE id = ?3 AND deleted = 0;";
    sql.selectStored = "SELECT id, title, done, " + columns("") + ", source_app, deleted, " + deletedBy
        + ", updated_at FROM things";
    sql.changedStored = "SELECT c.id, t.title, t.done, " + columns("t.") + ", t.source_app, t.deleted, "
        + column("t.", "deleted_by", layout.deletedBy, "NULL")
        + ", t.id IS NULL FROM planner_changes c LEFT JOIN things t ON t.id = c.id WHERE c.seq > ?;";
    sql.storedMatch = "SELECT title, done, " + columns("") + ", source_app, deleted FROM things WHERE id = ?;";
    sql.selectLive = "SELECT id, " + bounded("", "title", pemby::maxRowTitle) + ", done, " + boundedColumns("") + ", "
        + bounded("", "source_app", pemby::maxRowName) + ", updated_at FROM things WHERE deleted = 0";
    sql.changeColumns = "SELECT t.id, " + bounded("t.", "title", pemby::maxRowTitle) + ", t.done, "
        + boundedColumns("t.") + ", " + bounded("t.", "source_app", pemby::maxRowName)
        + ", t.updated_at, t.deleted, c.mine, c.before_known, "
          "c.before_title, c.before_done, c.before_day, c.before_steps, c.before_note, "
          "c.before_note_id, c.id ";
    sql.snapshot = "UPDATE planner_changes SET before_known = 1, before_title = t.title, before_done = t.done, "
                   "before_day = " + column("t.", "due_day", layout.dueDay, "NULL") + ", before_steps = "
        + column("t.", "steps_json", layout.steps, "'[]'") + ", before_note = "
        + column("t.", "note_plain", layout.note, "''") + ", before_note_id = "
        + column("t.", "note_id", layout.noteID, "NULL")
        + " FROM things t WHERE t.id = planner_changes.id AND planner_changes.seq > ?;";
    // A table without one of the two note columns keeps the other.
    if (layout.noteID && layout.note)
        sql.setNote = "UPDATE things SET note_id = ?1, note_plain = ?2, updated_at = ?3 WHERE id = ?4 "
                      "AND (note_id IS NOT ?5 OR note_plain != ?6) AND deleted = 0;";
    else if (layout.note)
        sql.setNote = "UPDATE things SET note_plain = ?2, updated_at = ?3 WHERE id = ?4 AND note_plain != ?6 "
                      "AND deleted = 0;";
    else if (layout.noteID)
        sql.setNote = "UPDATE things SET note_id = ?1, updated_at = ?3 WHERE id = ?4 AND note_id IS NOT ?5 "
                      "AND deleted = 0;";
    return sql;
}

FamilyStore::Agreed FamilyStore::Agreed::of(const SharedThing& row)
{
    return Agreed{row.title, row.done, row.day, row.steps, row.note, row.noteID};
}

FamilyStore::FamilyStore(const QString& path, Clock clock, std::chrono::milliseconds busyTimeout)
    : path_(path)
    , clock_(std::move(clock))
    , busyTimeout_(std::max(busyTimeout, 0ms))
{
    // The shared store lives until static destruction; touching the category first
    // makes it outlive the store, whose destructor may still log.
    (void)lcFamily();
    QMutexLocker lock(&mutex_);
    // A missing folder makes the open below fail, which says more than this would.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    if (const auto error = openConnection()) {
        openError_ = error;
        qCCritical(lcFamily, "family store didn't open: %s", qUtf8Printable(*error));
    }
}

FamilyStore::~FamilyStore()
{
    QMutexLocker lock(&mutex_);
    if (!db_.isOpen())
        return;
    if (db_.hasMoved()) {
        closeConnection();
        return;
    }
    // Quitting must not hang on a sibling that is reading: its frames wait for the
    // next checkpoint, whoever runs it. Nor on one that writes: a reader that did not
    // go holds the change log back only until it times out.
    db_.waitFor(0ms);
    if (!db_.isReadOnly() && !unusable_) {
        SqliteStatement gone(db_, "DELETE FROM planner_readers WHERE reader = ?;");
        gone.bindText(1, reader_);
        gone.run();
    }
    db_.checkpointTruncate();
    closeConnection();
}

void FamilyStore::closeConnection()
{
    // SQLite refuses to close a connection with a statement still prepared on it.
    changesRead_.reset();
    // Another connection's numbers say nothing of this one's.
    schemaSeenAt_.reset();
    db_.close();
}

std::optional<QString> FamilyStore::openError() const
{
    QMutexLocker lock(&mutex_);
    return openError_;
}

std::optional<QString> FamilyStore::failure() const
{
    QMutexLocker lock(&mutex_);
    if (openError_)
        return openError_;
    if (fileFailure_)
        return fileFailure_;
    if (unusable_)
        return unusable_;
    if (readFailure_)
        return readFailure_;
    return writeFailure_;
}

int FamilyStore::generation() const
{
    QMutexLocker lock(&mutex_);
    return generation_;
}

void FamilyStore::check()
{
    QMutexLocker lock(&mutex_);
    lookAtFile();
}

double FamilyStore::now() const
{
    const QDateTime at = clock_ ? clock_() : QDateTime::currentDateTimeUtc();
    return double(at.toMSecsSinceEpoch()) / 1000.0;
}

std::optional<QString> FamilyStore::openConnection()
{
    if (auto error = notADatabase(path_))
        return error;
    auto opened = SqliteConnection::open(path_);
    if (!opened.connection.isOpen())
        return opened.error && !opened.error->isEmpty() ? *opened.error : QStringLiteral("couldn't open ") + path_;
    closeConnection();
    db_ = std::move(opened.connection);
    // Whoever can write the file can put a trigger or view in it. Nothing in its schema
    // may call a function with effects outside the file on our behalf: this connection
    // loads no extension and registers no function of its own (keep it so), the two of
    // SQLite's with such effects are refused in a schema whatever it is trusted with,
    // and it is trusted only as far as lookAtSchema() finds SQLite's own modules.
    db_.exec("PRAGMA trusted_schema=OFF;");
    trustsSchema_ = false;
    // The whole open waits for a sibling's lock once.
    db_.waitFor(busyTimeout_);
    readFailure_.reset();
    writeFailure_.reset();
    unusable_.reset();
    layoutKnown_ = false;
    forgetCache();
    handedOut_.reset();
    reader_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A table we cannot use is left exactly as it is, its journal too.
    lookAtSchema();
    if (unusable_) {
        qCWarning(lcFamily, "family store: %s", qUtf8Printable(*unusable_));
        const QString error = *unusable_;
        closeConnection();
        return error;
    }
    db_.exec("PRAGMA journal_mode=WAL;");
    db_.exec("PRAGMA synchronous=NORMAL;");
    schemaPending_ = true;
    setUpSchema();
    if (unusable_) {
        const QString error = *unusable_;
        closeConnection();
        return error;
    }
    // A file that is not a database (or one whose schema cannot be made) opens fine
    // but fails here; without the table every later call would fail, so say so now.
    // While a sibling holds the lock the schema waits for a later operation.
    SqliteStatement probe(db_, "SELECT count(*) FROM things WHERE 0;");
    if (probe.step() != SqliteStatement::Step::Row && !schemaPending_ && !probe.failure()->isBusy()) {
        const QString error = probe.failure()->message;
        closeConnection();
        return error;
    }
    // A file we may only read opens read-only without a word; every write would fail.
    if (db_.isReadOnly())
        writeFailure_ = SqliteFailure::readOnly().message;
    // The WAL files this connection uses: when the database is replaced, they belong to
    // the old one.
    walNode_ = fileNode(path_ + QStringLiteral("-wal"));
    shmNode_ = fileNode(path_ + QStringLiteral("-shm"));
    ++generation_;
    return std::nullopt;
}

void FamilyStore::setUpSchema()
{
    // One transaction, so the open waits for a sibling's lock once, not per statement.
    if (!db_.exec("BEGIN IMMEDIATE;", SqliteConnection::OnError::Quiet)) {
        const SqliteFailure failure = db_.lastFailure();
        if (failure.isBusy()) {
            qCInfo(lcFamily, "family store: another app holds the lock; the schema is looked at later");
            return;
        }
        writeFailure_ = failure.message;
        schemaPending_ = false;
        return;
    }
    // What could not be made is not tried again until the schema changes.
    const auto rollBack = [&] {
        db_.exec("ROLLBACK;", SqliteConnection::OnError::Quiet);
        sawOwnSchema();
        schemaPending_ = false;
        settingUp_ = false;
    };
    settingUp_ = true;
    // Looked at again under the lock: a sibling may have changed its table meanwhile.
    lookAtSchema();
    if (unusable_) {
        rollBack();
        return;
    }
    if (tableMissing_) {
        if (!db_.exec(createTable)) {
            rollBack();
            return;
        }
        lookAtSchema();
    }
    // An older table without a day has nothing to index.
    if (layout_.dueDay)
        db_.exec(createIndex);
    if (!layout_.deletedBy && db_.exec(addDeletedBy, SqliteConnection::OnError::Quiet))
        lookAtSchema();
    setUpChangeLog();
    // The first step of the housekeeping; a large store gets the rest from housekeep(),
    // so the open holds neither the window nor a sibling's lock for long. One that fails
    // says something about the file (read-only, damaged) that the sync should show.
    housekeepingLeft_ = true;
    purgedTo_ = std::numeric_limits<qint64>::min();
    SqliteStatement kind(db_, "SELECT wr FROM pragma_table_list('things');");
    rowNumbers_ = kind.step() != SqliteStatement::Step::Row || kind.int64(0) == 0;
    if (const auto failure = housekeepStep(); failure && !failure->isBusy())
        writeFailure_ = failure->message;
    if (!db_.exec("COMMIT;", SqliteConnection::OnError::Quiet)) {
        writeFailure_ = db_.lastFailure().message;
        db_.exec("ROLLBACK;", SqliteConnection::OnError::Quiet);
    } else {
        keepUpWithOwnWrites();
    }
    sawOwnSchema();
    schemaPending_ = false;
    settingUp_ = false;
}

void FamilyStore::lookAtFile()
{
    // A store that never opened stays closed; there is nothing it could reopen.
    if (openError_)
        return;
    if (db_.isOpen()) {
        if (!db_.hasMoved()) {
            // Made writable again: only a new connection can write.
            if (db_.isReadOnly() && QFileInfo(path_).isWritable()) {
                closeConnection();
                lastTried_.reset();
            } else {
                // While the database is ours, so are the WAL files beside it.
                walNode_ = fileNode(path_ + QStringLiteral("-wal"));
                shmNode_ = fileNode(path_ + QStringLiteral("-shm"));
                return;
            }
        } else {
            // SQLite closes a moved file without a checkpoint and leaves the WAL files
            // alone, as the name may belong to another database now.
            qCWarning(lcFamily, "family store: %s was deleted or replaced", qUtf8Printable(path_));
            closeConnection();
            lastTried_.reset();
            // The old database's WAL must not be applied to the file that took its name:
            // the frames would overwrite its pages. Only the very files we had open go.
            const auto removeStale = [](const QString& file, const std::optional<std::pair<qint64, qint64>>& node) {
                if (node && fileNode(file) == node && ::unlink(QFile::encodeName(file).constData()) == 0)
                    qCInfo(lcFamily, "family store: removed the old database's %s", qUtf8Printable(file));
            };
            removeStale(path_ + QStringLiteral("-wal"), walNode_);
            removeStale(path_ + QStringLiteral("-shm"), shmNode_);
        }
        walNode_.reset();
        shmNode_.reset();
        forgetCache();
    }

    struct stat info;
    if (::stat(QFile::encodeName(path_).constData(), &info) != 0) {
        fileFailure_ = QFileInfo(path_).fileName() + QStringLiteral(" was deleted");
        lastTried_.reset();
        return;
    }
    const FileIdentity identity{qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_mtime), qint64(info.st_size)};
    if (lastTried_ == identity)
        return;
    lastTried_ = identity;
    if (const auto error = openConnection()) {
        fileFailure_ = error;
        qCWarning(lcFamily, "family store didn't open again: %s", qUtf8Printable(*error));
        return;
    }
    fileFailure_.reset();
    qCInfo(lcFamily, "family store: opened %s again", qUtf8Printable(path_));
}

bool FamilyStore::begin(std::chrono::milliseconds wait)
{
    lookAtFile();
    if (!db_.isOpen())
        return false;
    wait_ = wait;
    db_.waitFor(wait);
    // Only another connection's commit can change the schema, and most change rows only.
    const std::optional<qint64> version = db_.dataVersion();
    if (!version || version != schemaSeenAt_) {
        const std::optional<qint64> schema = schemaVersion();
        if (!schema || schema != schemaVersion_)
            lookAtSchema();
        schemaSeenAt_ = version;
    }
    if (schemaPending_ && !unusable_)
        setUpSchema();
    return !unusable_;
}

std::optional<qint64> FamilyStore::schemaVersion()
{
    SqliteStatement query(db_, "PRAGMA schema_version;");
    if (query.step() != SqliteStatement::Step::Row)
        return std::nullopt;
    return query.int64(0);
}

void FamilyStore::sawOwnSchema()
{
    lookAtSchema();
    schemaSeenAt_ = db_.dataVersion();
}

void FamilyStore::setUpChangeLog()
{
    SqliteStatement log(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'planner_changes';");
    const bool fresh = log.step() == SqliteStatement::Step::Done;
    db_.exec(createChangeLog);
    db_.exec(createChangeLogIndex);
    db_.exec(createReaders);
    // A log made anew numbers from one again: how far anyone read the old one, and where
    // it was pruned, say nothing of it.
    if (fresh)
        db_.exec("DELETE FROM planner_readers;");
    for (const OwnTrigger& trigger : ownTriggers) {
        SqliteStatement there(db_, "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?;");
        there.bindText(1, QString::fromLatin1(trigger.name));
        std::optional<QString> sql;
        if (there.step() == SqliteStatement::Step::Row) {
            sql = there.text(0).value_or(QString());
            if (sql == QLatin1String(trigger.sql))
                continue;
        }
        // One of an earlier version (ours named columns an older table lacks), or one of
        // someone else's under our name: ours takes its place.
        if (sql)
            db_.exec((QByteArray("DROP TRIGGER IF EXISTS ") + trigger.name + ';').constData());
        db_.exec((QByteArray(trigger.sql) + ';').constData());
        // Writes made before the trigger stood are not numbered: read everything anew.
        forgetCache();
    }
}

void FamilyStore::lookAtSchema()
{
    schemaVersion_ = schemaVersion();
    Layout layout;
    QSet<QString> present;
    bool idIsKey = false;
    QByteArray fillColumns;
    QByteArray fillValues;
    SqliteStatement columns(db_, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('things');");
    const bool read = columns.forEachRow([&](const SqliteStatement& row) {
        const QString name = row.text(0).value_or(QString());
        present.insert(name);
        static const QSet<QString> known{"id", "title", "done", "due_day", "zs", "steps_json", "note_plain",
                                         "note_id", "link", "source_app", "updated_at", "deleted", "deleted_by"};
        // A column of a newer (or another) version that insists on a value of its own:
        // a new row gets a neutral one of its kind, or it could not be written at all.
        // A rowid alias fills itself.
        const QString type = row.text(1).value_or(QString()).toUpper();
        const bool rowid = row.int64(4) > 0 && type == u"INTEGER";
        if (known.contains(name) || row.int64(2) == 0 || !row.isNull(3) || rowid)
            return;
        const bool numeric = type.contains(u"INT") || type.contains(u"REAL") || type.contains(u"FLOA")
            || type.contains(u"DOUB") || type.contains(u"NUM") || type.contains(u"DEC") || type.contains(u"BOOL");
        QString quoted = name;
        quoted.replace(u'"', QStringLiteral("\"\""));
        fillColumns += ", \"" + quoted.toUtf8() + '"';
        fillValues += numeric ? ", 0" : ", ''";
    });
    if (read && !present.isEmpty()) {
        // ON CONFLICT(id) needs a unique index on the id alone.
        SqliteStatement key(db_, "SELECT 1 FROM pragma_index_list('things') l WHERE l.\"unique\" "
                                 "AND (SELECT count(*) FROM pragma_index_info(l.name)) = 1 "
                                 "AND (SELECT name FROM pragma_index_info(l.name)) = 'id';");
        idIsKey = key.step() == SqliteStatement::Step::Row;
    }
    tableMissing_ = read && present.isEmpty();
    unusable_.reset();
    if (read && !tableMissing_) {
        const auto cannotUse = [&](const QString& why) {
            return QFileInfo(path_).fileName() + QStringLiteral(" is of a kind the planner can't use (") + why
                + QStringLiteral(")");
        };
        for (const char* column : requiredColumns) {
            if (!present.contains(QLatin1String(column))) {
                unusable_ = cannotUse(QStringLiteral("its things have no ") + QLatin1String(column));
                break;
            }
        }
        if (!unusable_ && !idIsKey)
            unusable_ = cannotUse(QStringLiteral("its things' ids are not unique"));
        layout.dueDay = present.contains(QStringLiteral("due_day"));
        layout.zs = present.contains(QStringLiteral("zs"));
        layout.steps = present.contains(QStringLiteral("steps_json"));
        layout.note = present.contains(QStringLiteral("note_plain"));
        layout.noteID = present.contains(QStringLiteral("note_id"));
        layout.link = present.contains(QStringLiteral("link"));
        layout.deletedBy = present.contains(QStringLiteral("deleted_by"));
        layout.fillColumns = fillColumns;
        layout.fillValues = fillValues;
    }
    if (!(layout == layout_) || !layoutKnown_) {
        layout_ = layout;
        sql_ = statementsFor(layout_);
        // Made of the columns as they were.
        changesRead_.reset();
        if (layoutKnown_ && !settingUp_) {
            // The rows were read and published as the old columns held them: what was
            // agreed with the file then holds no more.
            qCInfo(lcFamily, "family store: the table's columns changed");
            forgetCache();
            ++generation_;
        }
    }
    layoutKnown_ = read;

    // Ours: the change log, its triggers and the readers; any missing or of an earlier
    // version is made (again) at the next chance.
    bool ours = !tableMissing_ && layout_.deletedBy;
    QHash<QString, QString> objects;
    SqliteStatement own(db_, "SELECT name, sql FROM sqlite_master WHERE name IN ('planner_changes', "
                             "'planner_changes_seq', 'planner_readers', 'planner_changes_insert', "
                             "'planner_changes_update', 'planner_changes_delete', 'idx_things_due');");
    own.forEachRow([&](const SqliteStatement& row) {
        objects.insert(row.text(0).value_or(QString()), row.text(1).value_or(QString()));
    });
    for (const char* name : {"planner_changes", "planner_changes_seq", "planner_readers"})
        ours = ours && objects.contains(QLatin1String(name));
    for (const OwnTrigger& trigger : ownTriggers)
        ours = ours && objects.value(QLatin1String(trigger.name)) == QLatin1String(trigger.sql);
    if (layout_.dueDay)
        ours = ours && objects.contains(QStringLiteral("idx_things_due"));
    if (!ours && !unusable_)
        schemaPending_ = true;

    // SQLite's own full-text and R-tree tables are refused in a sibling's trigger while
    // the schema is not trusted, and then every write of ours would fail beside them
    // (a full-text index kept by triggers); they reach nothing outside the file. A
    // module of anyone else's this connection never loads: such a file stays untrusted.
    bool virtualTables = false;
    bool onlyOwnModules = true;
    SqliteStatement modules(db_, "SELECT sql FROM sqlite_master WHERE type = 'table' "
                                 "AND sql LIKE 'CREATE VIRTUAL TABLE%';");
    modules.forEachRow([&](const SqliteStatement& row) {
        static const QRegularExpression using_(QStringLiteral("\\bUSING\\s+[\"'`\\[]?(\\w+)"),
                                               QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = using_.match(row.text(0).value_or(QString()));
        const QString module = match.hasMatch() ? match.captured(1).toLower() : QString();
        virtualTables = true;
        const auto own = [&](const char* m) { return module == QLatin1String(m); };
        onlyOwnModules = onlyOwnModules && std::any_of(std::begin(ownModules), std::end(ownModules), own);
    });
    const bool trust = virtualTables && onlyOwnModules;
    if (trust != trustsSchema_) {
        trustsSchema_ = trust;
        db_.exec(trust ? "PRAGMA trusted_schema=ON;" : "PRAGMA trusted_schema=OFF;");
    }
}

QString FamilyStore::closedReason() const
{
    return openError_.value_or(fileFailure_.value_or(unusable_.value_or(QStringLiteral("the family store is closed"))));
}

FamilyStore::Answer FamilyStore::closedAnswer() const
{
    return failedAnswer(closedReason());
}

FamilyStore::Answer FamilyStore::failedWrite(const SqliteFailure& failure)
{
    if (failure.isBusy() && wait_ > 0ms)
        qCInfo(lcFamily, "family store: another app held the lock past %lld ms", qlonglong(wait_.count()));
    else if (failure.isBusy())
        qCDebug(lcFamily, "family store: another app holds the lock");
    else
        writeFailure_ = failure.message;
    return failedAnswer(failure.message, failure.isBusy());
}

Error FamilyStore::failedRead(const SqliteFailure& failure)
{
    if (!failure.isBusy())
        readFailure_ = failure.message;
    return Error{failure.message};
}

void FamilyStore::countWrites(int count)
{
    writes_ += count;
    if (writes_ < checkpointInterval)
        return;
    writes_ = 0;
    // The checkpoint is housekeeping: it never waits for a sibling's reader.
    db_.waitFor(0ms);
    db_.checkpointTruncate();
}

FamilyStore::Answer FamilyStore::write(SqliteStatement& statement, const QString& id)
{
    // A step that failed (a sibling held the lock past the timeout, a full disk) wrote
    // nothing: it is logged, not counted, and answered as a failure.
    if (!statement.run())
        return failedWrite(*statement.failure());
    writeSucceeded();
    if (db_.changes() <= 0)
        return answer(false);
    recache(id);
    keepUpWithOwnWrites();
    countWrites(1);
    return answer(true);
}

bool FamilyStore::storedRowMatches(const SharedThing& thing, const QString& stepsJson)
{
    SqliteStatement query(db_, sql_.storedMatch.constData());
    query.bindText(1, thing.id);
    if (query.step() != SqliteStatement::Step::Row)
        return false;
    return query.int64(9) == 0
        && query.text(0) == thing.title
        && (query.int64(1) != 0) == thing.done
        && query.text(2) == thing.day
        && query.int64(3) == thing.zs
        && query.text(4) == stepsJson
        && query.text(5) == thing.note
        && query.text(6) == thing.noteID
        && query.text(7) == thing.link
        && query.text(8) == thing.sourceApp;
}

bool FamilyStore::cacheIsCurrent() const
{
    return cacheValid_ && db_.dataVersion() == cacheVersion_;
}

void FamilyStore::dropGroups()
{
    lastGroups_ = {};
    lastGroupsApp_.reset();
    touched_.clear();
    rowAt_.clear();
    // Released, not only emptied: it held a place for every row.
    order_ = {};
}

void FamilyStore::touchedSinceGroups(const QString& id)
{
    // Said of the groups held; with none held, every row is compared next time anyway.
    if (lastGroupsApp_)
        touched_.insert(id);
}

void FamilyStore::forgetCache()
{
    dropGroups();
    cacheValid_ = false;
    cacheSeq_ = 0;
    cache_.clear();
    liveRows_.reset();
}

std::optional<qint64> FamilyStore::logSeq()
{
    SqliteStatement query(db_, selectLogSeq);
    if (query.step() != SqliteStatement::Step::Row)
        return std::nullopt;
    return query.int64(0);
}

std::optional<SqliteFailure> FamilyStore::loadCache(std::optional<qint64> knownVersion, std::optional<qint64> knownSeq)
{
    // Known rows need only what was written since: the change log numbers every write,
    // whoever made it and whatever their clock says.
    const std::optional<qint64> version = knownVersion ? knownVersion : db_.dataVersion();
    const std::optional<qint64> seq = knownSeq ? knownSeq : logSeq();
    // What the log pruned since the cache caught up it no longer says: read it all then.
    const bool catchingUp = cacheValid_ && seq && *seq >= cacheSeq_ && logFloor().value_or(0) <= cacheSeq_;
    if (!catchingUp)
        forgetCache();
    liveRows_.reset();
    bool read = false;
    std::optional<SqliteFailure> failure;
    if (catchingUp) {
        SqliteStatement query(db_, sql_.changedStored.constData());
        query.bindInt64(1, cacheSeq_);
        read = query.forEachRow([&](const SqliteStatement& found) {
            const QString id = found.text(0).value_or(QString());
            // The next publication compares these again, and needs no other row.
            touchedSinceGroups(id);
            if (found.int64(12) != 0) {
                order_ = {};
                cache_.erase(id);
                return;
            }
            StoredRow row;
            readStored(found, row);
            cache_.insert_or_assign(id, std::move(row));
        });
        failure = query.failure();
    } else {
        SqliteStatement query(db_, (sql_.selectStored + ";").constData());
        read = query.forEachRow([&](const SqliteStatement& found) {
            StoredRow row;
            readStored(found, row);
            cache_.insert_or_assign(found.text(0).value_or(QString()), std::move(row));
        });
        failure = query.failure();
    }
    if (!read) {
        forgetCache();
        failedRead(*failure);
        return failure;
    }
    readSucceeded();
    cacheValid_ = version.has_value() && seq.has_value();
    cacheVersion_ = version.value_or(0);
    cacheSeq_ = seq.value_or(0);
    return std::nullopt;
}

void FamilyStore::keepUpWithOwnWrites()
{
    // Our own commits leave data_version alone: while it has not moved since the cache
    // was read, every numbered write since is ours, and the cache holds it already.
    if (cacheIsCurrent()) {
        if (const auto seq = logSeq())
            cacheSeq_ = *seq;
    }
}

void FamilyStore::recache(const QString& id)
{
    if (!cacheValid_)
        return;
    liveRows_.reset();
    touchedSinceGroups(id);
    SqliteStatement query(db_, (sql_.selectStored + " WHERE id = ?;").constData());
    query.bindText(1, id);
    switch (query.step()) {
    case SqliteStatement::Step::Row: {
        StoredRow row;
        readStored(query, row);
        cache_.insert_or_assign(id, std::move(row));
        break;
    }
    case SqliteStatement::Step::Done:
        order_ = {};
        cache_.erase(id);
        break;
    case SqliteStatement::Step::Failed:
        forgetCache();
        break;
    }
}

FamilyStore::Answer FamilyStore::upsert(const SharedThing& given)
{
    QMutexLocker lock(&mutex_);
    if (!begin(busyTimeout_))
        return closedAnswer();
    SharedThing room;
    const SharedThing& thing = fit(given, room);
    const QString stepsJson = pemby::encodeSharedSteps(thing.steps);
    if (storedRowMatches(thing, stepsJson))
        return answer(false);
    SqliteStatement statement(db_, sql_.upsert.constData());
    bindRow(statement, thing, stepsJson, now());
    return write(statement, thing.id);
}

FamilyStore::Publication FamilyStore::publish(const QList<SharedThing>& rows, const QString& app,
                                              std::optional<std::chrono::milliseconds> wait, const Guard& guard)
{
    return publish(RowGroups{rows}, app, wait, guard);
}

FamilyStore::Publication FamilyStore::publish(const RowGroups& groups, const QString& app,
                                              std::optional<std::chrono::milliseconds> wait, const Guard& guard,
                                              Next next)
{
    QMutexLocker lock(&mutex_);
    if (!begin(wait.value_or(busyTimeout_)))
        return {closedAnswer()};

    const auto sameGroups = [&] {
        if (lastGroups_.size() != groups.size() || lastGroupsApp_ != app)
            return false;
        for (qsizetype i = 0; i < groups.size(); ++i) {
            if (!groups[i].isSharedWith(lastGroups_[i]) && !(groups[i].isEmpty() && lastGroups_[i].isEmpty()))
                return false;
        }
        return true;
    };
    if (sameGroups() && cacheIsCurrent() && touched_.isEmpty()) {
        if (next == Next::Changes)
            dropGroups();
        readSucceeded();
        return {answer(false), 0, now()};
    }
    std::vector<const SharedThing*> rows;
    qsizetype count = 0;
    for (const QList<SharedThing>& group : groups)
        count += group.size();
    rows.reserve(size_t(count));
    for (const QList<SharedThing>& group : groups) {
        for (const SharedThing& row : group)
            rows.push_back(&row);
    }
    // What the cache holds is what these groups published, but for the touched rows;
    // where each row stands is known, so the next publication need look only at the
    // groups that changed and the rows touched since.
    const auto remember = [&](bool incremental, const QList<qsizetype>& changedGroups, const QStringList& again) {
        if (!incremental) {
            // Made again when an increment first needs it.
            rowAt_.clear();
        } else {
            for (const qsizetype g : changedGroups) {
                for (qsizetype k = 0; k < lastGroups_[g].size(); ++k) {
                    const auto at = rowAt_.constFind(lastGroups_[g][k].id);
                    if (at != rowAt_.cend() && at->first == g)
                        rowAt_.erase(at);
                }
            }
            for (const qsizetype g : changedGroups) {
                for (qsizetype k = 0; k < groups[g].size(); ++k)
                    rowAt_.insert(groups[g][k].id, {g, k});
            }
        }
        lastGroups_ = groups;
        lastGroupsApp_ = app;
        touched_ = QSet<QString>(again.cbegin(), again.cend());
    };

    using Entry = std::pair<const QString, StoredRow>;
    struct Work {
        QList<const SharedThing*> upserts;
        QStringList vanished;
        QStringList refused;
        // The rows' entries in their order; none yet for a new row.
        std::vector<Entry*> order;
        // Every row was where the last publication had it.
        bool sameOrder = false;
        bool isEmpty() const { return upserts.isEmpty() && vanished.isEmpty(); }
    };
    // What the rows need of the file as the cache knows it. The last row of an id wins,
    // as its upsert would.
    // A row fitted to a table that lacks some of its columns.
    SharedThing room;
    const auto workFor = [&] {
        Work work;
        // The numbers start again after four billion publications: none is left from before.
        if (++publications_ == 0) {
            for (auto& [id, stored] : cache_)
                stored.seen = 0;
            publications_ = 1;
        }
        const quint32 publication = publications_;
        qsizetype seenLive = 0;
        // The rows name their app in a text of their own: once one is found equal to
        // `app`, the rest share it and are told by pointer. Held, so it stays that text.
        QString appText = app;
        const auto isApp = [&](const StoredRow& stored) {
            const QString& text = stored.sourceApp;
            if (stored.isNull(StoredRow::SourceApp) || text.size() != app.size())
                return false;
            if (text.constData() == appText.constData())
                return true;
            if (!sameCharacters(text, app))
                return false;
            appText = text;
            return true;
        };
        work.order.reserve(rows.size());
        size_t next = 0;
        // The stored rows are nodes spread over the heap, and waiting for each one's
        // memory is most of a pass: the rows a few places ahead in the last order are
        // asked for while this one is compared.
        constexpr size_t ahead = 8;
        for (const SharedThing* row : rows) {
            Entry* entry = nullptr;
            if (next + ahead < order_.size())
                prefetch(order_[next + ahead].entry);
            if (next < order_.size() && same(order_[next].id, row->id)) {
                entry = order_[next++].entry;
            } else if (const auto found = cache_.find(row->id); found != cache_.end()) {
                entry = &*found;
            }
            work.order.push_back(entry);
            if (!entry) {
                work.upserts.append(row);
                continue;
            }
            StoredRow& stored = entry->second;
            if (stored.seen != publication && !stored.deleted && isApp(stored))
                ++seenLive;
            stored.seen = publication;
            // Deleted by another app and not acknowledged: no upsert may revive it.
            if (stored.deleted && stored.deletedByOther)
                work.refused.append(row->id);
            else if (!stored.matches(fit(*row, room)))
                work.upserts.append(row);
        }
        work.sameOrder = next == rows.size() && next == order_.size();
        // Every live row of the app was named: none vanished, and the cache need not be
        // walked again.
        if (!liveRows_ || liveRows_->first != app) {
            qsizetype live = 0;
            for (const auto& [id, stored] : cache_)
                live += stored.isLiveOf(app);
            liveRows_ = std::pair(app, live);
        }
        if (seenLive == liveRows_->second)
            return work;
        for (const auto& [id, stored] : cache_) {
            if (stored.seen != publication && stored.isLiveOf(app))
                work.vanished.append(id);
        }
        return work;
    };

    // Only the groups that changed and the rows touched since: every other row is as
    // the last publication left it, in the plan and in the file.
    // Worth it only while few rows changed: otherwise the pass over every row in order
    // costs less than looking each one up. Decided once the cache is current.
    bool incremental = false;
    QList<qsizetype> changedGroups;
    const auto decide = [&] {
        changedGroups.clear();
        incremental = cacheValid_ && lastGroups_.size() == groups.size() && lastGroupsApp_ == app;
        if (!incremental)
            return;
        qsizetype changedRows = touched_.size();
        for (qsizetype i = 0; i < groups.size(); ++i) {
            if (!groups[i].isSharedWith(lastGroups_[i]) && !(groups[i].isEmpty() && lastGroups_[i].isEmpty())) {
                changedGroups.append(i);
                changedRows += groups[i].size() + lastGroups_[i].size();
            }
        }
        incremental = changedRows <= std::max<qsizetype>(64, qsizetype(rows.size()) / 16);
        if (incremental && rowAt_.isEmpty()) {
            for (qsizetype g = 0; g < lastGroups_.size(); ++g) {
                for (qsizetype k = 0; k < lastGroups_[g].size(); ++k)
                    rowAt_.insert(lastGroups_[g][k].id, {g, k});
            }
        }
    };
    const auto incrementalWork = [&] {
        Work work;
        QSet<QString> named;
        QSet<qsizetype> changed(changedGroups.cbegin(), changedGroups.cend());
        const auto compare = [&](const SharedThing& row) {
            const auto found = cache_.find(row.id);
            if (found == cache_.end())
                work.upserts.append(&row);
            else if (found->second.deleted && found->second.deletedByOther)
                work.refused.append(row.id);
            else if (!found->second.matches(fit(row, room)))
                work.upserts.append(&row);
        };
        for (const qsizetype g : changedGroups) {
            for (const SharedThing& row : groups[g]) {
                named.insert(row.id);
                compare(row);
            }
        }
        // Named by an unchanged group: still published there.
        const auto inUnchanged = [&](const QString& id) -> const SharedThing* {
            const auto at = rowAt_.constFind(id);
            if (at == rowAt_.cend() || changed.contains(at->first))
                return nullptr;
            return &groups[at->first][at->second];
        };
        QSet<QString> gone;
        for (const qsizetype g : changedGroups) {
            for (const SharedThing& row : lastGroups_[g]) {
                if (!named.contains(row.id) && !inUnchanged(row.id))
                    gone.insert(row.id);
            }
        }
        for (const QString& id : std::as_const(touched_)) {
            if (named.contains(id))
                continue;
            if (const SharedThing* row = inUnchanged(id))
                compare(*row);
            else
                gone.insert(id);
        }
        for (const QString& id : std::as_const(gone)) {
            const auto found = cache_.find(id);
            if (found != cache_.end() && found->second.isLiveOf(app))
                work.vanished.append(id);
        }
        return work;
    };
    const auto computeWork = [&] {
        decide();
        return incremental ? incrementalWork() : workFor();
    };

    if (!cacheIsCurrent()) {
        if (const auto failure = loadCache())
            return {failedAnswer(failure->message, failure->isBusy())};
    }
    const auto keepOrder = [&](const Work& work) {
        if (incremental)
            return;
        if (work.sameOrder)
            return;
        order_.clear();
        order_.reserve(work.order.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            Entry* entry = work.order[i];
            // Rows stored now for the first time join the order.
            if (!entry) {
                const auto found = cache_.find(rows[i]->id);
                entry = found != cache_.end() ? &*found : nullptr;
            }
            if (entry)
                order_.push_back({rows[i]->id, entry});
        }
    };
    // After a pass over every row, the groups held still say what the store holds but for
    // the rows touched since and those this publication touches. Keeping them spares
    // dropping their rows here, which costs more than the pass when no one else holds
    // them: the caller's rows are then the caller's to drop. Groups held elsewhere too
    // cost nothing to drop, and the new ones are known at once when they come again.
    const auto keepsHeld = [&] {
        return !incremental && lastGroupsApp_ == app && lastGroups_.isDetached()
            && std::any_of(lastGroups_.cbegin(), lastGroups_.cend(),
                           [](const QList<SharedThing>& group) { return !group.isEmpty() && group.isDetached(); });
    };
    // What is kept for the next publication. A held-back or refused row must be looked at
    // again next time, not taken as published.
    const auto keepForNext = [&](const Work& work, const QStringList& notPublished) {
        if (next == Next::Changes) {
            dropGroups();
            return;
        }
        keepOrder(work);
        if (keepsHeld()) {
            for (const QString& id : notPublished + work.vanished)
                touched_.insert(id);
            for (const SharedThing* row : std::as_const(work.upserts))
                touched_.insert(row->id);
        } else {
            remember(incremental, changedGroups, notPublished);
        }
    };
    Work work = computeWork();
    if (work.isEmpty()) {
        keepForNext(work, work.refused);
        readSucceeded();
        Publication publication{answer(false), 0, now()};
        publication.refused = work.refused;
        return publication;
    }

    if (!db_.exec("BEGIN IMMEDIATE;", SqliteConnection::OnError::Quiet))
        return {failedWrite(db_.lastFailure())};
    const auto rollBack = [&](const SqliteFailure& failure) {
        db_.exec("ROLLBACK;", SqliteConnection::OnError::Quiet);
        // What the cache learnt of the writes just undone is wrong now.
        forgetCache();
        return Publication{failedWrite(failure)};
    };
    // A sibling may have committed between the look above and the lock.
    if (!cacheIsCurrent()) {
        if (const auto failure = loadCache()) {
            db_.exec("ROLLBACK;", SqliteConnection::OnError::Quiet);
            return {failedAnswer(failure->message, failure->isBusy())};
        }
        work = computeWork();
    }

    const double stamp = now();
    const std::optional<qint64> seqBefore = logSeq();
    RowsWritten out{0, {}, work.refused};
    if (const auto failure = writeRows(work.upserts, work.vanished, app, stamp, guard, out))
        return rollBack(*failure);
    const int written = out.written;
    const QStringList& heldBack = out.heldBack;
    const QStringList& refused = out.refused;
    // Every row numbered since the lock was taken was written by this publication: the
    // change log then says the store holds what the app published.
    if (seqBefore && written > 0) {
        SqliteStatement mine(db_, "UPDATE planner_changes SET mine = 1 WHERE seq > ?;");
        mine.bindInt64(1, *seqBefore);
        if (!mine.run())
            return rollBack(*mine.failure());
        if (const auto failure = keepPublished(*seqBefore))
            return rollBack(*failure);
    }
    if (written > 0) {
        if (const auto failure = tidyLog())
            return rollBack(*failure);
    }
    if (!db_.exec("COMMIT;", SqliteConnection::OnError::Quiet))
        return rollBack(db_.lastFailure());
    keepForNext(work, heldBack + refused);
    keepUpWithOwnWrites();
    return committed(std::move(out));
}

std::optional<SqliteFailure> FamilyStore::keepPublished(qint64 seqBefore)
{
    SqliteStatement snapshot(db_, sql_.snapshot.constData());
    snapshot.bindInt64(1, seqBefore);
    if (!snapshot.run())
        return snapshot.failure();
    return std::nullopt;
}

std::optional<qint64> FamilyStore::logFloor()
{
    SqliteStatement query(db_, "SELECT seq FROM planner_readers WHERE reader = '';");
    if (query.step() != SqliteStatement::Step::Row)
        return std::nullopt;
    return query.int64(0);
}

bool FamilyStore::housekeep()
{
    // Never waits, neither for a read of the whole store on another thread nor for a
    // sibling's lock: what is left is done at the next call.
    std::unique_lock<QMutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock())
        return true;
    // A file that is set up anew (its schema waits for a lock, it was replaced) begins
    // its housekeeping again then.
    if (!housekeepingLeft_ || schemaPending_ || !db_.isOpen() || db_.hasMoved() || db_.isReadOnly() || unusable_)
        return false;
    db_.waitFor(0ms);
    if (!db_.exec("BEGIN IMMEDIATE;", SqliteConnection::OnError::Quiet)) {
        db_.waitFor(wait_);
        return true;
    }
    const std::optional<SqliteFailure> failure = housekeepStep();
    if (failure || !db_.exec("COMMIT;", SqliteConnection::OnError::Quiet)) {
        db_.exec("ROLLBACK;", SqliteConnection::OnError::Quiet);
        // A lock is waited out; a file that refuses the writes is said by the next
        // operation, and the housekeeping waits for the next open.
        if (!failure || !failure->isBusy())
            housekeepingLeft_ = false;
    } else {
        keepUpWithOwnWrites();
    }
    db_.waitFor(wait_);
    return housekeepingLeft_;
}

bool FamilyStore::housekeepingLeft() const
{
    QMutexLocker lock(&mutex_);
    return housekeepingLeft_;
}

std::optional<SqliteFailure> FamilyStore::housekeepStep()
{
    bool more = false;
    // A purged row goes from what publishing compares against as well.
    const auto purged = [&](const SqliteStatement& row) {
        if (!cacheValid_)
            return;
        const QString id = row.text(0).value_or(QString());
        liveRows_.reset();
        touchedSinceGroups(id);
        order_ = {};
        cache_.erase(id);
    };
    if (purgedTo_) {
        // Tombstones older than a week have served their purpose. The table is walked
        // in order of its rows, a step looking at a bounded number of them, so a store
        // of any size costs each step the same.
        if (rowNumbers_) {
            SqliteStatement window(db_, "SELECT max(rowid), count(*) FROM (SELECT rowid FROM things "
                                        "WHERE rowid > ? ORDER BY rowid LIMIT ?);");
            window.bindInt64(1, *purgedTo_);
            window.bindInt64(2, housekeepingStep);
            if (window.step() != SqliteStatement::Step::Row)
                return window.failure();
            if (!window.isNull(0)) {
                const qint64 upTo = window.int64(0);
                SqliteStatement purge(db_, "DELETE FROM things WHERE rowid > ? AND rowid <= ? AND deleted = 1 "
                                           "AND updated_at < ? RETURNING id;");
                purge.bindInt64(1, *purgedTo_);
                purge.bindInt64(2, upTo);
                purge.bindDouble(3, now() - tombstoneAge);
                if (!purge.forEachRow(purged))
                    return purge.failure();
                purgedTo_ = upTo;
                more = window.int64(1) >= housekeepingStep;
            }
        } else {
            // A table without row numbers (WITHOUT ROWID) is purged a bounded number of
            // rows at a time, looking for them from its start each step.
            SqliteStatement purge(db_, "DELETE FROM things WHERE id IN (SELECT id FROM things WHERE deleted = 1 "
                                       "AND updated_at < ? LIMIT ?) RETURNING id;");
            purge.bindDouble(1, now() - tombstoneAge);
            purge.bindInt64(2, housekeepingStep);
            int count = 0;
            if (!purge.forEachRow([&](const SqliteStatement& row) {
                    purged(row);
                    ++count;
                }))
                return purge.failure();
            more = count >= housekeepingStep;
        }
        if (!more)
            purgedTo_.reset();
    }
    if (const auto failure = tidyLog())
        return failure;
    housekeepingLeft_ = more || logLeft_;
    return std::nullopt;
}

std::optional<SqliteFailure> FamilyStore::tidyLog()
{
    logLeft_ = false;
    const std::optional<qint64> top = logSeq();
    if (!top)
        return std::nullopt;  // no log: nothing to tidy
    // How far this store has read: the rows it handed out, and what its cache caught up
    // with. Before its first read it reads every row anyway.
    qint64 mark = handedOut_.value_or(*top);
    if (cacheValid_)
        mark = std::min(mark, cacheSeq_);
    const double at = now();
    SqliteStatement keep(db_, "INSERT INTO planner_readers (reader, seq, at) VALUES (?, ?, ?) "
                              "ON CONFLICT(reader) DO UPDATE SET seq = excluded.seq, at = excluded.at;");
    keep.bindText(1, reader_);
    keep.bindInt64(2, mark);
    keep.bindDouble(3, at);
    if (!keep.run())
        return keep.failure();
    // A planner that stopped saying how far it read (it quit without a word, or sleeps)
    // holds nothing back; should it read again, it reads every row.
    SqliteStatement expire(db_, "DELETE FROM planner_readers WHERE reader != '' AND at < ?;");
    expire.bindDouble(1, at - readerTimeout);
    if (!expire.run())
        return expire.failure();
    SqliteStatement bounds(db_, "SELECT (SELECT min(seq) FROM planner_readers WHERE reader != ''), "
                                "coalesce((SELECT seq FROM planner_readers WHERE reader = ''), 0);");
    if (bounds.step() != SqliteStatement::Step::Row)
        return bounds.failure();
    const qint64 seen = bounds.int64(0);
    const qint64 floor = bounds.int64(1);
    if (seen <= floor)
        return std::nullopt;
    // A bounded number of the log's rows at a time, in their order: a prune never holds
    // a sibling's lock for long, however much was written meanwhile. The rest is left to
    // the next tidy.
    qint64 upTo = seen;
    SqliteStatement step(db_, "SELECT seq FROM planner_changes WHERE seq > ? AND seq <= ? ORDER BY seq "
                              "LIMIT 1 OFFSET ?;");
    step.bindInt64(1, floor);
    step.bindInt64(2, seen);
    step.bindInt64(3, housekeepingStep - 1);
    switch (step.step()) {
    case SqliteStatement::Step::Row:
        upTo = step.int64(0);
        logLeft_ = upTo < seen;
        housekeepingLeft_ = housekeepingLeft_ || logLeft_;
        break;
    case SqliteStatement::Step::Done:
        break;
    case SqliteStatement::Step::Failed:
        return step.failure();
    }
    // Only what was numbered since the last prune: a row that went since was numbered
    // when it went. Rows that are there keep their number and what was published. The
    // newest number stays whatever its row, as the next is counted on from it: were it
    // pruned, numbers would be given again, below where readers stand, and they would
    // read every row at each read until the numbers caught up.
    SqliteStatement prune(db_, "DELETE FROM planner_changes WHERE seq > ? AND seq <= ? "
                               "AND seq < (SELECT max(seq) FROM planner_changes) "
                               "AND NOT EXISTS (SELECT 1 FROM things t WHERE t.id = planner_changes.id);");
    prune.bindInt64(1, floor);
    prune.bindInt64(2, upTo);
    if (!prune.run())
        return prune.failure();
    SqliteStatement pruned(db_, "INSERT INTO planner_readers (reader, seq, at) VALUES ('', ?, ?) "
                                "ON CONFLICT(reader) DO UPDATE SET seq = excluded.seq, at = excluded.at;");
    pruned.bindInt64(1, upTo);
    pruned.bindDouble(2, at);
    if (!pruned.run())
        return pruned.failure();
    return std::nullopt;
}

void FamilyStore::tidyLogNow()
{
    // Housekeeping: it never waits for a sibling's lock, and one that fails is tried
    // again at the next read.
    db_.waitFor(0ms);
    if (!db_.exec("BEGIN IMMEDIATE;", SqliteConnection::OnError::Quiet)) {
        db_.waitFor(wait_);
        return;
    }
    // The cache need not hold back what it can catch up with now.
    bool done = !(cacheValid_ && !cacheIsCurrent() && loadCache());
    done = done && !tidyLog();
    if (!done || !db_.exec("COMMIT;", SqliteConnection::OnError::Quiet))
        db_.exec("ROLLBACK;", SqliteConnection::OnError::Quiet);
    db_.waitFor(wait_);
}

FamilyStore::Publication FamilyStore::committed(RowsWritten out)
{
    writeSucceeded();
    readSucceeded();
    countWrites(out.written);
    Publication publication{answer(out.written > 0), out.written, now()};
    publication.heldBack = std::move(out.heldBack);
    publication.refused = std::move(out.refused);
    return publication;
}

std::optional<SqliteFailure> FamilyStore::writeRows(const QList<const SharedThing*>& upserts,
                                                    const QStringList& vanished, const QString& app, double stamp,
                                                    const Guard& guard, RowsWritten& out)
{
    // The count of the app's live rows follows every row written, where it is kept.
    SqliteStatement upsert(db_, sql_.upsert.constData());
    SharedThing room;
    for (const SharedThing* given : upserts) {
        const SharedThing* row = &fit(*given, room);
        // A row another app changed in a way the plan has not taken in yet is not
        // written over: the caller takes the change in first.
        if (guard) {
            const auto stored = cache_.find(row->id);
            if (stored != cache_.end() && stored->second.isLiveOf(app)
                && !guard(row, stored->second.toShared(row->id))) {
                out.heldBack.append(row->id);
                continue;
            }
        }
        upsert.reset();
        const QString stepsJson = pemby::encodeSharedSteps(row->steps);
        bindRow(upsert, *row, stepsJson, stamp);
        if (!upsert.run())
            return upsert.failure();
        if (const auto before = cache_.find(row->id); before != cache_.end() && before->second.isLiveOf(app) && liveRows_)
            --liveRows_->second;
        if (db_.changes() <= 0) {
            // Only a row another app deleted, and its owner has not taken that over,
            // refuses an upsert: the cache learns it, so it is not tried again.
            StoredRow& stored = cache_[row->id];
            stored.deleted = true;
            stored.deletedByOther = true;
            out.refused.append(row->id);
            continue;
        }
        ++out.written;
        if (same(row->sourceApp, app) && liveRows_)
            ++liveRows_->second;
        cache_.insert_or_assign(row->id, StoredRow::written(*row));
    }
    SqliteStatement mark(db_, sql_.markDeleted.constData());
    for (const QString& id : vanished) {
        if (guard) {
            const auto stored = cache_.find(id);
            if (stored != cache_.end() && !guard(nullptr, stored->second.toShared(id))) {
                out.heldBack.append(id);
                continue;
            }
        }
        mark.reset();
        mark.bindNull(1);
        mark.bindDouble(2, stamp);
        mark.bindText(3, id);
        if (!mark.run())
            return mark.failure();
        StoredRow& stored = cache_[id];
        if (liveRows_)
            --liveRows_->second;
        stored.deleted = true;
        // Not live in the file either (a sibling removed it): nothing was written.
        if (db_.changes() <= 0)
            continue;
        ++out.written;
        stored.deletedByOther = false;
    }
    return std::nullopt;
}

FamilyStore::Publication FamilyStore::publishChanged(const QList<SharedThing>& rows, const QStringList& gone,
                                                     const QString& app, std::optional<std::chrono::milliseconds> wait,
                                                     const Guard& guard)
{
    QMutexLocker lock(&mutex_);
    // Nothing of the plan changed: nothing to look at.
    if (rows.isEmpty() && gone.isEmpty() && db_.isOpen() && !fileFailure_ && !unusable_)
        return {answer(false), 0, now()};
    if (!begin(wait.value_or(busyTimeout_)))
        return {closedAnswer()};
    // The whole publication's bookkeeping of groups and order does not hold for a part:
    // a later whole one compares every row again.
    dropGroups();
    liveRows_.reset();

    QList<const SharedThing*> upserts;
    QStringList vanished;
    QStringList refused;
    // What the rows need of the file as the cache knows it. The last row of an id wins,
    // as its upsert would.
    SharedThing room;
    const auto computeWork = [&] {
        upserts.clear();
        vanished.clear();
        refused.clear();
        QSet<QString> named;
        for (const SharedThing& row : rows) {
            named.insert(row.id);
            const auto found = cache_.find(row.id);
            if (found == cache_.end())
                upserts.append(&row);
            else if (found->second.deleted && found->second.deletedByOther)
                refused.append(row.id);
            else if (!found->second.matches(fit(row, room)))
                upserts.append(&row);
        }
        for (const QString& id : gone) {
            if (named.contains(id))
                continue;
            const auto found = cache_.find(id);
            if (found != cache_.end() && found->second.isLiveOf(app))
                vanished.append(id);
        }
    };
    // Something of the plan changed: there is likely something to write, so the lock is
    // taken first and the rows compared with what the store holds under it.
    const auto rollBack = [&](const SqliteFailure& failure) {
        db_.exec("ROLLBACK;", SqliteConnection::OnError::Quiet);
        forgetCache();
        return Publication{failedWrite(failure)};
    };
    // Under the lock, in one look: whether anyone wrote since the cache was read, where
    // the change log stands, and whether the schema changed (a sibling's table took
    // other columns, or ours went, which is made again first).
    std::optional<qint64> version;
    std::optional<qint64> seqBefore;
    for (int look = 0;; ++look) {
        if (!db_.exec("BEGIN IMMEDIATE;", SqliteConnection::OnError::Quiet))
            return {failedWrite(db_.lastFailure())};
        SqliteStatement state(db_, "SELECT (SELECT data_version FROM pragma_data_version), "
                                   "(SELECT coalesce(max(seq), 0) FROM planner_changes), "
                                   "(SELECT schema_version FROM pragma_schema_version);");
        const bool read = state.step() == SqliteStatement::Step::Row;
        if (read) {
            version = state.int64(0);
            seqBefore = state.int64(1);
            if (state.int64(2) == schemaVersion_ && !schemaPending_)
                break;
        }
        db_.exec("ROLLBACK;", SqliteConnection::OnError::Quiet);
        if (look > 0) {
            // Another app kept the lock the schema needs: tried again shortly.
            if (!read)
                return {failedAnswer(state.failure()->message, state.failure()->isBusy())};
            return {failedAnswer(QStringLiteral("the change log could not be made"), true)};
        }
        lookAtSchema();
        if (schemaPending_ && !unusable_)
            setUpSchema();
        if (unusable_)
            return {failedAnswer(*unusable_)};
    }
    if (!cacheValid_ || version != cacheVersion_) {
        if (const auto failure = loadCache(version, seqBefore)) {
            db_.exec("ROLLBACK;", SqliteConnection::OnError::Quiet);
            return {failedAnswer(failure->message, failure->isBusy())};
        }
    }
    computeWork();
    if (upserts.isEmpty() && vanished.isEmpty()) {
        db_.exec("COMMIT;", SqliteConnection::OnError::Quiet);
        readSucceeded();
        Publication publication{answer(false), 0, now()};
        publication.refused = refused;
        return publication;
    }
    const double stamp = now();
    RowsWritten out{0, {}, refused};
    if (const auto failure = writeRows(upserts, vanished, app, stamp, guard, out))
        return rollBack(*failure);
    const int written = out.written;
    // Every row numbered since the lock was taken was written here; the newest number
    // is where the cache, which holds those rows already, stands afterwards.
    std::optional<qint64> seqAfter;
    if (seqBefore && written > 0) {
        SqliteStatement mine(db_, "UPDATE planner_changes SET mine = 1 WHERE seq > ? RETURNING seq;");
        mine.bindInt64(1, *seqBefore);
        qint64 last = *seqBefore;
        if (!mine.forEachRow([&](const SqliteStatement& numbered) { last = std::max(last, numbered.int64(0)); }))
            return rollBack(*mine.failure());
        seqAfter = last;
        if (const auto failure = keepPublished(*seqBefore))
            return rollBack(*failure);
    }
    if (written > 0) {
        if (const auto failure = tidyLog())
            return rollBack(*failure);
    }
    if (!db_.exec("COMMIT;", SqliteConnection::OnError::Quiet))
        return rollBack(db_.lastFailure());
    // Our own commit leaves data_version alone, so the cache stays current.
    if (seqAfter && cacheValid_)
        cacheSeq_ = *seqAfter;
    return committed(std::move(out));
}

Result<FamilyStore::Changes> FamilyStore::changesSince(qint64 since)
{
    QMutexLocker lock(&mutex_);
    if (!begin(busyTimeout_))
        return Error{closedReason()};
    const QByteArray& columns = sql_.changeColumns;
    Changes changes;
    const auto readChange = [&](const SqliteStatement& row) {
        Change change;
        change.row.id = row.text(0).value_or(row.text(20).value_or(QString()));
        // No one's row: none can be written to or named by a slot.
        if (change.row.id.size() > pemby::maxRowName)
            return;
        change.gone = row.isNull(0);
        change.live = !change.gone && row.int64(11) == 0;
        change.row.title = row.text(1).value_or(QString());
        change.row.done = row.int64(2) != 0;
        change.row.day = row.text(3);
        change.row.zs = row.int64(4);
        const bool stepsCut = readSteps(row, 5, change.row.steps);
        change.row.note = row.text(6).value_or(QString());
        change.row.noteID = row.text(7);
        change.row.link = row.text(8);
        change.row.sourceApp = row.text(9).value_or(QString());
        change.row.updatedAt = row.real(10);
        pemby::boundRow(change.row, stepsCut);
        change.publisherWroteLast = row.int64(12) != 0;
        if (!change.publisherWroteLast && row.int64(13) != 0) {
            change.before = Agreed{row.text(14).value_or(QString()), row.int64(15) != 0, row.text(16),
                                   pemby::decodeSharedSteps(row.text(17).value_or(emptySteps)),
                                   row.text(18).value_or(QString()), row.text(19)};
        }
        changes.rows.append(std::move(change));
    };
    // After a number the log gave: one statement, kept prepared, reads where the log
    // stands now and the rows numbered since, which is all a refresh after a sibling's
    // change needs.
    if (since > 0) {
        std::optional<qint64> top;
        std::optional<qint64> floor;
        bool read = false;
        bool valid = false;
        std::optional<SqliteFailure> failure;
        // A kept statement that fails for another reason than a lock (the log went, the
        // schema changed under it) is prepared anew once: that says what the file is now.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const bool kept = changesRead_ != nullptr;
            if (!kept) {
                changesRead_ = std::make_unique<SqliteStatement>(
                    db_, (columns + ", m.top, m.floor FROM (SELECT coalesce(max(seq), 0) AS top, "
                                    "(SELECT seq FROM planner_readers WHERE reader = '') AS floor "
                                    "FROM planner_changes) m "
                                    "LEFT JOIN planner_changes c ON c.seq > ? "
                                    "LEFT JOIN things t ON t.id = c.id;")
                             .constData());
            }
            SqliteStatement& query = *changesRead_;
            changes.rows.clear();
            top.reset();
            floor.reset();
            query.bindInt64(1, since);
            read = query.isValid() && query.forEachRow([&](const SqliteStatement& row) {
                top = row.int64(21);
                floor = row.int64(22);
                if (!row.isNull(20))
                    readChange(row);
            });
            valid = query.isValid();
            failure = query.failure();
            if (read) {
                query.reset();
                break;
            }
            changesRead_.reset();
            if (!kept || (failure && failure->isBusy()))
                break;
        }
        if (!read && valid)
            return failedRead(*failure);
        // A number beyond the log's belongs to another file, and one below where it was
        // pruned missed what went: everything is new then.
        if (read && top && *top >= since && floor.value_or(0) <= since) {
            changes.seq = *top;
            readSucceeded();
            handedOut(changes.seq, floor.value_or(0));
            return changes;
        }
        changes.rows.clear();
    }
    // A file we may not write (read-only, or holding a trigger we did not make) may lack
    // our change log: then every read reads it all.
    std::optional<qint64> seq = logSeq();
    const bool logged = seq.has_value();
    if (!logged)
        seq = 0;
    changes.whole = true;
    changes.seq = *seq;
    const char* const from = !logged ? "FROM things t LEFT JOIN (SELECT NULL AS id, 0 AS mine, 0 AS before_known, "
                                       "NULL AS before_title, NULL AS before_done, NULL AS before_day, "
                                       "NULL AS before_steps, NULL AS before_note, NULL AS before_note_id) c "
                                       "ON c.id = t.id;"
                                     : "FROM things t LEFT JOIN planner_changes c ON c.id = t.id;";
    SqliteStatement query(db_, (columns + from).constData());
    if (!query.forEachRow(readChange))
        return failedRead(*query.failure());
    readSucceeded();
    if (logged)
        handedOut(changes.seq, logFloor().value_or(0));
    return changes;
}

void FamilyStore::handedOut(qint64 seq, qint64 floor)
{
    handedOut_ = seq;
    // The log is tidied once in a while, not at every read: a sibling's writes number
    // rows one after another, so the numbers say how much there may be to prune.
    if (seq - floor >= tidyEvery)
        tidyLogNow();
}

void FamilyStore::readAhead()
{
    QMutexLocker lock(&mutex_);
    if (!begin(busyTimeout_) || cacheIsCurrent())
        return;
    (void)loadCache();
}

Result<QList<SharedThing>> FamilyStore::allThings()
{
    return readThings(nullptr);
}

Result<QList<SharedThing>> FamilyStore::things(const QStringList& ids)
{
    return readThings(&ids);
}

Result<QList<SharedThing>> FamilyStore::readThings(const QStringList* ids)
{
    QMutexLocker lock(&mutex_);
    if (!begin(busyTimeout_))
        return Error{closedReason()};
    QList<SharedThing> things;
    SqliteStatement query(db_, (sql_.selectLive + (ids ? " AND id = ?;" : ";")).constData());
    const auto each = [&](const SqliteStatement& row) {
        SharedThing thing;
        thing.id = row.text(0).value_or(QString());
        if (thing.id.size() > pemby::maxRowName)
            return;
        thing.title = row.text(1).value_or(QString());
        thing.done = row.int64(2) != 0;
        thing.day = row.text(3);
        thing.zs = row.int64(4);
        const bool stepsCut = readSteps(row, 5, thing.steps);
        thing.note = row.text(6).value_or(QString());
        thing.noteID = row.text(7);
        thing.link = row.text(8);
        thing.sourceApp = row.text(9).value_or(QString());
        thing.updatedAt = row.real(10);
        pemby::boundRow(thing, stepsCut);
        things.append(std::move(thing));
    };
    bool read = true;
    if (!ids) {
        read = query.forEachRow(each);
    } else {
        for (const QString& id : *ids) {
            query.reset();
            query.bindText(1, id);
            if (!(read = query.forEachRow(each)))
                break;
        }
    }
    if (!read)
        return failedRead(*query.failure());
    readSucceeded();
    return things;
}

FamilyStore::Answer FamilyStore::markDeleted(const QString& id, const std::optional<QString>& by)
{
    QMutexLocker lock(&mutex_);
    if (!begin(busyTimeout_))
        return closedAnswer();
    SqliteStatement statement(db_, sql_.markDeleted.constData());
    statement.bindOptionalText(1, by);
    statement.bindDouble(2, now());
    statement.bindText(3, id);
    return write(statement, id);
}

Result<QStringList> FamilyStore::deletedByOthers(const QString& app)
{
    QMutexLocker lock(&mutex_);
    if (!begin(busyTimeout_))
        return Error{closedReason()};
    QStringList ids;
    // A table without the column keeps no deleting app: nothing to take over.
    if (!layout_.deletedBy)
        return ids;
    SqliteStatement query(db_, "SELECT id FROM things WHERE source_app = ? AND deleted = 1 "
                               "AND deleted_by IS NOT NULL AND deleted_by != ?;");
    query.bindText(1, app);
    query.bindText(2, app);
    const bool read = query.forEachRow([&](const SqliteStatement& row) {
        if (auto id = row.text(0))
            ids.append(*id);
    });
    if (!read)
        return failedRead(*query.failure());
    readSucceeded();
    return ids;
}

FamilyStore::Answer FamilyStore::acknowledgeDelete(const QString& id)
{
    QMutexLocker lock(&mutex_);
    if (!begin(busyTimeout_))
        return closedAnswer();
    if (!layout_.deletedBy)
        return answer(false);
    SqliteStatement statement(db_, "UPDATE things SET deleted_by = NULL WHERE id = ? AND deleted = 1 "
                                   "AND deleted_by IS NOT NULL;");
    statement.bindText(1, id);
    return write(statement, id);
}

FamilyStore::Answer FamilyStore::setDone(const QString& id, bool done, Wait wait)
{
    QMutexLocker lock(&mutex_);
    if (!begin(wait.value_or(busyTimeout_)))
        return closedAnswer();
    // No deleted condition: a tick still lands on a row that is marked deleted.
    SqliteStatement statement(db_, "UPDATE things SET done = ?, updated_at = ? WHERE id = ? AND done != ?;");
    statement.bindInt64(1, done ? 1 : 0);
    statement.bindDouble(2, now());
    statement.bindText(3, id);
    statement.bindInt64(4, done ? 1 : 0);
    return write(statement, id);
}

FamilyStore::Answer FamilyStore::setNote(const QString& id, const std::optional<QString>& noteID, const QString& note)
{
    QMutexLocker lock(&mutex_);
    if (!begin(busyTimeout_))
        return closedAnswer();
    // A table that keeps no note at all: nothing to write.
    if (sql_.setNote.isEmpty())
        return answer(false);
    SqliteStatement statement(db_, sql_.setNote.constData());
    statement.bindOptionalText(1, noteID);
    statement.bindText(2, note);
    statement.bindDouble(3, now());
    statement.bindText(4, id);
    statement.bindOptionalText(5, noteID);
    statement.bindText(6, note);
    return write(statement, id);
}

FamilyStore::Answer FamilyStore::setTitle(const QString& id, const QString& title, Wait wait)
{
    QMutexLocker lock(&mutex_);
    if (!begin(wait.value_or(busyTimeout_)))
        return closedAnswer();
    SqliteStatement statement(db_, "UPDATE things SET title = ?, updated_at = ? WHERE id = ? AND title != ? "
                                   "AND deleted = 0;");
    statement.bindText(1, title);
    statement.bindDouble(2, now());
    statement.bindText(3, id);
    statement.bindText(4, title);
    return write(statement, id);
}

FamilyStore::Answer FamilyStore::setSteps(const QString& id, const QList<SharedStep>& steps)
{
    const QString json = pemby::encodeSharedSteps(steps);
    QMutexLocker lock(&mutex_);
    if (!begin(busyTimeout_))
        return closedAnswer();
    if (!layout_.steps)
        return answer(false);
    SqliteStatement statement(db_, "UPDATE things SET steps_json = ?, updated_at = ? WHERE id = ? "
                                   "AND steps_json != ? AND deleted = 0;");
    statement.bindText(1, json);
    statement.bindDouble(2, now());
    statement.bindText(3, id);
    statement.bindText(4, json);
    return write(statement, id);
}

FamilyStore::Answer FamilyStore::setDay(const QString& id, const std::optional<QString>& day)
{
    QMutexLocker lock(&mutex_);
    if (!begin(busyTimeout_))
        return closedAnswer();
    if (!layout_.dueDay)
        return answer(false);
    SqliteStatement statement(db_, "UPDATE things SET due_day = ?, updated_at = ? WHERE id = ? "
                                   "AND due_day IS NOT ? AND deleted = 0;");
    statement.bindOptionalText(1, day);
    statement.bindDouble(2, now());
    statement.bindText(3, id);
    statement.bindOptionalText(4, day);
    return write(statement, id);
}
