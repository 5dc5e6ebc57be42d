// What the saves could not write when the app quits: the plan's files after a failed
// save and the notes that could not be written go into a recovery file, which the
// next start names in the footnote.
#include "appmodel.h"
#include "appmodelstate.h"
#include "logcategories.h"
#include "markdown.h"
#include "notesmodel.h"
#include "recoveryfile.h"
#include "textfile.h"

#include <QDir>
#include <QSettings>

#include <algorithm>

namespace {

// Where the file the last quit wrote is kept until the next start has named it.
const QString recoveryKey = QStringLiteral("unsaved.file");

} // namespace

QList<UnsavedText> AppModel::State::unsavedPlan() const
{
    if (!planUnsaved || !writesFiles)
        return {};
    QList<UnsavedText> pieces;
    // Both sides in the writer's one form, so only a difference in what they hold
    // counts, not how the file was laid out by hand.
    const auto compare = [&](const QString& what, const QString& name, const QString& ours, bool oursEmpty,
                             const std::function<QString(const QString& disk)>& asWritten) {
        // A file the plan leaves empty keeps no text of the user's.
        if (oursEmpty)
            return;
        const QString path = QDir(store.folder()).filePath(name);
        const pemby::TextFile disk = pemby::readTextFile(path);
        if (disk.state == pemby::TextFile::State::Read && asWritten(disk.text) == ours)
            return;
        pieces.append(UnsavedText{what, path, ours});
    };

    QList<Day> weeks = store.loadedWeeks().values();
    std::sort(weeks.begin(), weeks.end());
    for (const Day monday : weeks) {
        const WeekContent week = Markdown::weekOf(monday, planner);
        const bool empty = std::all_of(week.days.cbegin(), week.days.cend(), [](const auto& day) { return day.isEmpty(); });
        compare(QStringLiteral("The week from ") + monday.iso(), Markdown::weekFileName(monday),
                Markdown::encodeWeek(monday, week), empty,
                [monday](const QString& disk) { return Markdown::encodeWeek(monday, Markdown::decodeWeek(disk, monday)); });
    }
    QList<MonthKey> months = store.loadedMonths().values();
    std::sort(months.begin(), months.end());
    for (const MonthKey month : months) {
        const QList<Thing> things = planner.things(Place::inMonth(month));
        compare(QStringLiteral("The month ") + month.toString(), Markdown::monthFileName(month),
                Markdown::encodeMonth(month, things), things.isEmpty(),
                [month](const QString& disk) { return Markdown::encodeMonth(month, Markdown::decodeMonth(disk)); });
    }
    // What a folder without a lists file gives.
    const bool noLists = planner.lists.isEmpty()
        || planner.lists == QList<EventuallyList>{EventuallyList{Planner::defaultListNames().first(), {}}};
    compare(QStringLiteral("The lists"), Markdown::listsFileName(), Markdown::encodeLists(planner.lists), noLists,
            [](const QString& disk) { return Markdown::encodeLists(Markdown::decodeLists(disk)); });
    compare(QStringLiteral("The repeat rules"), Markdown::repeatsFileName(), Markdown::encodeRepeats(planner.repeats),
            planner.repeats.isEmpty(),
            [](const QString& disk) { return Markdown::encodeRepeats(Markdown::decodeRepeats(disk)); });
    return pieces;
}

QList<UnsavedText> AppModel::unsavedWork() const
{
    return d_->unsavedPlan() + d_->notes->unsaved();
}

std::optional<QString> AppModel::keepUnsaved(const QList<UnsavedText>& alsoUnsaved)
{
    const QList<UnsavedText> pieces = unsavedWork() + alsoUnsaved;
    if (pieces.isEmpty() || !d_->writesFiles)
        return std::nullopt;
    const QDateTime when = d_->now();
    for (const QString& folder : std::as_const(d_->recoveryFolders)) {
        if (folder.isEmpty())
            continue;
        const Result<QString> written = RecoveryFile::write(folder, pieces, when);
        if (!written) {
            qCWarning(lcStore) << "couldn't keep what was not saved:" << written.errorText();
            continue;
        }
        qCWarning(lcStore) << "what could not be saved is in" << *written;
        d_->defaults->setValue(recoveryKey, *written);
        d_->defaults->sync();
        return *written;
    }
    qCCritical(lcStore) << "what could not be saved is lost:" << pieces.size() << "pieces";
    return std::nullopt;
}

const std::optional<QString>& AppModel::recoveryFile() const
{
    return news().recoveryFile();
}

void AppModel::State::takeRecoveryFile()
{
    const QString kept = defaults->value(recoveryKey).toString();
    if (kept.isEmpty())
        return;
    if (pemby::entryExists(kept))
        model.news().setRecoveryFile(std::optional<QString>(kept));
    else
        forgetRecoveryFile();
}

void AppModel::State::forgetRecoveryFile()
{
    defaults->remove(recoveryKey);
    // The footnote's text, which follows the save error's signal.
    model.news().setRecoveryFile(std::optional<QString>());
}
