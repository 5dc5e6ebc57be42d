// Publishing the planner's own things to the family store, and taking back what the
// sibling apps did to them: ticks, renames, notes and steps, and deletions.
#include "appmodel.h"

#include "appmodelstate.h"
#include "appmodelmirror.h"
#include "familystore.h"
#include "familystoresession.h"
#include "familynotice.h"
#include "inparallel.h"
#include "logcategories.h"
#include "familypaths.h"
#include "remindercenter.h"
#include "shortcuttext.h"
#include "textutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

// The things of a place, to be changed where they stand: only that container detaches.
// The place must be one the plan holds.
QList<Thing>& thingsAt(Planner& plan, const Place& place)
{
    switch (place.kind()) {
    case Place::Kind::List:
        return plan.lists[place.listIndex()].things;
    case Place::Kind::Month:
        return plan.months[place.month()];
    case Place::Kind::Day:
        break;
    }
    return plan.days[*place.day()];
}

// Runs `change` on the things of `places` whose id is a key of `changes`. Only the
// containers that hold one are touched, so the copies of the plan on the undo stack
// keep sharing the rest.
template <class V>
bool changeThingsAt(Planner& plan, const QList<Place>& places, const QHash<QUuid, V>& changes,
                    const std::function<bool(Thing&, const V&)>& change)
{
    bool changed = false;
    for (const Place& place : places) {
        const QList<Thing> there = plan.things(place);
        if (std::none_of(there.cbegin(), there.cend(), [&](const Thing& t) { return changes.contains(t.id); }))
            continue;
        for (Thing& thing : thingsAt(plan, place)) {
            const auto it = changes.constFind(thing.id);
            if (it != changes.cend())
                changed = change(thing, *it) || changed;
        }
    }
    return changed;
}

// The same wherever the things are in the plan.
template <class V>
bool changeThings(Planner& plan, const QHash<QUuid, V>& changes, const std::function<bool(Thing&, const V&)>& change)
{
    if (changes.isEmpty())
        return false;
    QList<Place> places;
    plan.forEachThing([&](const Place& place, int, const Thing& thing) {
        if (changes.contains(thing.id) && (places.isEmpty() || places.last() != place))
            places.append(place);
    });
    return changeThingsAt(plan, places, changes, change);
}

bool giveSyncID(Thing& thing, const SyncID& id)
{
    if (thing.syncID == id)
        return false;
    thing.syncID = id;
    return true;
}

// What the plan takes of a row the store changed: the fields of the merge, onto the
// own thing with that sync id.
struct CopyBack {
    QString syncID;
    FamilyStoreSession::Take take;
    // What is taken back reads otherwise than the row (a title made one line): the
    // row gets it as the plan has it, or the next start would publish it as new.
    bool reworded = false;

    bool applyTo(Thing& thing) const
    {
        bool changed = false;
        if (take.done && thing.done != *take.done) {
            thing.done = *take.done;
            changed = true;
        }
        if (take.title && thing.title != *take.title) {
            thing.title = *take.title;
            changed = true;
        }
        if (take.note && (thing.noteID != take.note->first || thing.note != take.note->second)) {
            thing.noteID = take.note->first;
            thing.note = take.note->second;
            changed = true;
        }
        if (take.steps) {
            QList<Step> steps;
            for (const SharedStep& step : *take.steps)
                steps.append(Step{step.title, step.done});
            if (thing.steps != steps) {
                thing.steps = steps;
                changed = true;
            }
        }
        return changed;
    }
};

// A sibling may keep line breaks in a title or a step; the plan holds them on one line,
// as its file does.
CopyBack oneLineCopy(const QString& syncID, const SharedThing& row, FamilyStoreSession::Take take)
{
    CopyBack copy{syncID, std::move(take), false};
    if (copy.take.title) {
        const QString title = pemby::titleText(*copy.take.title);
        if (title.isEmpty())
            copy.take.title.reset();
        else
            copy.take.title = title;
    }
    if (copy.take.steps) {
        for (SharedStep& step : *copy.take.steps)
            step.title = pemby::oneLineText(step.title);
    }
    const auto stepsAsRow = [&] {
        return std::equal(copy.take.steps->cbegin(), copy.take.steps->cend(), row.steps.cbegin(), row.steps.cend(),
                          [](const SharedStep& a, const SharedStep& b) { return a.title == b.title; });
    };
    copy.reworded = (copy.take.title && *copy.take.title != row.title) || (copy.take.steps && !stepsAsRow());
    return copy;
}

// The first thing of each of these sync ids, in the plan's order: a refresh looks up
// every row, and a scan per row would not do for a plan loaded whole.
using Found = OwnThing;
QHash<QString, Found> bySyncID(const Planner& plan, const QSet<QString>& wanted)
{
    QSet<SyncID> wantedIDs;
    wantedIDs.reserve(wanted.size());
    for (const QString& id : wanted)
        wantedIDs.insert(id);
    QHash<QString, Found> index;
    plan.forEachThing([&](const Place& place, int, const Thing& thing) {
        if (!thing.syncID || !wantedIDs.contains(*thing.syncID))
            return;
        QString id = thing.syncID->toString();
        if (!index.contains(id))
            index.insert(std::move(id), Found{place, thing});
    });
    return index;
}

