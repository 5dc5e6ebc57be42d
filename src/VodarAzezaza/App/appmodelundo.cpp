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
    d_->setPlanner(std::move(next));
    d_->patchSnapshots(change);
    d_->save(true);
}

void AppModel::setSaveError(const std::optional<QString>& error)
{
    news().setSaveError(error);
}

PlannerStore::FilesRead AppModel::State::readPlanFiles(const std::function<void(PlannerStore&, Planner&)>& read)
{
    Planner next = planner;
    read(store, next);
    // Whatever the store read behind the model's back comes along here too.
    PlannerStore::FilesRead files = store.takeFilesRead();
    if (!files.isEmpty()) {
        // The snapshots take what the files brought: a file changed outside merged
        // with each snapshot's own version of it, so that undo takes back the planner's
        // edits and never the other side's; a file read for the first time as it is.
        patchSnapshots([&](Planner& snapshot) {
            const PlannerStore::FilesRead merged = store.carryInto(snapshot, next);
            carryFiles(snapshot, next, files, merged);
        });
        // Lines written elsewhere may lack a sync id, or repeat one: they get theirs in
        // the plan and in the snapshots alike.
        model.mirror_->ensureSyncIDs(next, true);
    }
    setPlanner(std::move(next));
    model.news().setSkippedPlanFiles(store.skippedFiles());
    if (store.takeSearchedChanged())
        model.search().searchedReadAgain();
    takeStoreNotices();
    return files;
}

void AppModel::State::takeStoreNotices()
{
    const QList<PlannerStore::Notice> notices = store.takeNotices();
    std::optional<PlannerStore::Notice> notice = model.news().fileNotice();
    // The newest that names a conflict copy says most: the user has a file to look at.
    for (const PlannerStore::Notice& n : notices) {
        if (!n.copy.isEmpty() || !notice || notice->copy.isEmpty())
            notice = n;
    }
    // A copy the user dealt with (deleted, renamed) is no news.
    if (notice && !notice->copy.isEmpty() && !pemby::entryExists(store.folder() + u'/' + notice->copy))
        notice.reset();
    // The footnote's text, which follows the save error's signal.
    model.news().setFileNotice(notice);
}

// The oldest goes past the limit; what was undone can no longer be redone.
void AppModel::State::keepForUndo(Planner before)
{
    undoStack.append(std::move(before));
    if (undoStack.size() > undoLimit)
        undoStack.removeFirst();
    redoStack.clear();
}

// Runs a change that is no undo step on every snapshot of both stacks as well.
void AppModel::State::patchSnapshots(const std::function<void(Planner&)>& change)
{
    for (Planner& snapshot : undoStack)
        change(snapshot);
    for (Planner& snapshot : redoStack)
        change(snapshot);
}

void AppModel::commit(const std::function<void(Planner&)>& change)
{
    const Transition transition(*this);
    Planner next = d_->planner;
    change(next);
    if (next == d_->planner)
        return;
    d_->keepForUndo(d_->planner);
    // What the store took in is old news once the user goes on, unless it names a copy
    // still there to look at.
    if (news().fileNotice() && news().fileNotice()->copy.isEmpty())
        news().setFileNotice(std::nullopt);
    // New things get their sync ids in the same change, so observers hear of it once.
    mirror_->ensureSyncIDs(next);
    replace(d_->planner, std::move(next), *this, &AppModel::plannerChanged);
    d_->save(true);
    // What the last quit could not save was news until the user went on and it worked.
    if (news().recoveryFile() && !d_->planUnsaved)
        d_->forgetRecoveryFile();
}

// Writes the plan, keeps the reminders in step and, when `broadcast`, schedules the
// family sync. A failure becomes the save error.
void AppModel::State::save(bool broadcast)
{
    model.mirror_->ensureSyncIDs();
    using Outside = PlannerStore::OutsideChange;
    Status saved = writesFiles ? store.save(planner, Outside::TakeIn) : Status{};
    // A file changed on disk since it was read: what changed there is merged into the
    // plan, and the save goes again and writes both. A file that keeps changing under
    // the saves is left as it is at last, the plan's version kept beside it.
    for (int round = 1; writesFiles && store.hasOutsideChanges(); ++round) {
        rereadChangedFiles();
        model.mirror_->ensureSyncIDs();
        saved = store.save(planner, round < 3 ? Outside::TakeIn : Outside::KeepBeside);
    }
    planUnsaved = !saved;
    if (saved) {
        model.mirror_->syncIDsSaved();
        model.news().setSaveError(std::optional<QString>());
        reminders->follow(planner, store.loadedWeeks(), now());
    } else {
        qCWarning(lcStore) << "save failed:" << saved.errorText();
        const QString text = QStringLiteral("Couldn't save to ") + QDir(store.folder()).dirName() + QStringLiteral(": ")
            + saved.errorText();
        model.news().setSaveError(std::optional<QString>(text));
    }
    // What was taken in is written now, as far as the files let it.
    if (writesFiles) {
        (void)store.takeWriteWanted();
        model.mirror_->staleCopiesWritten();
    }
    // A sync tool's copy goes to the trash once the save wrote what it held.
    takeStoreNotices();
    if (broadcast)
        model.schedulePublication();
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
        d_->rereadChangedFiles();
        d_->save(true);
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
    d_->restore(d_->undoStack, d_->redoStack);
}

void AppModel::redo()
{
    const Transition transition(*this);
    d_->restore(d_->redoStack, d_->undoStack);
}

// Undo and redo: the newest plan of `from` becomes the plan, the plan goes onto `to`.
void AppModel::State::restore(QList<Planner>& from, QList<Planner>& to)
{
    if (from.isEmpty())
        return;
    Planner entry = from.takeLast();
    to.append(planner);
    // What the restored plan no longer holds stops being selected, opened or edited
    // as the transition ends.
    setPlanner(std::move(entry));
    anchorFollowsSelection = true;
    save(true);
}
