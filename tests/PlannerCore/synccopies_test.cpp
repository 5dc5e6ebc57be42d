/*
 * Checks pemby::syncToolCopyOf against a table of file names and suffixes: each entry expects
 * either the name of the file a sync tool's conflict copy stands for, or no value at all. The
 * table covers several tools' naming forms and the planner's own copies, which carry a time in the
 * bracket. It also covers names that only look alike.
 */
#include "synccopies.h"

#include <gtest/gtest.h>

TEST(SyncCopies, TellsEachToolsConflictCopyAndWhoseCopyItIs)
{
    // A suffix that does not end the name gives no value even for a tool's copy, as the ".rtf"
    // entry shows. A ".sync-conflict" name with nothing before it also gives none, and so does
    // "..path3" where "..path1" and "..path2" map.
    const struct {
        const char* name;
        const char* suffix;
        const char* original;  // nullptr: no sync tool's copy
    } cases[] = {
        {"2026-W10.sync-conflict-20261213-045435-AP2QEP6.md", ".md", "2026-W10.md"},
        {"eventually.sync-conflict-20261213-045435-AP2QEP6.md", ".md", "eventually.md"},
        {"2026-W10 (conflicted copy 2026-12-13).md", ".md", "2026-W10.md"},
        {"2026-W10 (Sam's conflicted copy 2026-12-13).md", ".md", "2026-W10.md"},
        {"2026-W10 (conflicted copy 2026-12-13 101530).md", ".md", "2026-W10.md"},
        {"2026-W10 (conflict 2026-12-13).md", ".md", "2026-W10.md"},
        {"2026-W10 (conflict_on_2026-12-13).md", ".md", "2026-W10.md"},
        {"2026-W10_conflict-20261213-101530.md", ".md", "2026-W10.md"},
        {"2026-W10.md..path1", ".md", "2026-W10.md"},
        {"repeats.md..path2", ".md", "repeats.md"},
        {"2026-W10.md.conflict2", ".md", "2026-W10.md"},
        {"5B0E7A0C-4F1D-4B8E-9C61-2D7E1C4B9A10.sync-conflict-20261213-045435-AP2QEP6.rtf", ".rtf",
         "5B0E7A0C-4F1D-4B8E-9C61-2D7E1C4B9A10.rtf"},
        // The planner's own copies, and names that only look alike.
        {"2026-W10 (conflict 2026-12-13 101530).md", ".md", nullptr},
        {"2026-W10 (conflict 2026-12-13 101530 2).md", ".md", nullptr},
        {"2026-W10.md", ".md", nullptr},
        {"2026-W10 copy.md", ".md", nullptr},
        {"2026-W10 (no conflicts here).md", ".md", nullptr},
        {"2026-W10.sync-conflict-20261213-045435-AP2QEP6.md", ".rtf", nullptr},
        {"2026-W10.md..path3", ".md", nullptr},
        {".sync-conflict-20261213-045435-AP2QEP6.md", ".md", nullptr},
    };
    // The trace names the file, so a failing entry is identified among the twenty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto original = pemby::syncToolCopyOf(QString::fromUtf8(c.name), QString::fromUtf8(c.suffix));
        // A null expectation means the name must map to nothing, not to an empty string.
        if (c.original)
            EXPECT_EQ(original, QString::fromUtf8(c.original));
        else
            EXPECT_EQ(original, std::nullopt);
    }
}