// The fields of an own thing that the merge looks at.
FamilyStore::Agreed agreedOf(const Thing& thing, const Place& place)
{
    FamilyStore::Agreed agreed;
    agreed.title = thing.title;
    agreed.done = thing.done;
    if (const auto day = place.day())
        agreed.day = day->iso();
    for (const Step& step : thing.steps)
        agreed.steps.append(SharedStep{step.title, step.done});
    agreed.note = thing.note;
    agreed.noteID = thing.noteID;
    return agreed;
}

// The id of the stale one of `thing` (at `place`) and another thing of the plan with its
// sync id, leaving out those already `gone`; none when they are two.
std::optional<QUuid> staleCopy(const PlannerStore& store, const Planner& plan, const Thing& thing, const Place& place,
                               const QSet<QUuid>& gone)
{
    std::optional<QUuid> found;
    plan.forEachThing([&](const Place& there, int, const Thing& other) {
        if (other.id == thing.id || !(other.syncID == thing.syncID) || gone.contains(other.id))
            return false;
        switch (store.duplicate(plan, place, thing, there, other)) {
        case PlannerStore::Duplicate::Two:
            return false;
        case PlannerStore::Duplicate::FirstIsStale:
            found = thing.id;
            return true;
        case PlannerStore::Duplicate::SecondIsStale:
            found = other.id;
            return true;
        }
        return false;
    });
    if (found)
        qCInfo(lcSync) << "dropping a stale copy of" << thing.syncID->toString() << "that another file holds too";
    return found;
}

} // namespace

AppModel::FamilyMirror::FamilyMirror(AppModel& m, const Services& services)
    : m_(m)
    , familyGeneration_(m.familyStore().generation())
    , notice_(new FamilyNotice(&m))
{
    publicationTimer_.setTimerType(Qt::PreciseTimer);
    publicationTimer_.setSingleShot(true);
    publicationTimer_.setInterval(services.syncDelay);
    QObject::connect(&publicationTimer_, &QTimer::timeout, &m_, [this] { publishAll(); });
    familyRefreshTimer_.setSingleShot(true);
    familyRefreshTimer_.setInterval(std::chrono::milliseconds(30));
    QObject::connect(&familyRefreshTimer_, &QTimer::timeout, &m_, [this] { refreshFromFamily(); });

    if (services.familyBasePath)
        basePath_ = *services.familyBasePath;
    else if (services.writesFiles && !m_.defaults()->fileName().isEmpty())
        basePath_ = QFileInfo(m_.defaults()->fileName()).dir().filePath(QStringLiteral("family-base.db"));
    readAsideBytes_ = services.familyReadAsideBytes;
    publishStep_ = std::max<qsizetype>(1, services.familyPublishStep);
    // A large base is read with the store's rows, aside, so the window need not wait.
    session_ = std::make_unique<FamilyStoreSession>(m_.familyStore(), FamilyPaths::plannerTag(), basePath_, !readsAside());

    housekeeping_.setInterval(housekeepingInterval);
    QObject::connect(&housekeeping_, &QTimer::timeout, &m_, [this] {
        // The store is the reader's alone while it reads it whole.
        if (wholeReader_)
            return;
        if (!m_.familyStore().housekeep())
            housekeeping_.stop();
    });
    keepHouse();
    nextStep_.setSingleShot(true);
    nextStep_.setInterval(0);
    QObject::connect(&nextStep_, &QTimer::timeout, &m_, [this] { publishAll(); });
    // Other apps' things changed here once the lock that kept the change waiting went.
    session_->setOnOthersWritten([this](const FamilyStoreSession::OthersWritten& written) {
        const Transition transition(m_);
        if (written.refused)
            m_.otherApps().externalChangeFailed(written.refused->error, OtherApps::changeFailedText(written.refusedApp));
        if (written.changed)
            announce();
        refreshFromFamily();
    });
}

AppModel::FamilyMirror::~FamilyMirror()
{
    // The reader uses the store, which need not outlive the model for long.
    if (wholeReader_) {
        wholeReader_->wait();
        delete wholeReader_.data();
    }
}

void AppModel::FamilyMirror::start()
{
    notice_->setOnChanged([this] { familyChanged(); }, &m_);
    notice_->observe(m_.d_->bus);
    schedulePublication();
    refreshFromFamily();
}

void AppModel::FamilyMirror::ensureSyncIDs()
{
    Planner next = m_.planner();
    if (ensureSyncIDs(next))
        m_.d_->setPlanner(std::move(next));
}

