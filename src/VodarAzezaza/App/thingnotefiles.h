#pragma once
// The rich text of the things' notes: one "<note id>.rtf" per note in the family notes
// folder, where the sibling apps read and write them too. A thing keeps its note's
// plain text in the plan; these files only ever hold what the plan names.

#include "result.h"
#include "textfile.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

class ThingNoteFiles {
public:
    // `writes` off (a run that only looks) writes and removes nothing.
    ThingNoteFiles(QString folder, bool writes);

    const QString& folder() const { return folder_; }
    // Where the note file of an id is; empty for an id that is no UUID.
    QString pathOf(const QString& noteID) const;

    // The bytes of a note file; none for no id, an id that is no UUID, or no readable
    // file of sane size. What was read is what a later write of the note expects to
    // find there.
    std::optional<QByteArray> read(const std::optional<QString>& noteID) const;
    // The same bytes, for a look that leaves what a write expects as it was.
    std::optional<QByteArray> peek(const std::optional<QString>& noteID) const;
    // Removes the file of a note id; an id that is no UUID names no file.
    void remove(const std::optional<QString>& noteID) const;
    // Writes the rich text of a note, making the folder when needed. A file changed
    // elsewhere since it was last read or written here, or made read-only, is left as
    // it is, and the error says so.
    Status write(const QString& noteID, const QByteArray& rtf) const;

    // What a thing records of its note once its file is written or removed.
    struct Stored {
        std::optional<QString> noteID;
        QString note;
        // When the note's file was changed elsewhere (or made read-only): the note file
        // beside it that holds this text, while the note's own file keeps theirs.
        std::optional<QString> copyID;
        bool readOnly = false;  // why the file was kept: read-only, not changed elsewhere
    };
    // The file of a note that now reads `plain` (with its rich text `rtf`), reusing
    // `currentID` when it names a file, or removed when the text is blank. Text without
    // its rich text is refused, so that the old file is not lost for it; the error says
    // why the note must stay as it was. A file changed elsewhere is kept, and the text
    // goes to a copy beside it: every save until the file changes again updates that copy.
    Result<Stored> store(const std::optional<QString>& currentID, const std::optional<QByteArray>& rtf,
                         const QString& plain) const;

private:
    std::optional<QByteArray> readFile(const std::optional<QString>& noteID, bool remember) const;
    enum class Refused { none, changed, readOnly };
    // Writes the file expecting what was last seen of it; `refused` tells why it was kept.
    Status writeExpecting(const QString& noteID, const QByteArray& rtf, Refused* refused) const;

    QString folder_;
    bool writes_;
    // Each note file as this object last read or wrote it.
    mutable QHash<QString, pemby::Expected> seen_;
    // A note whose file was kept as changed elsewhere: the file as found then, and the
    // note file that took our text.
    struct Conflict {
        pemby::FileStamp outside;
        QString copyID;
        bool readOnly = false;
    };
    mutable QHash<QString, Conflict> conflicts_;
};
