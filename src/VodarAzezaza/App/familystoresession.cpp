#include "familystoresession.h"

#include "calendar.h"
#include "logcategories.h"
#include "textutil.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QVarLengthArray>

#include <algorithm>
#include <array>

using namespace std::chrono_literals;

namespace {

// The bases a file holds, each as read; `each` gets them one by one.
bool eachBaseIn(const SqliteConnection& file, const std::function<void(QString, FamilyStore::Agreed)>& each)
{
    SqliteStatement query(file, "SELECT id, title, done, day, steps_json, note, note_id FROM base;");
    return query.forEachRow([&](const SqliteStatement& row) {
        each(row.text(0).value_or(QString()),
             FamilyStore::Agreed{row.text(1).value_or(QString()), row.int64(2) != 0, row.text(3),
                                 pemby::decodeSharedSteps(row.text(4).value_or(QStringLiteral("[]"))),
                                 row.text(5).value_or(QString()), row.text(6)});
    });
}

} // namespace

FamilyStoreSession::FamilyStoreSession(FamilyStore& store, QString app, const QString& basePath, bool readBase)
    : store_(store)
    , app_(std::move(app))
{
    openBase(basePath, readBase);
    retry_.setSingleShot(true);
    retry_.setInterval(othersRetryInterval);
    QObject::connect(&retry_, &QTimer::timeout, &retry_, [this] { retryOthers(); });
}

void FamilyStoreSession::openBase(const QString& path, bool readDigests)
{
    if (!path.isEmpty()) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        auto opened = SqliteConnection::open(path);
        if (opened.connection.isOpen()) {
            file_ = std::move(opened.connection);
            if (!setUpBase())
                file_.close();
        }
        if (!file_.isOpen())
            qCWarning(lcSync) << "the sync's base did not open; it is kept in memory:" << opened.error.value_or(path);
    }
    if (!file_.isOpen()) {
        file_ = SqliteConnection::open(QStringLiteral(":memory:")).connection;
        // Not even that: every base stays in unwritten_.
        if (file_.isOpen() && !setUpBase())
            file_.close();
        return;
    }
    if (readDigests)
        eachBaseIn(file_, [&](QString id, const Agreed& agreed) { base_.insert(std::move(id), digestOf(agreed)); });
}

bool FamilyStoreSession::setUpBase()
{
    file_.exec("PRAGMA trusted_schema=OFF;");
    file_.exec("PRAGMA journal_mode=WAL;");
    // Kept across a crash of the app, which is what it is for; a power cut may take the
    // last publication's base, and the next publication writes it again.
    file_.exec("PRAGMA synchronous=NORMAL;");
    // A merge reads a few rows, and a publication writes through: the default cache of
    // two megabytes would hold pages that are seldom read again.
    file_.exec("PRAGMA cache_size=-256;");
    return file_.exec("CREATE TABLE IF NOT EXISTS base (id TEXT PRIMARY KEY, title TEXT NOT NULL, done INTEGER NOT NULL, "
                      "day TEXT, steps_json TEXT NOT NULL, note TEXT NOT NULL, note_id TEXT);");
}

FamilyStoreSession::Digest FamilyStoreSession::digestOf(const Agreed& agreed)
{
    // Each text with its length and each optional with whether it is there, so no two
    // bases make the same bytes.
    QVarLengthArray<char, 1024> bytes;
    const auto add = [&](const void* data, size_t size) {
        bytes.append(static_cast<const char*>(data), qsizetype(size));
    };
    const auto addNumber = [&](qint64 number) { add(&number, sizeof number); };
    const auto addText = [&](const QString& text) {
        addNumber(text.size());
        add(text.constData(), size_t(text.size()) * sizeof(QChar));
    };
    const auto addOptional = [&](const std::optional<QString>& text) {
        addNumber(text ? 1 : 0);
        if (text)
            addText(*text);
    };
    addText(agreed.title);
    addNumber(agreed.done ? 1 : 0);
    addOptional(agreed.day);
    addNumber(agreed.steps.size());
    for (const SharedStep& step : agreed.steps) {
        addText(step.title);
        addNumber(step.done ? 1 : 0);
    }
    addText(agreed.note);
    addOptional(agreed.noteID);
    // Two hashes under keys of this run, drawn at random: no text written elsewhere can
    // be chosen to meet another's digest, and 128 bits leave nothing to chance.
    static const std::array<size_t, 2> keys{size_t(QRandomGenerator::system()->generate64() | 1),
                                            size_t(QRandomGenerator::system()->generate64() | 1)};
    return Digest{quint64(qHashBits(bytes.constData(), size_t(bytes.size()), keys[0])),
                  quint64(qHashBits(bytes.constData(), size_t(bytes.size()), keys[1]))};
}