bool AppModel::FamilyMirror::ensureSyncIDs(Planner& plan, bool afterReading)
{
    // A thing without a sync id gets one. So does a thing whose id another thing
    // already carries, or the two would share one row: that only comes from a file (a
    // line copied by hand), so it is looked for only after files were read, and the
    // thing already known keeps its id. Either way only what changed since the last
    // look is looked at, against the counts of every id the plan carried then: a
    // commit or a file read must not cost a pass over a plan that may be loaded whole.
    // A changed place mostly holds the things it held, with the ids they had: those
    // stay counted, and only the ids that came or went touch the counts.
    //
    // The things whose id is not the one counted where they stand, in order. A search
    // reads the whole plan at once: its places are walked beside those of the plan
    // checked last, not each looked up in both, and read through const (a list is shared
    // with the plan, and a write access would copy every thing of the place).
    struct Fresh {
        const Thing* thing;
        qsizetype place;
    };
    QList<Place> changedPlaces;
    std::vector<Fresh> toCount;
    // Room for every thing of those places, made once: a search's are most of the plan.
    size_t most = 0;
    plan.forEachChangedPlace(syncIDsChecked_, [&](const Place&, const QList<Thing>&, const QList<Thing>& now) {
        most += size_t(now.size());
    });
    toCount.reserve(most);
    plan.forEachChangedPlace(syncIDsChecked_, [&](const Place& place, const QList<Thing>& before,
                                                  const QList<Thing>& now) {
        const qsizetype p = changedPlaces.size();
        changedPlaces.append(place);
        for (qsizetype i = 0; i < std::max(before.size(), now.size()); ++i) {
            const bool same = i < before.size() && i < now.size() && before[i].syncID && before[i].syncID == now[i].syncID;
            if (same)
                continue;
            if (i < now.size())
                toCount.push_back(Fresh{&now[i], p});
            if (i >= before.size() || !before[i].syncID)
                continue;
            syncIDCounts_.remove(*before[i].syncID);
        }
    });
    // Each count is a look somewhere in a large table, at an id read from a thing
    // somewhere in the plan. The things are many after a search: the ids' hashes are
    // worked out on a few threads, and the ids counted on a few more, each thread in
    // tables of its own. What the counts say is then done in order.
    SyncIDCounts& counts = syncIDCounts_;
    std::vector<const SyncID*> ids(toCount.size());
    std::vector<quint32> hashes(toCount.size());
    constexpr size_t hashesPerJob = 8192;
    const auto jobs = qsizetype((toCount.size() + hashesPerJob - 1) / hashesPerJob);
    pemby::inParallel(
        jobs, pemby::threadsFor(jobs, 1),
        [&](qsizetype job) {
            constexpr size_t ahead = 8;
            const size_t end = std::min(toCount.size(), size_t(job + 1) * hashesPerJob);
            for (size_t k = size_t(job) * hashesPerJob; k < end; ++k) {
                if (k + ahead < end)
                    __builtin_prefetch(&toCount[k + ahead].thing->syncID);
                if (const auto& syncID = toCount[k].thing->syncID) {
                    ids[k] = &*syncID;
                    hashes[k] = counts.hashOf(*syncID);
                }
            }
        },
        [](qsizetype) {});
    const std::vector<int> before = counts.addEach(ids, hashes);
    QHash<QUuid, SyncID> given;
    QList<Place> places;
    // Stale copies of things that stand elsewhere too, by id: they leave the plan.
    QSet<QUuid> stale;
    for (size_t k = 0; k < toCount.size(); ++k) {
        const Thing& thing = *toCount[k].thing;
        if (ids[k]) {
            if (before[k] == 0 || !afterReading)
                continue;
            counts.remove(*ids[k]);
            // A thing moved on one device while another kept its old week: after the
            // sync both files hold it. Such a copy goes; a line copied by hand stays
            // and gets an id of its own.
            if (const auto copy = staleCopy(m_.store(), plan, thing, changedPlaces[toCount[k].place], stale)) {
                stale.insert(*copy);
                continue;
            }
        }
        const SyncID id = pemby::newUuidUpper();
        counts.add(id);
        given.insert(thing.id, id);
        const Place& place = changedPlaces[toCount[k].place];
        if (places.isEmpty() || places.last() != place)
            places.append(place);
    }
    bool changed = changeThingsAt<SyncID>(plan, places, given, giveSyncID);
    if (!stale.isEmpty()) {
        changed = true;
        staleDropped_ = true;
        for (const QUuid& id : std::as_const(stale))
            plan.remove(id);
        // Undo never brings a stale copy back beside the thing.
        m_.d_->patchSnapshots([&](Planner& snapshot) {
            for (const QUuid& id : std::as_const(stale)) {
                if (snapshot.locate(id))
                    snapshot.remove(id);
            }
        });
    }
    syncIDsChecked_ = plan;
    if (!changed)
        return false;
    idsUnsaved_ = true;
    // The same thing in an earlier plan gets the same id, so undo keeps its row. A thing
    // read from a file can stand anywhere there; one made since stands where it is now.
    m_.d_->patchSnapshots([&](Planner& snapshot) {
        if (afterReading)
            changeThings<SyncID>(snapshot, given, giveSyncID);
        else
            changeThingsAt<SyncID>(snapshot, places, given, giveSyncID);
    });
    return true;
}

