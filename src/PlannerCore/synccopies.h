#pragma once
// The names sync tools give the other version of a file that changed on two devices
// before they met, kept beside the file (or, for some, in its place):
//   Syncthing            2026-W10.sync-conflict-20261213-045435-AP2QEP6.md
//   Dropbox, Nextcloud   2026-W10 (conflicted copy 2026-12-13).md,
//                        2026-W10 (Sam's conflicted copy 2026-12-13).md
//   others, unison       2026-W10 (conflict 2026-12-13).md, 2026-W10 (conflict_on_2026-12-13).md
//   rclone bisync        2026-W10.md..path1, 2026-W10.md..path2 (no 2026-W10.md left)
// The planner's own conflict copies, "2026-W10 (conflict 2026-12-13 101530).md" (and
// " 2" and on within one second), hold a version the user is to look at, not one to
// take back: they are no sync tool's.

#include "result.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace pemby {

// The name of the file `name` is a sync tool's conflict copy of, when it is the copy
// of a file whose name ends in `suffix` (".md", ".rtf"); none for any other name.
std::optional<QString> syncToolCopyOf(QStringView name, QStringView suffix);

// Moves a file to the desktop's trash, where the user can still find it; the error
// says why not.
Status moveToTrash(const QString& path);

} // namespace pemby