FamilyStoreSession::Take FamilyStoreSession::merge(const Agreed& plan, const Agreed& stored, const std::optional<Agreed>& base,
                                   quint8 cut)
{
    Take take;
    if (!base)
        return take;
    // Only the store changed it: the plan takes it. What was read cut short is not what
    // the store holds, and the store's is more than the plan takes in.
    const auto onlyStored = [](const auto& p, const auto& s, const auto& b) { return s != b && p == b; };
    // Both changed it, each their own way.
    const auto both = [](const auto& p, const auto& s, const auto& b) { return s != b && p != b && p != s; };
    if (!(cut & SharedThing::Title)) {
        // A blank title is no title: the thing keeps its own.
        const QString title = pemby::trimWhitespace(stored.title);
        if (onlyStored(plan.title, stored.title, base->title) && !title.isEmpty() && title != plan.title)
            take.title = title;
        else if (both(plan.title, stored.title, base->title) && !title.isEmpty() && title != plan.title)
            take.theirs.title = title;
    }
    if (onlyStored(plan.done, stored.done, base->done))
        take.done = stored.done;
    if (!(cut & SharedThing::Note)) {
        const auto p = std::pair(plan.noteID, plan.note);
        const auto s = std::pair(stored.noteID, stored.note);
        const auto b = std::pair(base->noteID, base->note);
        if (onlyStored(p, s, b))
            take.note = s;
        else if (both(p, s, b))
            take.theirs.note = s;
    }
    if (!(cut & SharedThing::Steps)) {
        if (onlyStored(plan.steps, stored.steps, base->steps))
            take.steps = stored.steps;
        else if (both(plan.steps, stored.steps, base->steps))
            take.theirs.steps = stored.steps;
    }
    // Moved to another day there, or its day taken away: undated, it goes to the lists.
    const bool dayReads = !stored.day || Day::fromIso(*stored.day);
    if (onlyStored(plan.day, stored.day, base->day)) {
        if (stored.day && dayReads)
            take.day = *stored.day;
        else if (!stored.day)
            take.undated = true;
    } else if (both(plan.day, stored.day, base->day) && dayReads) {
        take.theirs.day = stored.day;
    }
    return take;
}

std::optional<FamilyStoreSession::Agreed> FamilyStoreSession::base(const QString& id) const
{
    if (const auto own = base_.constFind(id); own != base_.cend()) {
        if (const auto unwritten = unwritten_.constFind(id); unwritten != unwritten_.cend())
            return *unwritten;
        // Only the base agreed on: a row the file holds from before (a write that failed
        // unseen, another hand on the file) is no base.
        std::optional<Agreed> kept = readBase(id);
        if (kept && digestOf(*kept) == *own)
            return kept;
        qCWarning(lcSync) << "the sync's base of" << id << "could not be read back";
        return std::nullopt;
    }
    if (const auto logged = logged_.constFind(id); logged != logged_.cend())
        return *logged;
    return std::nullopt;
}

std::optional<FamilyStoreSession::Agreed> FamilyStoreSession::readBase(const QString& id) const
{
    if (!file_.isOpen())
        return std::nullopt;
    if (!get_)
        get_ = std::make_unique<SqliteStatement>(file_, "SELECT title, done, day, steps_json, note, note_id "
                                                        "FROM base WHERE id = ?;");
    get_->reset();
    get_->bindText(1, id);
    std::optional<Agreed> agreed;
    if (get_->step() == SqliteStatement::Step::Row) {
        agreed = Agreed{get_->text(0).value_or(QString()), get_->int64(1) != 0, get_->text(2),
                        pemby::decodeSharedSteps(get_->text(3).value_or(QStringLiteral("[]"))),
                        get_->text(4).value_or(QString()), get_->text(5)};
    }
    if (get_->failure())
        get_.reset();
    else
        get_->reset();
    return agreed;
}