void AppModel::FamilyMirror::schedulePublication()
{
    publicationPending_ = true;
    publicationTimer_.start();
}

void AppModel::FamilyMirror::flush()
{
    // A whole read under way is waited for: what it brings is taken in first.
    if (wholeReader_) {
        wholeReader_->wait();
        QCoreApplication::sendPostedEvents(&m_, QEvent::MetaCall);
    }
    session_->retryOthers(true);
    if (!publicationPending_)
        return;
    publicationTimer_.stop();
    // The whole plan goes out; rows it no longer holds are withdrawn at the next start.
    do
        publishAll();
    while (wentThrough_ && session_->hasMorePlan());
    nextStep_.stop();
}

// Publishes every own thing of the loaded plan, marks the rows it no longer
// publishes deleted, and posts the change notification. Nothing another app changed
// since the base is written over: that comes into the plan first.
void AppModel::FamilyMirror::publishAll()
{
    wentThrough_ = false;
    // The store is being read whole aside: the sync runs once the read arrived.
    if (wholeReader_)
        return;
    const Transition transition(m_);
    publicationPending_ = false;
    // Published whatever a refused save left standing: what was read from the files
    // since is the plan's as much as the edit they refused, and the siblings are to see
    // it. (What another device wrote is merged into the plan before any save, so the
    // plan never lacks what the files hold.)
    // A row another app changed since the base is not written over: its change is taken
    // into the plan first and the plan published again. Twice at most in one go: a row
    // that keeps changing is published at the next sync.
    for (int round = 0;; ++round) {
        if (!publishOnce() || round == 2)
            break;
    }
    keepTheirs(session_->takeTheirs());
    // A large publication goes in steps, with the window's events between them. Until
    // the plan is all out, the sync counts as pending.
    if (wentThrough_ && session_->hasMore()) {
        if (session_->hasMorePlan())
            publicationPending_ = true;
        nextStep_.start();
    }
    noteFamilyState();
}

// One publication; true when rows were held back and the plan took their changes
// in, so it is to be published again.
bool AppModel::FamilyMirror::publishOnce()
{
    ensureSyncIDs();

    // The store mirrors the loaded plan: a row of a thing deleted here, or of a week not
    // loaded now, goes, with no deleting app, so the planner never takes it for a
    // deletion made elsewhere. Once another app has kept its lock past one wait, the
    // tries that follow do not wait at all.
    const double stamp = double(m_.d_->now().toMSecsSinceEpoch()) / 1000.0;
    const bool planWasLeft = session_->hasMorePlan();
    const FamilyStore::Publication published = session_->publish(
        m_.planner(), stamp, familyLockHeld_ ? std::optional(std::chrono::milliseconds(0)) : std::nullopt, publishStep_);
    wentThrough_ = !published.answer.isFailed();
    // The family hears of a publication in steps once the plan is out, and again once
    // the last step is done.
    const auto tell = [&] {
        if (!session_->hasMore() || (planWasLeft && !session_->hasMorePlan()))
            announce();
    };
    if (published.answer.busy && !familyLockHeld_)
        qCInfo(lcSync) << "another app holds the family store; publishing again shortly";
    // The footnote says the sync waits, and says so no more once it went through.
    m_.assign(familyLockHeld_, published.answer.busy, m_.news(), &FootnoteNews::syncErrorChanged);
    if (published.answer.busy) {
        // The rows still wait to be published; the lock usually goes soon.
        publicationPending_ = true;
        publicationTimer_.start();
        return false;
    }
    if (published.answer.isFailed())
        return false;
    if (published.heldBack.isEmpty()) {
        tell();
        return false;
    }
    // What the store changed comes into the plan; then the plan goes out again.
    tookFromFamily_ = false;
    refreshFromFamily();
    keepDeletedHereChangedThere(published.heldBack);
    if (!tookFromFamily_) {
        tell();
        return false;
    }
    return true;
}

// Rows held back that are gone from the plan but changed elsewhere come back.
void AppModel::FamilyMirror::keepDeletedHereChangedThere(const QStringList& heldBack)
{
    // A row that is gone from the plan but that another app changed since: deleted here
    // and edited there, it is kept, back where the row says. A row of a week not loaded
    // now simply waits in the store until that week is.
    const Result<QList<SharedThing>> rows = m_.familyStore().things(heldBack);
    if (!rows)
        return;
    Planner next = m_.planner();
    bool added = false;
    for (const SharedThing& row : *rows) {
        if (row.sourceApp != FamilyPaths::plannerTag() || next.thingWithSyncID(row.id))
            continue;
        std::optional<Place> place;
        if (row.day) {
            const auto day = Day::fromIso(*row.day);
            if (!day || !m_.store().loadedWeeks().contains(day->monday()))
                continue;
            place = Place::onDay(*day);
        } else if (!next.lists.isEmpty()) {
            place = Place::inList(0);
        } else {
            continue;
        }
        Thing thing;
        thing.id = QUuid::createUuid();
        thing.title = pemby::trimWhitespace(row.title).isEmpty() ? row.title : pemby::trimWhitespace(row.title);
        thing.done = row.done;
        thing.zs = int(row.zs);
        for (const SharedStep& step : row.steps)
            thing.steps.append(Step{step.title, step.done});
        thing.note = row.note;
        thing.noteID = row.noteID;
        thing.link = row.link;
        thing.syncID = row.id;
        next.add(thing, *place);
        added = true;
    }
    if (!added)
        return;
    tookFromFamily_ = true;
    m_.d_->setPlanner(std::move(next));
    m_.d_->save(false);
}

