// The sibling apps' things for today: shown beside the planner's own, changed straight
// in the family store (never copied into the plan, never undoable here), each change
// announced and followed by a fresh read of the store.
#include "otherapps.h"

#include "appmodel.h"
#include "familystoresession.h"
#include "familypaths.h"
#include "thingnotes.h"
#include "transitionscope.h"

#include "appsettings.h"
#include "familystore.h"
#include "logcategories.h"
#include "textutil.h"

#include <QSet>

#include <algorithm>

namespace {

// The store's reason when it refused the change.
std::optional<QString> failureOf(const FamilyStore::Answer& answer)
{
    return answer.isFailed() ? std::optional<QString>(answer.error) : std::nullopt;
}

} // namespace

OtherApps::OtherApps(TransitionScope& scope, AppSettings& file, FamilyStoreSession& session, const QMap<QString, int>& storedSlots,
                     AppModel& model)
    : scope_(scope)
    , file_(file)
    , session_(session)
    , model_(model)
    , externalSlots_(storedSlots)
{
    scope_.join(staticMetaObject, transitionRank);
}

bool OtherApps::setFamilyThings(const QList<SharedThing>& rows)
{
    return scope_.assign(this, familyThings_, rows, &OtherApps::familyThingsChanged);
}

// Most refreshes find no slots to look after: a sibling's change then costs no look at
// every row.
void OtherApps::forgetGone()
{
    if (!externalSlots_.isEmpty()) {
        QSet<QString> present;
        present.reserve(familyThings_.size());
        for (const SharedThing& row : std::as_const(familyThings_))
            present.insert(row.id);
        QMap<QString, int> kept;
        for (auto it = externalSlots_.cbegin(); it != externalSlots_.cend(); ++it) {
            if (present.contains(it.key()))
                kept.insert(it.key(), *it);
        }
        if (kept.size() != externalSlots_.size())
            setExternalSlots(kept);
    }
    if (selectedExternal_) {
        const QList<SharedThing> shown = todayFromOthers();
        if (std::none_of(shown.cbegin(), shown.cend(), [&](const SharedThing& t) { return t.id == *selectedExternal_; }))
            setSelectedExternal(std::nullopt);
    }
}

const QList<SharedThing>& OtherApps::familyThings() const
{
    return familyThings_;
}

const QMap<QString, SharedThing>& OtherApps::tickedExternal() const
{
    return tickedExternal_;
}

const QMap<QString, int>& OtherApps::externalSlots() const
{
    return externalSlots_;
}

const std::optional<QString>& OtherApps::selectedExternal() const
{
    return selectedExternal_;
}

void OtherApps::setSelectedExternal(const std::optional<QString>& id)
{
    scope_.assign(this, selectedExternal_, id, &OtherApps::selectedExternalChanged);
}

QString OtherApps::appName(const QString& sourceApp)
{
    return sourceApp == u"todo" ? QStringLiteral("Pemby Todo") : sourceApp;
}

QList<TodayRow> OtherApps::rows(const QList<Thing>& mine, const QList<SharedThing>& others) const
{
    return todayRows(mine, others, externalSlots_);
}

QList<SharedThing> OtherApps::todayFromOthers() const
{
    const QString day = model_.today().iso();
    QList<SharedThing> open;
    QSet<QString> present;
    for (const SharedThing& thing : familyThings_) {
        present.insert(thing.id);
        if (thing.day == day && !thing.done && !tickedExternal_.contains(thing.id))
            open.append(thing);
    }
    // Ticked here, they stay in the column, shown done, until they leave the store.
    QList<SharedThing> ticked;
    for (const SharedThing& thing : tickedExternal_) {
        if (thing.day == day && present.contains(thing.id))
            ticked.append(thing);
    }
    std::stable_sort(ticked.begin(), ticked.end(),
                     [](const SharedThing& a, const SharedThing& b) { return a.title < b.title; });
    return open + ticked;
}