FamilyStore::Guard FamilyStoreSession::guard() const
{
    return [this](const SharedThing* planned, const SharedThing& stored) {
        const std::optional<Agreed> agreed = base(stored.id);
        if (!agreed)
            return true;
        // Gone from the plan (deleted here, or a week not loaded now) but changed
        // there since: it stays, so that edit is not lost.
        if (!planned)
            return Agreed::of(stored) == *agreed;
        const Take take = merge(Agreed::of(*planned), Agreed::of(stored), agreed, stored.cut);
        if (take.isEmpty() && !take.theirs.isEmpty())
            theirs_.insert(stored.id, take.theirs);
        return take.isEmpty();
    };
}

namespace {

QString rowID(const Thing& thing)
{
    return thing.syncID ? thing.syncID->toString() : thing.id.toString(QUuid::WithoutBraces).toUpper();
}

// The text of a place's day, made once for all its rows: they share it.
std::optional<QString> dayText(const Place& place)
{
    const std::optional<Day> day = place.day();
    return day ? std::optional<QString>(day->iso()) : std::nullopt;
}

} // namespace

SharedThing FamilyStoreSession::row(const Thing& thing, const std::optional<Day>& day, double now) const
{
    return row(thing, day ? std::optional<QString>(day->iso()) : std::nullopt, now);
}

SharedThing FamilyStoreSession::row(const Thing& thing, const std::optional<QString>& day, double now) const
{
    SharedThing row;
    row.id = rowID(thing);
    row.title = thing.title;
    row.done = thing.done;
    row.day = day;
    row.zs = thing.zs;
    if (!thing.steps.isEmpty()) {
        row.steps.reserve(thing.steps.size());
        for (const Step& step : thing.steps)
            row.steps.append(SharedStep{step.title, step.done});
    }
    row.note = thing.note;
    row.noteID = thing.noteID;
    row.link = thing.link;
    row.sourceApp = app_;
    row.updatedAt = now;
    // What a store of an older version cannot hold is neither published nor agreed.
    return store_.fitted(std::move(row));
}

quint32 FamilyStoreSession::Places::number(const Place& place)
{
    if (const auto known = numbers.constFind(place); known != numbers.cend())
        return *known;
    places.append(place);
    return numbers.insert(place, quint32(places.size() - 1)).value();
}

std::optional<Thing> FamilyStoreSession::ownThing(const Planner& plan, const QString& id, std::optional<Place>* at) const
{
    // A thing that moved since the last publication is in a changed place, and so
    // already among the rows: one that is not where it stood is gone.
    const auto number = placeOf_.of.constFind(id);
    if (number == placeOf_.of.cend())
        return std::nullopt;
    const Place& place = placeOf_.places[*number];
    const QList<Thing> there = plan.things(place);
    const auto thing = std::find_if(there.cbegin(), there.cend(), [&](const Thing& t) { return t.syncID == id; });
    if (thing == there.cend())
        return std::nullopt;
    *at = place;
    return *thing;
}

