#include "thingnotefiles.h"

#include "logcategories.h"
#include "textutil.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Far beyond any note with pictures; a larger file is not one of ours.
constexpr qint64 maxNoteBytes = 64 * 1024 * 1024;

// Note ids end up in paths; only a UUID names a file, and only inside the folder.
bool namesAFile(const std::optional<QString>& noteID)
{
    return noteID && pemby::isUuidText(*noteID);
}

} // namespace

ThingNoteFiles::ThingNoteFiles(QString folder, bool writes) : folder_(std::move(folder)), writes_(writes) {}

QString ThingNoteFiles::pathOf(const QString& noteID) const
{
    if (!pemby::isUuidText(noteID))
        return {};
    return folder_ + u'/' + noteID + QStringLiteral(".rtf");
}

std::optional<QByteArray> ThingNoteFiles::read(const std::optional<QString>& noteID) const
{
    return readFile(noteID, true);
}

std::optional<QByteArray> ThingNoteFiles::peek(const std::optional<QString>& noteID) const
{
    return readFile(noteID, false);
}

std::optional<QByteArray> ThingNoteFiles::readFile(const std::optional<QString>& noteID, bool remember) const
{
    if (!namesAFile(noteID))
        return std::nullopt;
    const QString path = pathOf(*noteID);
    if (remember) {
        // Whoever reads the note now holds what the file holds.
        conflicts_.remove(*noteID);
        seen_.remove(*noteID);
    }
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    std::optional<pemby::FileStamp> stamp;
    Result<QByteArray> bytes = pemby::readBytes(path, maxNoteBytes, pemby::Links::Refuse, stamp);
    if (!bytes) {
        qCWarning(lcNotes) << "couldn't read the note" << path << bytes.errorText();
        return std::nullopt;
    }
    if (remember && stamp)
        seen_.insert(*noteID, pemby::Expected::file(*stamp, *bytes));
    return std::move(bytes).value();
}

void ThingNoteFiles::remove(const std::optional<QString>& noteID) const
{
    if (!namesAFile(noteID) || !writes_)
        return;
    const QString path = pathOf(*noteID);
    seen_.remove(*noteID);
    conflicts_.remove(*noteID);
    if (pemby::entryExists(path) && !QFile::remove(path))
        qCWarning(lcNotes) << "couldn't remove the note" << path;
}

Status ThingNoteFiles::write(const QString& noteID, const QByteArray& rtf) const
{
    Refused refused = Refused::none;
    return writeExpecting(noteID, rtf, &refused);
}

Status ThingNoteFiles::writeExpecting(const QString& noteID, const QByteArray& rtf, Refused* refused) const
{
    if (!pemby::isUuidText(noteID))
        return Error{QStringLiteral("the note id is not valid")};
    if (!writes_)
        return Error{QStringLiteral("this run writes no files")};
    if (const Status made = pemby::makeFolder(folder_); !made)
        return made;
    const QString path = pathOf(noteID);
    const QString name = QFileInfo(path).fileName();
    // The sibling apps and sync clients write these files too: a file that is not as
    // it was seen here is theirs, and stays.
    pemby::WriteResult written = pemby::writeFileAtomic(path, rtf, seen_.value(noteID, pemby::Expected::anything()));
    if (written.outcome == pemby::WriteResult::Outcome::ChangedOutside) {
        // Deleted elsewhere: nothing of theirs to keep, so the note is written again.
        // What is no file at all is no one's note either, and is not written through.
        if (!pemby::entryExists(path)) {
            written = pemby::writeFileAtomic(path, rtf, pemby::Expected::nothing());
        } else if (const QFileInfo entry(path); entry.isSymLink() || !entry.isFile()) {
            return Error{QStringLiteral("couldn't write %1 (it is not a file)").arg(name)};
        }
    }
    switch (written.outcome) {
    case pemby::WriteResult::Outcome::Written:
        if (written.stamp)
            seen_.insert(noteID, pemby::Expected::file(*written.stamp, rtf));
        else
            seen_.remove(noteID);
        return {};
    case pemby::WriteResult::Outcome::ChangedOutside:
        *refused = Refused::changed;
        return Error{QStringLiteral("%1 was changed elsewhere").arg(name)};
    case pemby::WriteResult::Outcome::ReadOnly:
        *refused = Refused::readOnly;
        return Error{QStringLiteral("%1 is read-only").arg(name)};
    case pemby::WriteResult::Outcome::Failed:
        break;
    }
    return Error{QStringLiteral("couldn't write %1 (%2)").arg(name, written.errorText())};
}

Result<ThingNoteFiles::Stored> ThingNoteFiles::store(const std::optional<QString>& currentID,
                                                     const std::optional<QByteArray>& rtf, const QString& plain) const
{
    const QString text = pemby::trimWhitespace(plain);
    if (text.isEmpty()) {
        remove(currentID);
        return Stored{};
    }
    // Text that came without its rich text is a note the editor failed to write out;
    // dropping the old file for it would lose the note.
    if (!rtf)
        return Error{QStringLiteral("its rich text could not be made")};
    const QString noteID = namesAFile(currentID) ? *currentID : pemby::newUuidLower();
    const QString path = pathOf(noteID);

    // Until the kept file changes again, our text goes on into the same copy.
    if (const auto conflict = conflicts_.constFind(noteID);
        conflict != conflicts_.cend() && pemby::fileStamp(path) == conflict->outside) {
        const Conflict kept = *conflict;
        if (const Status written = write(kept.copyID, *rtf); !written)
            return Error{written.errorText()};
        return Stored{noteID, text, kept.copyID, kept.readOnly};
    }
    conflicts_.remove(noteID);

    Refused refused = Refused::none;
    const Status written = writeExpecting(noteID, *rtf, &refused);
    if (written)
        return Stored{noteID, text, std::nullopt, false};
    if (refused == Refused::none)
        return Error{written.errorText()};
    // Theirs stays under the note's name; ours goes beside it, as private as theirs.
    const auto outside = pemby::fileStamp(path);
    const QString copyID = pemby::newUuidLower();
    const QString copyPath = pathOf(copyID);
    const pemby::WriteResult copied =
        pemby::writeFileAtomic(copyPath, *rtf, pemby::Expected::nothing(), pemby::copyMode(path));
    if (!copied)
        return Error{QStringLiteral("%1, and your version couldn't be written beside it (%2)")
                         .arg(written.errorText(), copied.errorText())};
    qCWarning(lcNotes) << path << written.errorText() << "; kept it and wrote our version as" << copyID;
    if (copied.stamp)
        seen_.insert(copyID, pemby::Expected::file(*copied.stamp, *rtf));
    if (outside)
        conflicts_.insert(noteID, Conflict{*outside, copyID, refused == Refused::readOnly});
    return Stored{noteID, text, copyID, refused == Refused::readOnly};
}