std::optional<SharedThing> OtherApps::externalThing(const QString& id) const
{
    for (const SharedThing& thing : familyThings_) {
        if (thing.id == id)
            return thing;
    }
    if (const auto ticked = tickedExternal_.constFind(id); ticked != tickedExternal_.cend())
        return *ticked;
    return std::nullopt;
}

void OtherApps::toggleExternal(const SharedThing& thing)
{
    const TransitionScope::Guard transition(scope_);
    const bool done = !thing.done;
    const FamilyStore::Answer written = session_.setOthersDone(thing.id, thing.sourceApp, done);
    // Refused, the row goes on showing what the store holds.
    if (!externalChangeFailed(failureOf(written), changeFailedText(thing.sourceApp))) {
        QMap<QString, SharedThing> ticked = tickedExternal_;
        if (done) {
            SharedThing kept = thing;
            kept.done = true;
            ticked.insert(thing.id, kept);
        } else {
            ticked.remove(thing.id);
        }
        scope_.assign(this, tickedExternal_, ticked, &OtherApps::tickedExternalChanged);
        if (written)
            model_.announceToFamily();
    }
    model_.refreshFromFamily();
}

void OtherApps::renameExternal(const SharedThing& thing, const QString& title)
{
    const TransitionScope::Guard transition(scope_);
    const QString trimmed = pemby::titleText(title);
    // A sibling's title with a line break reads as one line in the field: left as it
    // was, it is no rename, and the sibling's text stays its own.
    if (trimmed.isEmpty() || trimmed == pemby::titleText(thing.title))
        return;
    const FamilyStore::Answer written = session_.setOthersTitle(thing.id, thing.sourceApp, trimmed);
    if (!externalChangeFailed(failureOf(written), changeFailedText(thing.sourceApp))) {
        if (tickedExternal_.contains(thing.id)) {
            QMap<QString, SharedThing> ticked = tickedExternal_;
            ticked[thing.id].title = trimmed;
            scope_.assign(this, tickedExternal_, ticked, &OtherApps::tickedExternalChanged);
        }
        if (written)
            model_.announceToFamily();
    }
    model_.refreshFromFamily();
}

void OtherApps::setExternalSteps(const QString& id, const QList<SharedStep>& steps)
{
    const TransitionScope::Guard transition(scope_);
    const auto thing = externalThing(id);
    if (!thing)
        return;
    const FamilyStore::Answer written = model_.familyStore().setSteps(id, steps);
    if (!externalChangeFailed(failureOf(written), changeFailedText(thing->sourceApp))) {
        if (tickedExternal_.contains(id)) {
            QMap<QString, SharedThing> ticked = tickedExternal_;
            ticked[id].steps = steps;
            scope_.assign(this, tickedExternal_, ticked, &OtherApps::tickedExternalChanged);
        }
        if (written)
            model_.announceToFamily();
    }
    model_.refreshFromFamily();
}

void OtherApps::moveExternal(const QString& id, Day day)
{
    const TransitionScope::Guard transition(scope_);
    const auto thing = externalThing(id);
    if (!thing || thing->day == day.iso())
        return;
    const FamilyStore::Answer written = model_.familyStore().setDay(id, day.iso());
    // A row that is gone meanwhile, or that the store refused to change, was not moved,
    // so nothing says it was.
    if (externalChangeFailed(failureOf(written), changeFailedText(thing->sourceApp)) || !written) {
        model_.refreshFromFamily();
        return;
    }
    setSlot(id, std::nullopt);
    model_.announceToFamily();
    model_.refreshFromFamily();
    model_.showToast(QStringLiteral("Moved it in ") + appName(thing->sourceApp) + QStringLiteral(" too."));
}