FamilyStore::Publication FamilyStoreSession::publish(const Planner& plan, double now,
                                             std::optional<std::chrono::milliseconds> wait, qsizetype budget)
{
    const FamilyStore::Guard guarded = guard();
    const auto notAgreed = [](const FamilyStore::Publication& published) {
        QSet<QString> ids(published.heldBack.cbegin(), published.heldBack.cend());
        for (const QString& id : published.refused)
            ids.insert(id);
        return ids;
    };
    // The first time every thing of the plan is new: it is looked at against no plan.
    if (!published_) {
        published_ = Planner();
        placeOf_ = {};
        leftSoFar_.clear();
    }
    // Which own rows the store holds beyond the plan is known from a whole read; a
    // publication that had none before it reads them itself.
    if (!ownLiveKnown_)
        readOwnLive();

    // Only what changed since: the things that differ in the places that changed, and
    // the rows to look at again. What is gone from a changed place is gone from the
    // store too, unless it stands in another one now. With a budget, the places past
    // it are left for the next call, as the plan published so far does not hold them.
    QList<SharedThing> rows;
    // A thing that left its place may stand in another changed place now: only what
    // no changed place holds any more is gone.
    QSet<QString> left;
    QSet<QString> came;
    QList<std::pair<QString, Place>> placed;
    Planner next = *published_;
    qsizetype looked = 0;
    bool deferred = false;
    // The changed places are walked beside the plan published last, not each looked up
    // in both: after a search they are most of the plan.
    plan.forEachChangedPlace(*published_, [&](const Place& place, const QList<Thing>& before,
                                              const QList<Thing>& things) {
        // At least one place a call, however many things it holds.
        if (deferred || (looked > 0 && things.size() > budget - looked)) {
            deferred = true;
            return;
        }
        looked += std::max<qsizetype>(1, things.size());
        switch (place.kind()) {
        case Place::Kind::Day:
            if (plan.days.contains(*place.day()))
                next.days.insert(*place.day(), things);
            else
                next.days.remove(*place.day());
            break;
        case Place::Kind::Month:
            if (plan.months.contains(place.month()))
                next.months.insert(place.month(), things);
            else
                next.months.remove(place.month());
            break;
        case Place::Kind::List:
            if (place.listIndex() < plan.lists.size()) {
                while (next.lists.size() <= place.listIndex())
                    next.lists.append(EventuallyList{});
                next.lists[place.listIndex()] = plan.lists[place.listIndex()];
            } else {
                next.lists.resize(std::min(next.lists.size(), plan.lists.size()));
            }
            break;
        }
        const std::optional<QString> day = dayText(place);
        // Mostly one thing changed where it stood, and the rest are the very things
        // published: they are passed over without a look at their ids.
        qsizetype i = 0;
        for (; i < things.size() && i < before.size() && things[i].id == before[i].id
               && things[i].syncID == before[i].syncID;
             ++i) {
            if (!(things[i] == before[i]))
                rows.append(row(things[i], day, now));
        }
        if (i == things.size() && i == before.size())
            return;
        QHash<QUuid, qsizetype> was;
        for (qsizetype k = i; k < before.size(); ++k)
            was.insert(before[k].id, k);
        for (qsizetype k = i; k < things.size(); ++k) {
            const auto found = was.constFind(things[k].id);
            if (found == was.cend() || !(before[*found] == things[k]))
                rows.append(row(things[k], day, now));
            came.insert(rowID(things[k]));
            placed.append({rowID(things[k]), place});
        }
        for (qsizetype k = i; k < before.size(); ++k)
            left.insert(rowID(before[k]));
    });
    // What left a place looked at goes once every changed place was looked at, unless
    // it stands somewhere in the plan then.
    QSet<QString> leftNow = leftSoFar_;
    for (const QString& id : std::as_const(came))
        leftNow.remove(id);
    for (const QString& id : std::as_const(left)) {
        if (!came.contains(id))
            leftNow.insert(id);
    }
    Places placesNow = placeOf_;
    for (const auto& [id, place] : std::as_const(placed))
        placesNow.of.insert(id, placesNow.number(place));
    const auto standsIn = [&](const QString& id) {
        const auto number = placesNow.of.constFind(id);
        if (number == placesNow.of.cend())
            return std::optional<std::pair<Thing, Place>>();
        const Place& at = placesNow.places[*number];
        const QList<Thing> there = plan.things(at);
        const auto thing = std::find_if(there.cbegin(), there.cend(), [&](const Thing& t) { return t.syncID == id; });
        return thing == there.cend() ? std::optional<std::pair<Thing, Place>>() : std::pair(*thing, at);
    };
    // The rows already among them; a row to look at again is added once.
    QSet<QString> named;
    QStringList gone;
    QStringList withdrawn;
    qsizetype examined = 0;
    for (const SharedThing& shared : std::as_const(rows))
        named.insert(shared.id);
    if (!deferred) {
        for (const QString& id : std::as_const(leftNow)) {
            if (!standsIn(id))
                gone.append(id);
        }
        for (const QString& id : std::as_const(again_)) {
            if (named.contains(id))
                continue;
            if (const auto thing = standsIn(id)) {
                rows.append(row(thing->first, thing->second.day(), now));
                named.insert(id);
            } else if (!leftNow.contains(id)) {
                gone.append(id);
            }
        }
        // The plan is published: rows of the store it does not hold go, within the budget.
        const qsizetype room = budget - looked;
        for (qsizetype k = withdraw_.size() - 1; k >= 0 && withdrawn.size() < room && examined / 16 < room; --k) {
            ++examined;
            // Every thing of the plan has its place now: what has none is not the plan's.
            const QString& id = withdraw_[k];
            if (!named.contains(id) && !placesNow.of.contains(id))
                withdrawn.append(id);
        }
    }
    FamilyStore::Publication published = store_.publishChanged(rows, gone + withdrawn, app_, wait, guarded);
    if (published.answer.isFailed())
        return published;
    const QSet<QString> held = notAgreed(published);
    agreed(rows, held);
    placeOf_ = std::move(placesNow);
    published_ = deferred ? std::move(next) : plan;
    planLeft_ = deferred;
    leftSoFar_ = deferred ? std::move(leftNow) : QSet<QString>();
    if (deferred)
        again_.unite(held);
    else
        again_ = held;
    if (!deferred) {
        // Looked at whichever way it went: a row held back is looked at again (again_).
        withdraw_.resize(withdraw_.size() - examined);
        QStringList forgotten;
        for (const QString& id : std::as_const(withdrawn)) {
            if (!held.contains(id))
                forgotten.append(id);
        }
        forgetBases(forgotten);
    }
    return published;
}