// The own things of these sync ids, where they stand.
QHash<QString, OwnThing> AppModel::FamilyMirror::ownThings(const QSet<QString>& wanted)
{
    // Where each sync id stands, kept up to date with the places that changed since it
    // was last looked at: a refresh after one sibling change looks at that one thing,
    // not at every thing of a plan that may be loaded whole.
    if (!syncIndexValid_) {
        syncIndex_.clear();
        m_.planner().forEachThing([&](const Place& place, int, const Thing& thing) {
            if (thing.syncID && !syncIndex_.contains(*thing.syncID))
                syncIndex_.insert(*thing.syncID, place);
        });
        syncIndexValid_ = true;
    } else {
        m_.planner().forEachChangedPlace(syncIndexed_,
                                         [&](const Place& place, const QList<Thing>&, const QList<Thing>& now) {
                                             for (const Thing& thing : now) {
                                                 if (thing.syncID)
                                                     syncIndex_.insert(*thing.syncID, place);
                                             }
                                         });
    }
    syncIndexed_ = m_.planner();
    QHash<QString, OwnThing> found;
    bool stale = false;
    for (const QString& id : wanted) {
        const auto place = syncIndex_.constFind(id);
        if (place == syncIndex_.cend())
            continue;
        const QList<Thing> there = m_.planner().things(*place);
        const auto thing = std::find_if(there.cbegin(), there.cend(), [&](const Thing& t) { return t.syncID == id; });
        if (thing == there.cend()) {
            stale = true;  // moved or gone since: look everywhere
            break;
        }
        found.insert(id, OwnThing{*place, *thing});
    }
    if (!stale)
        return found;
    syncIndexValid_ = false;
    return bySyncID(m_.planner(), wanted);
}

// Posts the change notification, whose echo is then skipped once.
void AppModel::announceToFamily()
{
    mirror_->announce();
}

void AppModel::FamilyMirror::announce()
{
    // Without a bus nothing is sent, and no echo must be waited for.
    ownChangePending_ = true;
    if (!FamilyPaths::post(m_.d_->bus))
        ownChangePending_ = false;
}

// The change notification arrived.
void AppModel::FamilyMirror::familyChanged()
{
    if (std::exchange(ownChangePending_, false))
        return;
    // A burst of notifications is one refresh: the first starts a short wait, and what
    // arrives meanwhile is read by the same refresh. A steady stream reads once a wait.
    if (!familyRefreshTimer_.isActive())
        familyRefreshTimer_.start();
}

void AppModel::refreshFromFamily()
{
    mirror_->refreshFromFamily();
}

void AppModel::FamilyMirror::refreshFromFamily()
{
    if (wholeReader_) {
        refreshAfterRead_ = true;
        return;
    }
    // Every row of a large store is read on a thread of its own: a start over a store
    // an older planner filled shows its window at once.
    if (session_->readsWhole() && readsAside()) {
        readWholeAside();
        return;
    }
    const Transition transition(m_);
    // What was written outside since the last look comes in first: the siblings'
    // changes then go into the files as they read now, and their saves write over
    // nothing unread. Else the save keeps a copy of a conflict, and the next look at
    // the file takes the siblings' changes back out of the plan and the store.
    m_.takeInOutsideEdits();
    applyRead(session_->readChanges());
}

bool AppModel::FamilyMirror::readsAside() const
{
    const auto sizeOf = [](const QString& path) {
        const QFileInfo file(path);
        return file.isFile() ? file.size() : 0;
    };
    const QString store = m_.familyStore().path();
    const QString& base = basePath_;
    return sizeOf(store) + sizeOf(store + QStringLiteral("-wal")) > readAsideBytes_
        || (!base.isEmpty() && sizeOf(base) + sizeOf(base + QStringLiteral("-wal")) > readAsideBytes_);
}

void AppModel::FamilyMirror::readWholeAside()
{
    qCInfo(lcSync) << "reading the family store whole aside";
    auto read = std::make_shared<FamilyStoreSession::WholeRead>();
    FamilyStore& store = m_.familyStore();
    QThread* reader = QThread::create([&store, read, base = basePath_] {
        *read = FamilyStoreSession::readWhole(store, FamilyPaths::plannerTag(), base);
    });
    wholeReader_ = reader;
    QObject::connect(reader, &QThread::finished, &m_, [this, read, reader] {
        delete reader;
        tookWholeRead(std::move(*read));
    });
    reader->start();
}

