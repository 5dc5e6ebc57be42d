// A thing's note: its plain text in the plan, its rich text in the family notes folder
// where the sibling apps read it too.
#include "thingnotes.h"

#include "addlink.h"
#include "appmodel.h"
#include "transitionscope.h"
#include "logcategories.h"
#include "otherapps.h"
#include "richtext.h"
#include "textdocument.h"
#include "textutil.h"

#include <QDir>

ThingNotes::ThingNotes(TransitionScope& scope, const QString& folder, bool writesFiles, AppModel& model)
    : scope_(scope)
    , files_(std::make_unique<ThingNoteFiles>(folder, writesFiles))
    , model_(model)
{
}

ThingNotes::~ThingNotes() = default;

ThingNoteFiles& ThingNotes::files()
{
    return *files_;
}

const ThingNoteFiles& ThingNotes::files() const
{
    return *files_;
}

Status ThingNotes::writeNote(const QString& noteID, const QByteArray& rtf)
{
    return files_->write(noteID, rtf);
}

namespace {

// A note's text as its lines in a plan file keep it: each line without the blanks at
// its ends, no blank lines before or after.
QString asThePlanKeepsIt(QStringView text)
{
    QStringList lines;
    for (const QString& line : pemby::splitLines(text))
        lines.append(pemby::trimBlanks(line));
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

} // namespace

std::optional<QByteArray> ThingNotes::rewritten(const QByteArray& rtf)
{
    if (rtf.size() > maxForeignRtf)
        return std::nullopt;
    const std::optional<RichText::Decoded> read = RichText::decode(rtf);
    // The document always ends in one paragraph mark of its own.
    if (!read || !read->text || read->text->characterCount() - 1 > AddLink::maxNote)
        return std::nullopt;
    return RichText::encode(*read->text, read->collapsible, read->collapsed, read->created);
}

ThingNotes::NoteContent ThingNotes::noteContent(const QUuid& id) const
{
    const auto thing = model_.planner().thing(id);
    if (!thing)
        return {};
    std::optional<QByteArray> rtf = files_->read(thing->noteID);
    if (rtf && !richTextHolds(*thing, rtf))
        rtf.reset();
    return {rtf, thing->note};
}

void ThingNotes::followPlanText(const QList<Thing>& things) const
{
    for (const Thing& thing : things) {
        if (thing.noteID)
            richTextHolds(thing, files_->read(thing.noteID));
    }
}

bool ThingNotes::richTextHolds(const Thing& thing, const std::optional<QByteArray>& rtf) const
{
    if (!rtf || thing.note.isEmpty())
        return true;
    const auto decoded = RichText::decode(*rtf);
    if (decoded && asThePlanKeepsIt(pemby::documentText(*decoded->text)) == asThePlanKeepsIt(thing.note))
        return true;
    qCInfo(lcNotes) << "the rich text of note" << *thing.noteID << "is older than the plan's; rewriting it";
    const QByteArray rewritten = RichText::encode(*RichText::plain(thing.note), {}, {},
                                                  decoded ? decoded->created : std::nullopt);
    if (const Status written = files_->write(*thing.noteID, rewritten); !written)
        qCWarning(lcNotes) << "couldn't rewrite the note" << *thing.noteID << written.errorText();
    return false;
}

ThingNotes::NoteContent ThingNotes::externalNoteContent(const QString& id) const
{
    const auto thing = model_.otherApps().externalThing(id);
    if (!thing)
        return {};
    return {files_->read(thing->noteID), thing->note};
}

bool ThingNotes::saveNote(const QUuid& id, const std::optional<QByteArray>& rtf, const QString& plain)
{
    const TransitionScope::Guard transition(scope_);
    const auto thing = model_.planner().thing(id);
    if (!thing)
        return true;
    // The note's text lives in its week's file too, which has to stay small enough to
    // be read back: a typed note is held to what the add link takes.
    if (plain.size() > AddLink::maxNote) {
        noteNotSaved(QStringLiteral("it has %1 characters, more than %2").arg(plain.size()).arg(AddLink::maxNote));
        return false;
    }
    const auto stored = storeNoteFile(thing->noteID, rtf, plain);
    if (!stored)
        return false;
    const std::optional<QString>& noteID = stored->noteID;
    QString note = stored->note;
    if (stored->copyID) {
        // The file was kept as it was found: the plan's text follows it, so that the
        // plan never rewrites it, and what was typed is in the copy the toast names.
        note = thing->note;
        if (const auto theirs = files_->peek(noteID)) {
            if (const auto decoded = RichText::decode(*theirs))
                note = asThePlanKeepsIt(pemby::documentText(*decoded->text));
        }
        const QString copy = QDir::toNativeSeparators(files_->pathOf(*stored->copyID));
        model_.showToast(stored->readOnly
                             ? QStringLiteral("The note's file is read-only, so it was kept; yours is in %1").arg(copy)
                             : QStringLiteral("The note was changed elsewhere, so theirs was kept; yours is in %1").arg(copy));
    }

    const auto saved = [&](Thing& t) {
        t.noteID = noteID;
        t.note = note;
    };
    // The folder holds only the note just saved: an earlier plan brought back by undo
    // or redo must not name a file that is gone, nor an older text than the file's.
    model_.keepAsSaved([&](Planner& plan) {
        const auto there = plan.thing(id);
        if (there && (there->noteID != noteID || there->note != note))
            plan.update(id, saved);
    });
    return true;
}

// A note could not be saved: the save error says why.
void ThingNotes::noteNotSaved(const QString& why)
{
    qCWarning(lcNotes) << "couldn't save a note:" << why;
    model_.setSaveError(QStringLiteral("Couldn't save the note: ") + why);
}

// The note file stored as `plain` now reads; none, with the save error set, when
// the note must stay as it was.
std::optional<ThingNoteFiles::Stored> ThingNotes::storeNoteFile(const std::optional<QString>& currentID,
                                                                const std::optional<QByteArray>& rtf,
                                                                const QString& plain)
{
    Result<ThingNoteFiles::Stored> stored = files_->store(currentID, rtf, plain);
    if (!stored) {
        noteNotSaved(stored.errorText());
        return std::nullopt;
    }
    return std::move(stored).value();
}