void FamilyStoreSession::readOwnLive()
{
    const Result<QList<SharedThing>> live = store_.allThings();
    if (!live)
        return;
    withdraw_.clear();
    for (const SharedThing& row : *live) {
        if (row.sourceApp == app_)
            withdraw_.append(row.id);
    }
    ownLiveKnown_ = true;
}

void FamilyStoreSession::forgetBases(const QStringList& ids)
{
    // From memory only: taking them out of the file costs the window a write for every
    // row; the next whole read made aside prunes the file.
    for (const QString& id : ids) {
        base_.remove(id);
        unwritten_.remove(id);
        logged_.remove(id);
    }
}

Result<FamilyStore::Changes> FamilyStoreSession::readChanges()
{
    Result<FamilyStore::Changes> changes = store_.changesSince(seq_);
    if (changes && changes->whole) {
        FamilyStore::Changes whole = std::move(changes).value();
        QStringList ownLive;
        keepOfWhole(whole, app_, ownLive);
        withdraw_ = std::move(ownLive);
        ownLiveKnown_ = true;
        changes = std::move(whole);
    }
    return took(std::move(changes));
}

void FamilyStoreSession::keepOfWhole(FamilyStore::Changes& changes, const QString& app, QStringList& ownLive)
{
    // A row the planner wrote last holds what it published: it brings nothing to take
    // in, and its base is its own. A store an older planner filled holds years of them.
    QList<FamilyStore::Change> kept;
    for (FamilyStore::Change& change : changes.rows) {
        if (change.row.sourceApp == app) {
            if (change.live)
                ownLive.append(change.row.id);
            if (!change.publisherWroteLast)
                kept.append(std::move(change));
        } else if (change.live) {
            kept.append(std::move(change));
        }
    }
    changes.rows = std::move(kept);
}