void OtherApps::deleteExternal(const QString& id)
{
    const TransitionScope::Guard transition(scope_);
    const auto thing = externalThing(id);
    if (!thing)
        return;
    const FamilyStore::Answer written = model_.familyStore().markDeleted(id, FamilyPaths::plannerTag());
    // Refused, the thing is still there: it stays ticked, selected and open.
    if (externalChangeFailed(failureOf(written), changeFailedText(thing->sourceApp))) {
        model_.refreshFromFamily();
        return;
    }
    if (tickedExternal_.contains(id)) {
        QMap<QString, SharedThing> ticked = tickedExternal_;
        ticked.remove(id);
        scope_.assign(this, tickedExternal_, ticked, &OtherApps::tickedExternalChanged);
    }
    if (selectedExternal_ == id)
        setSelectedExternal(std::nullopt);
    if (model_.openedExternal() == id)
        model_.setOpenedExternal(std::nullopt);
    if (model_.editing() == Editing::external(id))
        model_.setEditing(std::nullopt);
    if (written)
        model_.announceToFamily();
    model_.refreshFromFamily();
    if (written)
        model_.showToast(QStringLiteral("Deleted. Gone from ") + appName(thing->sourceApp) + QStringLiteral(" too."));
}

bool OtherApps::saveExternalNote(const QString& id, const std::optional<QByteArray>& rtf, const QString& plain)
{
    const TransitionScope::Guard transition(scope_);
    const auto thing = externalThing(id);
    if (!thing)
        return true;
    // The note id comes from another app's row: it names a file only when it is a UUID
    // (storeNoteFile makes a fresh one otherwise), so a row can never make the planner
    // write or delete outside the notes folder.
    const std::optional<QByteArray> before = model_.thingNotes().files().read(thing->noteID);
    const auto stored = model_.thingNotes().storeNoteFile(thing->noteID, rtf, plain);
    if (!stored)
        return false;
    const FamilyStore::Answer written = model_.familyStore().setNote(id, stored->noteID, stored->note);
    const bool failed = externalChangeFailed(failureOf(written), QStringLiteral("Couldn't save the note: "));
    if (failed) {
        // The row keeps its note, so the file goes back to what the row names.
        if (stored->noteID && stored->noteID != thing->noteID)
            model_.thingNotes().files().remove(stored->noteID);
        if (before && thing->noteID && !model_.thingNotes().writeNote(*thing->noteID, *before))
            qCWarning(lcNotes) << "couldn't put back the note" << *thing->noteID;
    } else if (written) {
        model_.announceToFamily();
    }
    model_.refreshFromFamily();
    return !failed;
}

QString OtherApps::changeFailedText(const QString& sourceApp)
{
    return QStringLiteral("Couldn't change it in ") + appName(sourceApp) + QStringLiteral(": ");
}

// A change of another app's thing that the store refused becomes the save error;
// one that went through ends the error an earlier refusal left. Whether it failed.
// `text` leads the error: "Couldn't change it in Pemby Todo: " and SQLite's reason.
// `failure` is the store's reason when it refused.
bool OtherApps::externalChangeFailed(const std::optional<QString>& failure, const QString& text)
{
    if (!failure) {
        if (externalError_ && model_.saveError() == externalError_)
            model_.setSaveError(std::nullopt);
        externalError_.reset();
        return false;
    }
    qCWarning(lcSync) << "the family store refused a change of another app's thing:" << *failure;
    externalError_ = text + *failure;
    model_.setSaveError(externalError_);
    return true;
}

// Remembers (or forgets, for none) the slot of another app's thing; below 0 is 0.
void OtherApps::setSlot(const QString& id, std::optional<int> slot)
{
    QMap<QString, int> changed = externalSlots_;
    if (slot)
        changed.insert(id, std::max(0, *slot));
    else
        changed.remove(id);
    setExternalSlots(changed);
}

// Stores the slots and writes them all under "order.otherApps", when they changed.
void OtherApps::setExternalSlots(const QMap<QString, int>& remembered)
{
    if (!scope_.assign(this, externalSlots_, remembered, &OtherApps::externalSlotsChanged))
        return;
    // The whole map, every time.
    file_.writeOtherAppSlots(remembered);
}

std::optional<SharedThing> OtherApps::shownSelectedExternal() const
{
    if (!selectedExternal_)
        return std::nullopt;
    for (const SharedThing& thing : todayFromOthers()) {
        if (thing.id == *selectedExternal_)
            return thing;
    }
    return std::nullopt;
}
