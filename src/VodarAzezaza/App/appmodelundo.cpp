// The spine every change of the plan passes through: commit, save, the toast, the
// debounced family sync, and undo and redo of whole plans.
#include "appmodel.h"

#include "appmodelstate.h"
#include "appmodelmirror.h"
#include "logcategories.h"
#include "remindercenter.h"
#include "textfile.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// Gives `map` the entry that `from` has under `key`, or none when it has none. Shared
// maps are only touched when they really differ: every touch copies a whole map.
template <class Map, class K>
void carryEntry(Map& map, const K& key, const Map& from)
{
    const auto theirs = from.constFind(key);
    const auto mine = map.constFind(key);
    if (theirs == from.cend()) {
        if (mine != map.cend())
            map.remove(key);
    } else if (mine == map.cend() || !(*mine == *theirs)) {
        map.insert(key, *theirs);
    }
}

// What the files brought into `from`, carried into an earlier copy of the plan; what
// `merged` says was merged into it already is left as it is.
void carryFiles(Planner& snapshot, const Planner& from, const PlannerStore::FilesRead& files,
                const PlannerStore::FilesRead& merged)
{
    for (const Day monday : files.weeks) {
        if (merged.weeks.contains(monday))
            continue;
        for (int i = 0; i < 7; ++i)
            carryEntry(snapshot.days, monday.adding(i), from.days);
        carryEntry(snapshot.appliedRepeats, monday, from.appliedRepeats);
    }
    for (const MonthKey month : files.months) {
        if (!merged.months.contains(month))
            carryEntry(snapshot.months, month, from.months);
    }
    if (files.lists && !merged.lists && !(snapshot.lists == from.lists))
        snapshot.lists = from.lists;
    if (files.repeats && !merged.repeats && !(snapshot.repeats == from.repeats))
        snapshot.repeats = from.repeats;
}

} // namespace

// Every read of plan files goes through here. Whatever the files brought in is
// carried into the undo and redo snapshots too, so undo never empties a week loaded
// since a snapshot was taken nor reverts an edit made outside.
void AppModel::keepAsSaved(const std::function<void(Planner&)>& change)
{
    const Transition transition(*this);
    Planner next = d_->planner;
    change(next);
    Steps::setPlanner(*this, std::move(next));
    Steps::patchSnapshots(*this, change);
    Steps::save(*this, true);
}

void AppModel::setSaveError(const std::optional<QString>& error)
{
    news().setSaveError(error);
}

PlannerStore::FilesRead AppModel::Steps::readPlanFiles(AppModel& m, const std::function<void(PlannerStore&, Planner&)>& read)
{
    Planner next = m.d_->planner;
    read(m.d_->store, next);
    // Whatever the store read behind the model's back comes along here too.
    PlannerStore::FilesRead files = m.d_->store.takeFilesRead();
    if (!files.isEmpty()) {
        // The snapshots take what the files brought: a file changed outside merged
        // with each snapshot's own version of it, so that undo takes back the planner's
        // edits and never the other side's; a file read for the first time as it is.
        patchSnapshots(m, [&](Planner& snapshot) {
            const PlannerStore::FilesRead merged = m.d_->store.carryInto(snapshot, next);
            carryFiles(snapshot, next, files, merged);
        });
        // Lines written elsewhere may lack a sync id, or repeat one: they get theirs in
        // the plan and in the snapshots alike.
        m.mirror_->ensureSyncIDs(next, true);
    }
    setPlanner(m, std::move(next));
    m.news().setSkippedPlanFiles(m.d_->store.skippedFiles());
    if (m.d_->store.takeSearchedChanged())
        m.search().searchedReadAgain();
    takeStoreNotices(m);
    return files;
}

void AppModel::Steps::takeStoreNotices(AppModel& m)
{
    State& d = *m.d_;
    const QList<PlannerStore::Notice> notices = d.store.takeNotices();
    std::optional<PlannerStore::Notice> notice = m.news().fileNotice();
    // The newest that names a conflict copy says most: the user has a file to look at.
    for (const PlannerStore::Notice& n : notices) {
        if (!n.copy.isEmpty() || !notice || notice->copy.isEmpty())
            notice = n;
    }
    // A copy the user dealt with (deleted, renamed) is no news.
    if (notice && !notice->copy.isEmpty() && !pemby::entryExists(d.store.folder() + u'/' + notice->copy))
        notice.reset();
    // The footnote's text, which follows the save error's signal.
    m.news().setFileNotice(notice);
}