FamilyStoreSession::WholeRead FamilyStoreSession::readWhole(FamilyStore& store, const QString& app, const QString& basePath)
{
    WholeRead read;
    SqliteConnection file;
    if (!basePath.isEmpty() && QFileInfo::exists(basePath)) {
        file = SqliteConnection::open(basePath).connection;
        QHash<QString, Digest> bases;
        if (file.isOpen()
            && eachBaseIn(file, [&](QString id, const Agreed& agreed) { bases.insert(std::move(id), digestOf(agreed)); }))
            read.bases = std::move(bases);
    }
    Result<FamilyStore::Changes> changes = store.changesSince(0);
    if (changes) {
        FamilyStore::Changes whole = std::move(changes).value();
        keepOfWhole(whole, app, read.ownLive);
        changes = std::move(whole);
    }
    read.changes = std::move(changes);
    read.deletedByOthers = store.deletedByOthers(app);
    store.readAhead();
    // A base is of use while its row is live, or deleted by another app and not taken
    // over yet. The others (rows withdrawn, or gone) are pruned here, off the window.
    if (read.bases && read.changes && read.deletedByOthers) {
        QSet<QString> wanted(read.ownLive.cbegin(), read.ownLive.cend());
        for (const FamilyStore::Change& change : read.changes->rows) {
            if (change.row.sourceApp == app)
                wanted.insert(change.row.id);
        }
        for (const QString& id : *read.deletedByOthers)
            wanted.insert(id);
        QStringList stale;
        for (auto it = read.bases->cbegin(); it != read.bases->cend(); ++it) {
            if (!wanted.contains(it.key()))
                stale.append(it.key());
        }
        bool pruned = !stale.isEmpty() && file.exec("BEGIN;");
        if (pruned) {
            SqliteStatement drop(file, "DELETE FROM base WHERE id = ?;");
            for (qsizetype i = 0; pruned && i < stale.size(); ++i) {
                drop.reset();
                drop.bindText(1, stale[i]);
                pruned = drop.run();
            }
            pruned = file.exec(pruned ? "COMMIT;" : "ROLLBACK;", SqliteConnection::OnError::Quiet) && pruned;
        }
        if (pruned) {
            for (const QString& id : std::as_const(stale))
                read.bases->remove(id);
            // Years of rows pruned leave the file as large as it was.
            if (stale.size() > 1000)
                file.exec("VACUUM;", SqliteConnection::OnError::Quiet);
        }
    }
    return read;
}

Result<FamilyStore::Changes> FamilyStoreSession::take(WholeRead read)
{
    if (read.bases)
        base_ = std::move(*read.bases);
    if (read.changes) {
        withdraw_ = std::move(read.ownLive);
        ownLiveKnown_ = true;
    }
    return took(std::move(read.changes));
}

Result<FamilyStore::Changes> FamilyStoreSession::took(Result<FamilyStore::Changes> changes)
{
    if (!changes)
        return changes;
    if (changes->whole) {
        logged_.clear();
        // A whole read holds every row there is, deleted ones too: a published one that
        // is not among them was removed outright.
        if (published_) {
            // What the read kept, and the own live rows it only noted (withdraw_).
            QSet<QString> present(withdraw_.cbegin(), withdraw_.cend());
            present.reserve(present.size() + changes->rows.size());
            for (const FamilyStore::Change& change : std::as_const(changes->rows))
                present.insert(change.row.id);
            for (auto it = placeOf_.of.cbegin(); it != placeOf_.of.cend(); ++it) {
                if (!present.contains(it.key()))
                    removedOutright(it.key());
            }
        }
    }
    for (const FamilyStore::Change& change : std::as_const(changes->rows)) {
        if (change.gone) {
            removedOutright(change.row.id);
            continue;
        }
        if (change.row.sourceApp != app_)
            continue;
        // Written by another app: the next publication looks at it, changed here or not.
        if (change.live && !change.publisherWroteLast && published_)
            again_.insert(change.row.id);
        // A row with a base of our own never looks at what the log kept.
        if (base_.contains(change.row.id))
            logged_.remove(change.row.id);
        else if (change.publisherWroteLast)
            logged_.insert(change.row.id, Agreed::of(change.row));
        else if (change.before)
            logged_.insert(change.row.id, *change.before);
        else
            logged_.remove(change.row.id);
    }
    seq_ = changes->seq;
    return changes;
}

void FamilyStoreSession::removedOutright(const QString& id)
{
    // Removed by another app, not marked deleted: no one asked for the thing to go. One
    // the last publication had in the plan goes back with the next.
    std::optional<Place> place;
    if (!published_ || !ownThing(*published_, id, &place))
        return;
    again_.insert(id);
    removedOwnRows_ = true;
    logged_.remove(id);
}

