#pragma once
// The things' notes as the note sheet reads and saves them: a thing's note is its plain
// text in the plan and its rich text in the family notes folder, in "<note id>.rtf",
// where the sibling apps read it too. A part of the model: a save is one of its
// operations.

#include "result.h"
#include "thingnotefiles.h"
#include "things.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class AppModel;
class TransitionScope;

class ThingNotes {
public:
    // Over the family notes folder, where the things' rich notes live as files.
    ThingNotes(TransitionScope& scope, const QString& folder, bool writesFiles, AppModel& model);
    ~ThingNotes();

    ThingNoteFiles& files();
    const ThingNoteFiles& files() const;

    struct NoteContent {
        std::optional<QByteArray> rtf;  // none without a note file that can be read
        QString plain;
        bool operator==(const NoteContent&) const = default;
    };
    // The note's rich text, unless it no longer holds the text the plan has for the
    // note: that text came from a file another device wrote, and the rich text that
    // stayed here is older. Then the plan's text holds: the rich text is rewritten
    // from it (losing only formatting) and the sheet opens on the plain text.
    NoteContent noteContent(const QUuid& id) const;
    // The same for each of these things whose rich note the plan's text left behind:
    // the sibling apps read the rich text too. Quiet where nothing is to be done.
    void followPlanText(const QList<Thing>& things) const;
    // The note of another app's thing, read as a thing's note is: the row's note id
    // names a file only when it is a UUID, and only one of sane size is read.
    NoteContent externalNoteContent(const QString& id) const;
    // The note sheet's save: text and rich text become the note (a first note gets its
    // id), blank text removes it, file and all. Text without rich text could not be
    // written and keeps the old note, with the save error. No undo step: undo and redo
    // keep the note as saved. False when the note could not be written or is longer
    // than the add link takes (the save error says why), so the caller keeps it due.
    bool saveNote(const QUuid& id, const std::optional<QByteArray>& rtf, const QString& plain);
    // Writes the rich text of a note, creating the notes folder when needed.
    Status writeNote(const QString& noteID, const QByteArray& rtf);
    // Rich text that came from elsewhere (a link, a hand-off, the clipboard) as the
    // planner writes a note typed here: read by the RTF reader and written anew by the
    // writer, never byte for byte into the folder the sibling apps read. None when it
    // does not read as RTF or holds more than a note may.
    static std::optional<QByteArray> rewritten(const QByteArray& rtf);
    // Rich text from elsewhere is looked at only up to this size.
    static constexpr qsizetype maxForeignRtf = 4 * 1024 * 1024;

    // A note could not be saved: the save error says why.
    void noteNotSaved(const QString& why);
    // The note file stored as `plain` now reads; none, with the save error set, when
    // the note must stay as it was.
    std::optional<ThingNoteFiles::Stored> storeNoteFile(const std::optional<QString>& currentID,
                                                        const std::optional<QByteArray>& rtf, const QString& plain);

private:
    // Whether the rich text still holds the plan's text for the note, or was rewritten
    // from it now.
    bool richTextHolds(const Thing& thing, const std::optional<QByteArray>& rtf) const;
    TransitionScope& scope_;
    std::unique_ptr<ThingNoteFiles> files_;
    AppModel& model_;
};