void AppModel::FamilyMirror::tookWholeRead(FamilyStoreSession::WholeRead read)
{
    const Transition transition(m_);
    m_.takeInOutsideEdits();
    // What another app deleted was asked for with the rows.
    if (read.deletedByOthers) {
        deletedElsewhere_ = *read.deletedByOthers;
        deletionsFresh_ = true;
    }
    applyRead(session_->take(std::move(read)));
    if (std::exchange(refreshAfterRead_, false))
        refreshFromFamily();
    // The sync asked for meanwhile runs now.
    if (publicationPending_ && !publicationTimer_.isActive())
        publicationTimer_.start();
}

void AppModel::FamilyMirror::applyRead(const Result<FamilyStore::Changes>& read)
{
    // A row of ours another app removed outright goes back at the next publication.
    if (session_->takeRemovedOwnRows())
        schedulePublication();
    // Deletions made elsewhere are looked for when a row went, after a whole read, and
    // when more weeks are loaded (a deletion waits for its thing's week): asking every
    // time would read every row of the store.
    const bool rowWent = read && std::any_of(read->rows.cbegin(), read->rows.cend(), [](const FamilyStore::Change& c) {
        return !c.live;
    });
    // The ids are asked for again only when a row went (or a read did not say): more
    // weeks loaded look at the ones known, since asking reads every row of the store.
    const bool look = (!read || read->whole || rowWent) && !std::exchange(deletionsFresh_, false);
    if (look || m_.store().loadedWeeks().size() != deletionsCheckedWeeks_) {
        deletionsCheckedWeeks_ = m_.store().loadedWeeks().size();
        applyDeletesFromFamily(look);
    }
    noteFamilyState();
    // A read that failed says nothing about what is there: the rows, their slots and
    // the selection stay as the last good read left them.
    if (!read)
        return;
    ++familyRefreshes_;

    const QString own = FamilyPaths::plannerTag();
    // The other apps' rows: all of them after a whole read, else the last ones with
    // what changed since.
    QList<SharedThing> others;
    QHash<QString, SharedThing> planned;
    if (read->whole) {
        for (const FamilyStore::Change& change : read->rows) {
            if (change.live && change.row.sourceApp != own)
                others.append(change.row);
        }
    } else {
        // Only rows of other apps can be among them; the planner's own are not walked.
        QHash<QString, const FamilyStore::Change*> changed;
        for (const FamilyStore::Change& change : read->rows) {
            if (change.row.sourceApp != own || !change.live)
                changed.insert(change.row.id, &change);
        }
        if (!changed.isEmpty()) {
            others.reserve(m_.otherApps().familyThings().size() + changed.size());
            for (const SharedThing& thing : std::as_const(m_.otherApps().familyThings())) {
                const auto it = changed.find(thing.id);
                if (it == changed.end()) {
                    others.append(thing);
                    continue;
                }
                if ((*it)->live && (*it)->row.sourceApp != own)
                    others.append((*it)->row);
                changed.erase(it);
            }
            for (const FamilyStore::Change& change : read->rows) {
                if (changed.contains(change.row.id) && change.live && change.row.sourceApp != own)
                    others.append(change.row);
            }
        } else {
            others = m_.otherApps().familyThings();
        }
    }
    for (const FamilyStore::Change& change : read->rows) {
        // A row that still holds what we published brings nothing back.
        if (change.live && change.row.sourceApp == own && !change.publisherWroteLast)
            planned.insert(change.row.id, change.row);
    }
    if (m_.otherApps().setFamilyThings(session_->withWaiting(others)) || read->whole)
        m_.otherApps().forgetGone();
    mergeOwnRows(planned);
}