// Runs a change that is no undo step on every snapshot of both stacks as well.
void AppModel::Steps::patchSnapshots(AppModel& m, const std::function<void(Planner&)>& change)
{
    for (Planner& snapshot : m.d_->undoStack)
        change(snapshot);
    for (Planner& snapshot : m.d_->redoStack)
        change(snapshot);
}

void AppModel::commit(const std::function<void(Planner&)>& change)
{
    const Transition transition(*this);
    Planner next = d_->planner;
    change(next);
    if (next == d_->planner)
        return;
    d_->undoStack.append(d_->planner);
    if (d_->undoStack.size() > undoLimit)
        d_->undoStack.removeFirst();
    d_->redoStack.clear();
    // What the store took in is old news once the user goes on, unless it names a copy
    // still there to look at.
    if (news().fileNotice() && news().fileNotice()->copy.isEmpty())
        news().setFileNotice(std::nullopt);
    // New things get their sync ids in the same change, so observers hear of it once.
    mirror_->ensureSyncIDs(next);
    replace(d_->planner, std::move(next), *this, &AppModel::plannerChanged);
    Steps::save(*this, true);
    // What the last quit could not save was news until the user went on and it worked.
    if (news().recoveryFile() && !d_->planUnsaved)
        Steps::forgetRecoveryFile(*this);
}

// Writes the plan, keeps the reminders in step and, when `broadcast`, schedules the
// family sync. A failure becomes the save error.
void AppModel::Steps::save(AppModel& m, bool broadcast)
{
    State& d = *m.d_;
    m.mirror_->ensureSyncIDs();
    using Outside = PlannerStore::OutsideChange;
    Status saved = d.writesFiles ? m.d_->store.save(d.planner, Outside::TakeIn) : Status{};
    // A file changed on disk since it was read: what changed there is merged into the
    // plan, and the save goes again and writes both. A file that keeps changing under
    // the saves is left as it is at last, the plan's version kept beside it.
    for (int round = 1; d.writesFiles && m.d_->store.hasOutsideChanges(); ++round) {
        rereadChangedFiles(m);
        m.mirror_->ensureSyncIDs();
        saved = m.d_->store.save(d.planner, round < 3 ? Outside::TakeIn : Outside::KeepBeside);
    }
    d.planUnsaved = !saved;
    if (saved) {
        m.mirror_->syncIDsSaved();
        m.news().setSaveError(std::optional<QString>());
        d.reminders->follow(d.planner, d.store.loadedWeeks(), now(m));
    } else {
        qCWarning(lcStore) << "save failed:" << saved.errorText();
        const QString text = QStringLiteral("Couldn't save to ") + QDir(m.d_->store.folder()).dirName() + QStringLiteral(": ")
            + saved.errorText();
        m.news().setSaveError(std::optional<QString>(text));
    }
    // What was taken in is written now, as far as the files let it.
    if (d.writesFiles) {
        (void)m.d_->store.takeWriteWanted();
        m.mirror_->staleCopiesWritten();
    }
    // A sync tool's copy goes to the trash once the save wrote what it held.
    takeStoreNotices(m);
    if (broadcast)
        m.schedulePublication();
}

void AppModel::schedulePublication()
{
    mirror_->schedulePublication();
}

void AppModel::flushPublication()
{
    // The sync ids given to lines read since the last save (a line written by hand) are
    // published already. They go into their files before the app quits: else the next
    // start gives those lines new ids, and what a sibling does to the published rows
    // meanwhile is lost with them. What was written outside since the last look comes
    // in first, so the save writes over nothing it has not read instead of keeping a
    // copy of a conflict. A save already refused is left to the user, who is told of
    // it: trying again on the way out would only make another copy.
    if (mirror_->syncIDsUnsaved() && !news().saveError()) {
        const Transition transition(*this);
        Steps::rereadChangedFiles(*this);
        Steps::save(*this, true);
    }
    mirror_->flush();
}

void AppModel::showToast(const QString& toast)
{
    const Transition transition(*this);
    news().showToast(toast);
}

void AppModel::undo()
{
    const Transition transition(*this);
    Steps::restore(*this, d_->undoStack, d_->redoStack);
}

void AppModel::redo()
{
    const Transition transition(*this);
    Steps::restore(*this, d_->redoStack, d_->undoStack);
}

// Undo and redo: the newest plan of `from` becomes the plan, the plan goes onto `to`.
void AppModel::Steps::restore(AppModel& m, QList<Planner>& from, QList<Planner>& to)
{
    if (from.isEmpty())
        return;
    Planner entry = from.takeLast();
    to.append(m.d_->planner);
    // What the restored plan no longer holds stops being selected, opened or edited
    // as the transition ends.
    setPlanner(m, std::move(entry));
    m.d_->anchorFollowsSelection = true;
    save(m, true);
}