void FamilyStoreSession::agreed(const QList<SharedThing>& rows, const QSet<QString>& heldBack)
{
    QList<std::pair<QString, Agreed>> changed;
    for (const SharedThing& row : rows) {
        if (heldBack.contains(row.id))
            continue;
        Agreed agreed = Agreed::of(row);
        const Digest digest = digestOf(agreed);
        auto it = base_.find(row.id);
        if (it != base_.end() && *it == digest)
            continue;
        if (it == base_.end()) {
            base_.insert(row.id, digest);
            logged_.remove(row.id);
        } else {
            *it = digest;
        }
        changed.append({row.id, std::move(agreed)});
    }
    keep(changed);
}

void FamilyStoreSession::settled(const QString& id, const Agreed& plan, const Agreed& stored)
{
    std::optional<Agreed> agreed = base(id);
    if (!agreed) {
        if (!(plan == stored))
            return;
        agreed = stored;
    }
    Agreed next = *agreed;
    if (plan.title == stored.title)
        next.title = stored.title;
    if (plan.done == stored.done)
        next.done = stored.done;
    if (plan.day == stored.day)
        next.day = stored.day;
    if (plan.steps == stored.steps)
        next.steps = stored.steps;
    if (plan.note == stored.note && plan.noteID == stored.noteID) {
        next.note = stored.note;
        next.noteID = stored.noteID;
    }
    const Digest digest = digestOf(next);
    if (const auto own = base_.constFind(id); own != base_.cend() && *own == digest)
        return;
    base_.insert(id, digest);
    logged_.remove(id);
    keep({{id, next}});
}

void FamilyStoreSession::keep(const QList<std::pair<QString, Agreed>>& changed)
{
    if (changed.isEmpty() && unwritten_.isEmpty())
        return;
    // One transaction: the base on disk is the one of a whole publication or the last.
    // A single row is a transaction of its own. Bases that did not go to the file before
    // go with these, older first, so a newer one of the same row wins.
    const bool several = changed.size() + unwritten_.size() > 1;
    bool written = file_.isOpen() && (!several || file_.exec("BEGIN;"));
    for (auto it = unwritten_.cbegin(); written && it != unwritten_.cend(); ++it)
        written = put(it.key(), *it);
    for (qsizetype i = 0; written && i < changed.size(); ++i)
        written = put(changed[i].first, changed[i].second);
    if (written && several)
        written = file_.exec("COMMIT;");
    if (written) {
        unwritten_.clear();
        return;
    }
    if (several)
        file_.exec("ROLLBACK;", SqliteConnection::OnError::Quiet);
    // Held here until the file takes them: the file's rows are older than the digests.
    for (const auto& [id, agreed] : changed)
        unwritten_.insert(id, agreed);
}

bool FamilyStoreSession::put(const QString& id, const Agreed& agreed)
{
    if (!put_)
        put_ = std::make_unique<SqliteStatement>(file_, "INSERT OR REPLACE INTO base (id, title, done, day, steps_json, "
                                                        "note, note_id) VALUES (?, ?, ?, ?, ?, ?, ?);");
    put_->reset();
    put_->bindText(1, id);
    put_->bindText(2, agreed.title);
    put_->bindInt64(3, agreed.done ? 1 : 0);
    put_->bindOptionalText(4, agreed.day);
    put_->bindText(5, pemby::encodeSharedSteps(agreed.steps));
    put_->bindText(6, agreed.note);
    put_->bindOptionalText(7, agreed.noteID);
    if (put_->run())
        return true;
    qCWarning(lcSync) << "couldn't keep the sync's base:" << put_->failure()->message;
    // Made anew next time, so one failure does not stay with the statement.
    put_.reset();
    return false;
}

void FamilyStoreSession::forget()
{
    theirs_.clear();
    published_.reset();
    placeOf_ = {};
    again_.clear();
    planLeft_ = false;
    leftSoFar_.clear();
    withdraw_.clear();
    ownLiveKnown_ = false;
    base_.clear();
    unwritten_.clear();
    logged_.clear();
    seq_ = 0;
    // Rows left in the file by a delete that failed are never read: no digest names them.
    if (file_.isOpen())
        file_.exec("DELETE FROM base;");
}