// Takes into the plan what the store changed of these own rows (by sync id).
void AppModel::FamilyMirror::mergeOwnRows(const QHash<QString, SharedThing>& planned)
{
    if (planned.isEmpty())
        return;
    // Each field of an own row that only the other app changed since the base comes
    // into the plan; where the plan changed it too, the plan's stays and is published.
    QSet<QString> wanted;
    for (auto it = planned.cbegin(); it != planned.cend(); ++it)
        wanted.insert(it.key());
    const QHash<QString, Found> index = ownThings(wanted);
    QHash<QUuid, CopyBack> copies;
    QHash<QString, FamilyStoreSession::Take::Theirs> theirs;
    QList<std::pair<QUuid, Place>> moves;
    for (auto it = planned.cbegin(); it != planned.cend(); ++it) {
        const auto found = index.constFind(it.key());
        if (found == index.cend())
            continue;
        FamilyStoreSession::Take take =
            session_->merge(it.key(), agreedOf(found->thing, found->place), FamilyStore::Agreed::of(*it), it->cut);
        if (!take.theirs.isEmpty())
            theirs.insert(it.key(), take.theirs);
        else
            theirsSaid_.remove(it.key());
        std::optional<Place> movedTo;
        if (take.day) {
            if (const auto day = Day::fromIso(*take.day))
                movedTo = Place::onDay(*day);
            take.day.reset();
        }
        // Its day taken away there: an undated thing of the plan stands in a list. With
        // none to take it, it keeps its day, and the next publication gives it back.
        if (take.undated && !m_.planner().lists.isEmpty())
            movedTo = Place::inList(0);
        take.undated = false;
        if (movedTo)
            moves.append({found->thing.id, *movedTo});
        CopyBack copy = oneLineCopy(it.key(), *it, std::move(take));
        Thing changed = found->thing;
        const bool copied = copy.applyTo(changed);
        // Where the plan now holds what the row holds, both sides agree.
        session_->settled(it.key(), agreedOf(changed, movedTo.value_or(found->place)), FamilyStore::Agreed::of(*it));
        if (copied)
            copies.insert(found->thing.id, std::move(copy));
    }
    if (copies.isEmpty() && moves.isEmpty()) {
        keepTheirs(theirs);
        return;
    }
    tookFromFamily_ = true;
    // A thing moved to a week not loaded: that week is read first, so its file keeps
    // what it holds.
    for (const auto& [id, place] : moves) {
        const std::optional<Day> day = place.day();
        if (day && !m_.store().loadedWeeks().contains(day->monday()))
            m_.d_->readPlanFiles([day](PlannerStore& store, Planner& plan) { store.loadWeek(day->monday(), plan); });
    }
    Planner next = m_.planner();
    changeThings<CopyBack>(next, copies, [](Thing& thing, const CopyBack& copy) { return copy.applyTo(thing); });
    for (const auto& [id, place] : moves)
        next.move(id, place);
    m_.d_->setPlanner(std::move(next));
    if (std::any_of(copies.cbegin(), copies.cend(), [](const CopyBack& copy) { return copy.reworded; }))
        schedulePublication();
    // A sibling's edit is no undo step: undo must not take it back and publish that.
    if (!copies.isEmpty() && (!m_.undoStack().isEmpty() || !m_.redoStack().isEmpty())) {
        QList<CopyBack> edits = copies.values();
        m_.d_->patchSnapshots([&](Planner& snapshot) {
            QSet<QString> ids;
            for (const CopyBack& copy : edits)
                ids.insert(copy.syncID);
            const QHash<QString, Found> there = bySyncID(snapshot, ids);
            QHash<QUuid, CopyBack> mine;
            for (const CopyBack& copy : edits) {
                if (const auto thing = there.constFind(copy.syncID); thing != there.cend())
                    mine.insert(thing->thing.id, copy);
            }
            changeThings<CopyBack>(snapshot, mine, [](Thing& thing, const CopyBack& copy) { return copy.applyTo(thing); });
        });
    }
    m_.d_->save(false);
    keepTheirs(theirs);
}

void AppModel::FamilyMirror::keepTheirs(const QHash<QString, FamilyStoreSession::Take::Theirs>& theirs)
{
    // Each value is said once, however often it is met again before a publication
    // writes over it.
    QHash<QString, FamilyStoreSession::Take::Theirs> fresh;
    for (auto it = theirs.cbegin(); it != theirs.cend(); ++it) {
        if (theirsSaid_.value(it.key()) == *it)
            continue;
        theirsSaid_.insert(it.key(), *it);
        fresh.insert(it.key(), *it);
    }
    if (fresh.isEmpty())
        return;
    QSet<QString> ids;
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
        ids.insert(it.key());
    const QHash<QString, Found> index = ownThings(ids);
    // The plan with their values instead: one undo step away, so that undo takes them.
    Planner instead = m_.planner();
    QString said;
    // Who wrote the row is not kept: as for a deletion, the to-do app is named.
    const QString app = QStringLiteral("Pemby Todo");
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
        const auto found = index.constFind(it.key());
        if (found == index.cend())
            continue;
        const FamilyStoreSession::Take::Theirs& value = *it;
        instead.update(found->thing.id, [&](Thing& thing) {
            if (value.title)
                thing.title = pemby::titleText(*value.title);
            if (value.note) {
                thing.noteID = value.note->first;
                thing.note = value.note->second;
            }
            if (value.steps)
                thing.steps = pemby::plannerSteps(*value.steps);
        });
        if (value.day) {
            const std::optional<Day> day = *value.day ? Day::fromIso(**value.day) : std::nullopt;
            if (day)
                instead.move(found->thing.id, Place::onDay(*day));
            else if (!instead.lists.isEmpty())
                instead.move(found->thing.id, Place::inList(0));
        }
        // The store's value, in the log as well: the toast goes after a few seconds.
        if (value.title)
            qCInfo(lcSync).noquote() << app << "renamed" << it.key() << "to" << *value.title
                                     << "at the same time; the plan's title stays:" << found->thing.title;
        if (value.note)
            qCInfo(lcSync).noquote() << app << "changed the note of" << it.key() << "to" << value.note->second
                                     << "at the same time; the plan's note stays";
        if (value.steps)
            qCInfo(lcSync).noquote() << app << "changed the steps of" << it.key() << "to"
                                     << pemby::encodeSharedSteps(*value.steps)
                                     << "at the same time; the plan's steps stay";
        if (value.day)
            qCInfo(lcSync).noquote() << app << "moved" << it.key() << "to" << value.day->value_or("no day")
                                     << "at the same time; the plan's day stays";
        if (!said.isEmpty())
            continue;
        if (value.title) {
            said = app + QStringLiteral(" renamed it to \u201c") + pemby::titleText(*value.title)
                + QStringLiteral("\u201d at the same time.");
        } else if (value.note) {
            const QString firstLine = pemby::titleText(value.note->second.section(u'\n', 0, 0));
            said = firstLine.isEmpty() ? app + QStringLiteral(" cleared its note at the same time.")
                                       : app + QStringLiteral(" changed its note to \u201c")
                    + (firstLine.size() > 40 ? firstLine.left(39) + u'\u2026' : firstLine)
                    + QStringLiteral("\u201d at the same time.");
        } else if (value.steps) {
            said = app + QStringLiteral(" changed its steps at the same time.");
        } else {
            const std::optional<Day> day = *value.day ? Day::fromIso(**value.day) : std::nullopt;
            said = app + QStringLiteral(" moved it to ") + (day ? m_.label(Place::onDay(*day)) : QStringLiteral("a list"))
                + QStringLiteral(" at the same time.");
        }
    }
    if (said.isEmpty() || instead == m_.planner())
        return;
    if (fresh.size() > 1)
        said = app + QStringLiteral(" changed ") + QString::number(fresh.size())
            + QStringLiteral(" of these at the same time.");
    m_.d_->keepForUndo(instead);
    m_.showToast(said + u' ' + pemby::undoShortcutText() + QStringLiteral(" to use theirs."));
}

