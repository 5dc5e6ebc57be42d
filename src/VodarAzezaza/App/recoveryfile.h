#pragma once
// What a save could not write when the app quit: a plain text file of its own, for a
// person to read and copy back, written where nothing else of ours lives so that the
// failure that stopped the save (a notes folder gone, a plan folder that refuses
// writes) does not stop this one too. Private, as the plan and the notes are.
//
// API
//   const auto path = RecoveryFile::write(folder, {{"The note “shelf”", notePath, text}}, now);
//   if (!path) ... path.errorText();

#include "result.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One piece of what could not be saved: what it is, the file it belongs in, and its text.
struct UnsavedText {
    QString what;  // "The week of mon 2 mar 2026", "The note “shopping”"
    QString path;
    QString text;
    bool operator==(const UnsavedText&) const = default;
};

namespace RecoveryFile {

// The file's text: a line saying when and why, then each piece under a heading that
// names it and where it belongs.
QString render(const QList<UnsavedText>& pieces, const QDateTime& when);

// Writes the pieces into a new file in `folder` (made, closed to others, when missing),
// created with mode 0600 before a byte is written and never over an existing file.
// The file's path, or why it could not be written.
Result<QString> write(const QString& folder, const QList<UnsavedText>& pieces, const QDateTime& when);

} // namespace RecoveryFile