FamilyStore::Answer FamilyStoreSession::setOthersDone(const QString& id, const QString& sourceApp, bool done)
{
    return changeOthers(OthersEdit{id, sourceApp, done, std::nullopt});
}

FamilyStore::Answer FamilyStoreSession::setOthersTitle(const QString& id, const QString& sourceApp, const QString& title)
{
    return changeOthers(OthersEdit{id, sourceApp, std::nullopt, title});
}

FamilyStore::Answer FamilyStoreSession::changeOthers(const OthersEdit& edit)
{
    OthersEdit left = edit;
    // Behind a change that waits, it waits too: the store gets them in the order made,
    // and the window does not wait for the lock again.
    if (waiting_.isEmpty()) {
        const FamilyStore::Answer answer = write(left, std::nullopt);
        if (!answer.busy)
            return answer;
    }
    const auto same = std::find_if(waiting_.begin(), waiting_.end(), [&](const OthersEdit& e) { return e.id == left.id; });
    if (same == waiting_.end()) {
        waiting_.append(left);
    } else {
        if (left.done)
            same->done = left.done;
        if (left.title)
            same->title = left.title;
    }
    qCInfo(lcSync) << "another app holds the family store; the change of" << edit.id << "waits for it";
    if (!retry_.isActive())
        retry_.start();
    FamilyStore::Answer waits;
    waits.busy = true;
    return waits;
}

FamilyStore::Answer FamilyStoreSession::write(OthersEdit& edit, FamilyStore::Wait wait)
{
    // Each part the store took is done with; what is left waits. A part written before
    // the next one failed is told of with the changes that waited.
    FamilyStore::Answer result;
    const auto took = [&](const FamilyStore::Answer& answer) {
        if (answer.isFailed()) {
            othersChanged_ = othersChanged_ || result.isChanged();
            result = answer;
            return false;
        }
        if (answer.isChanged())
            result.kind = FamilyStore::Answer::Kind::Changed;
        return true;
    };
    if (edit.done) {
        if (!took(store_.setDone(edit.id, *edit.done, wait)))
            return result;
        edit.done.reset();
    }
    if (edit.title) {
        if (!took(store_.setTitle(edit.id, *edit.title, wait)))
            return result;
        edit.title.reset();
    }
    return result;
}

void FamilyStoreSession::retryOthers(bool quitting)
{
    if (waiting_.isEmpty())
        return;
    retry_.stop();
    // The first try waited for the lock; these do not, so the window never waits on it
    // again. Quitting, there is no later: the store's whole wait, once.
    const FamilyStore::Wait wait = quitting ? FamilyStore::Wait() : FamilyStore::Wait(0ms);
    OthersWritten done;
    while (!waiting_.isEmpty()) {
        const FamilyStore::Answer answer = write(waiting_.first(), wait);
        if (answer.busy) {
            if (!quitting) {
                retry_.start();
                return;
            }
            qCWarning(lcSync) << "quitting while another app holds the family store:" << waiting_.size()
                              << "changes of its things were not written";
            waiting_.clear();
            return;
        }
        if (answer.isFailed() && !done.refused) {
            done.refused = answer;
            done.refusedApp = waiting_.first().sourceApp;
        }
        done.changed = done.changed || answer.isChanged();
        waiting_.removeFirst();
    }
    done.changed = std::exchange(othersChanged_, false) || done.changed;
    qCInfo(lcSync) << "the changes of other apps' things that waited for the family store went through";
    // The rows read meanwhile showed what waited: a refused change is read back whole.
    if (done.refused)
        seq_ = 0;
    if (othersWritten_)
        othersWritten_(done);
}

QList<SharedThing> FamilyStoreSession::withWaiting(QList<SharedThing> rows) const
{
    if (waiting_.isEmpty())
        return rows;
    for (const OthersEdit& edit : waiting_) {
        for (SharedThing& row : rows) {
            if (row.id != edit.id)
                continue;
            if (edit.done)
                row.done = *edit.done;
            if (edit.title)
                row.title = *edit.title;
        }
    }
    return rows;
}