// Removes own things that another app deleted, one undo step each; a thing changed
// here since the base stays.
void AppModel::FamilyMirror::applyDeletesFromFamily(bool look)
{
    if (look || !deletedElsewhere_) {
        const Result<QStringList> deleted = m_.familyStore().deletedByOthers(FamilyPaths::plannerTag());
        if (!deleted)
            return;
        deletedElsewhere_ = *deleted;
    }
    const QStringList deleted = *deletedElsewhere_;
    QStringList waiting;
    for (const QString& id : deleted) {
        // Not loaded: left for a later refresh, when its week is.
        const auto thing = m_.planner().thingWithSyncID(id);
        if (!thing) {
            waiting.append(id);
            continue;
        }
        // Taken over before the thing goes: a deletion left standing would take the
        // thing away again after an undo brought it back. Not taken over now, it is
        // tried again at the next refresh.
        if (m_.familyStore().acknowledgeDelete(id).isFailed()) {
            waiting.append(id);
            continue;
        }
        // Deleted there but changed here since the base, or being renamed here right now:
        // the thing stays (with what is typed, once it is), and the next publication
        // brings its row back.
        const auto location = m_.planner().locate(thing->id);
        const auto base = session_->base(id);
        const bool renaming = m_.editing() && m_.editing()->isThing() && m_.editing()->thingID() == thing->id;
        if (renaming || (location && base && !(agreedOf(*thing, location->place) == *base))) {
            schedulePublication();
            continue;
        }
        m_.commit([&](Planner& plan) { plan.remove(thing->id); });
        m_.selection().setIDs(QSet<QUuid>(m_.selection().ids()).subtract({thing->id}));
        if (m_.opened() == thing->id)
            m_.setOpened(std::nullopt);
        m_.showToast(QStringLiteral("Deleted in Pemby Todo. ") + pemby::ifThatWasAMistake());
    }
    deletedElsewhere_ = waiting;
}

// After the store was used: the footnote follows its state, and a file opened anew
// gets everything published again.
void AppModel::FamilyMirror::noteFamilyState()
{
    keepHouse();
    m_.news().setSyncError(m_.familyStore().failure());
    m_.assign(othersWait_, session_->othersWait(), m_.news(), &FootnoteNews::syncErrorChanged);
    const int generation = m_.familyStore().generation();
    if (generation == familyGeneration_)
        return;
    familyGeneration_ = generation;
    // Another file took the old one's place: it holds none of what we published, and
    // other apps' rows of its own; nothing is agreed with it yet.
    qCInfo(lcSync) << "the family store was opened again; publishing to it";
    session_->forget();
    theirsSaid_.clear();
    schedulePublication();
    QTimer::singleShot(0, &m_, [this] { refreshFromFamily(); });
}

void AppModel::FamilyMirror::keepHouse()
{
    if (!housekeeping_.isActive() && m_.familyStore().housekeepingLeft())
        housekeeping_.start();
}

// Looks at the store's file, which siblings may delete or replace.
void AppModel::FamilyMirror::checkFamilyStore()
{
    if (wholeReader_)
        return;
    m_.familyStore().check();
    noteFamilyState();
}
