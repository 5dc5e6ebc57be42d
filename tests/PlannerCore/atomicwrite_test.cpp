/*
 * Tests writeFileAtomic by hooking each step of the write (Created, Filled, Looked) and acting at
 * that moment as an outside program would: saving in place, renaming over the name, deleting the
 * file or changing its mode. Each test reads the file first to get a FileStamp, or says through
 * Expected that the name must be free or that anything may be there. It then checks the outcome,
 * the text left at the name and its mode, and that the folder holds nothing but the expected
 * names. The hook is process-wide, so each test clears it again when it leaves scope. Two further
 * tests cover the mode a temporary file and a copy get.
 */
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pemby;

namespace {

// Writes the bytes whole, truncating whatever was there; ASSERT inside a void helper only ends the
// helper, so callers go on after a failed write.
void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Uses lstat, so a symlink reports its own mode rather than its target's, and a missing path gives
// 0, which no case expects. The mask keeps the permission, setuid, setgid and sticky bits and
// drops the file type: a regular file's 0100640 reads as 0640.
unsigned modeOf(const QString& path)
{
    struct stat entry {};
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0)
        return 0;
    return entry.st_mode & 07777;
}

// Puts the modification time a minute back, as a file saved a while ago has it.
void age(const QString& path)
{
    // The first entry is the access time and UTIME_OMIT leaves it alone; the second sets the
    // modification time to now minus 60 seconds, with no nanoseconds.
    struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// The hook runs `outside` once, at `when`, for writes of `path`.
struct Hook {
    // The step, path and callback are moved into the lambda, so the hook outlives the
    // constructor's arguments; every other step or target passes through untouched.
    Hook(WriteStep when, QString path, std::function<void(const QString& temporary)> outside)
    {
        setWriteStepHook([when, path = std::move(path), outside = std::move(outside)](
                             WriteStep step, const QString& target, const QString& temporary) {
            if (step == when && target == path)
                outside(temporary);
        });
    }
    // Resets the hook to an empty function, so writes after this scope run without it and a later
    // test starts unhooked.
    ~Hook() { setWriteStepHook({}); }
};

// Hidden and system entries are listed too, so a leftover dot-named temporary file would show;
// sorting by name makes the list comparable.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Editors and sync tools save whenever they like: a save of theirs landing in any gap
// of the write is seen, and their text stays at the name.
TEST(AtomicWrite, AnOutsideSaveAtAnyMomentStaysAndIsReported)
{
    // None is the control case; InPlaceSameSize keeps the length of the read text, so only the
    // content or the time can tell it apart.
    enum class Outside { None, InPlace, InPlaceSameSize, TempAndRename, Removed };
    struct Case {
        const char* what;
        Outside outside;
        WriteStep when;
        bool settled;     // the file was last written a while before it was read
        bool withBytes;   // the caller hands over what it read
    };
    // The stamp-only cases are all settled: with no read bytes to compare, only the stamp is left,
    // and a file aged a minute gets a new modification time from any rewrite.
    const Case cases[] = {
        {"nothing outside", Outside::None, WriteStep::Looked, false, true},
        {"nothing outside, stamp only", Outside::None, WriteStep::Looked, true, false},
        {"in place while filling", Outside::InPlace, WriteStep::Filled, false, true},
        {"temp+rename while filling", Outside::TempAndRename, WriteStep::Filled, false, true},
        {"removed while filling", Outside::Removed, WriteStep::Filled, false, true},
        {"in place after the last look", Outside::InPlace, WriteStep::Looked, false, true},
        {"same size in place after the last look", Outside::InPlaceSameSize, WriteStep::Looked, false, true},
        {"in place after the last look, stamp only", Outside::InPlace, WriteStep::Looked, true, false},
        {"same size in place after the last look, stamp only", Outside::InPlaceSameSize, WriteStep::Looked, true, false},
        {"temp+rename after the last look", Outside::TempAndRename, WriteStep::Looked, false, true},
        {"temp+rename after the last look, stamp only", Outside::TempAndRename, WriteStep::Looked, true, false},
        {"removed after the last look", Outside::Removed, WriteStep::Looked, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case, so entries() sees only what this case left.
        QTemporaryDir dir;
        const QString path = dir.filePath("2024-W05.md");
        put(path, "read\n");
        ::chmod(QFile::encodeName(path).constData(), 0640);
        if (c.settled)
            age(path);
        std::optional<FileStamp> stamp;
        // Fills the stamp as it reads; without it there is nothing to hand to Expected::file.
        const TextFile read = readTextFile(path, stamp);
        ASSERT_EQ(read.text, "read\n");
        ASSERT_TRUE(stamp);

        QByteArray theirs;
        // The callback runs inside writeFileAtomic at the chosen step, so what it does lands
        // between two of the write's own actions.
        const Hook hook(c.when, path, [&](const QString&) {
            switch (c.outside) {
            case Outside::None:
                return;
            case Outside::InPlace:
                theirs = "theirs, longer\n";
                put(path, theirs);
                return;
            case Outside::InPlaceSameSize:
                theirs = "READ\n";
                put(path, theirs);
                return;
            case Outside::TempAndRename:
                theirs = "theirs\n";
                // The new text goes to a side name and is renamed over the target, so the name
                // points at a new file rather than the one that was read.
                put(dir.filePath("2024-W05.md.swp"), theirs);
                ASSERT_EQ(::rename(QFile::encodeName(dir.filePath("2024-W05.md.swp")).constData(),
                                   QFile::encodeName(path).constData()),
                          0);
                return;
            case Outside::Removed:
                ASSERT_TRUE(QFile::remove(path));
                return;
            }
        });
        // With withBytes false, the write has only the stamp to compare against what is on disk.
        const WriteResult result = writeFileAtomic(path, "ours\n", Expected::file(*stamp, c.withBytes ? std::optional(QByteArray("read\n")) : std::nullopt));

        if (c.outside == Outside::None) {
            EXPECT_EQ(result.outcome, WriteResult::Outcome::Written) << result.error.toStdString();
            EXPECT_EQ(readTextFile(path).text, "ours\n");
            // The replacement keeps the 0640 the file had, not the mode the umask would give a new
            // file.
            EXPECT_EQ(modeOf(path), 0640u);
            ASSERT_TRUE(result.stamp);
            // The returned stamp matches the file now on disk, so it can serve as the expectation
            // for the next write.
            EXPECT_EQ(result.stamp, fileStamp(path));
        } else {
            // Every outside change, whether a rewrite, a rename or a removal and at either step,
            // is reported the same way, with an error text.
            EXPECT_EQ(result.outcome, WriteResult::Outcome::ChangedOutside);
            EXPECT_FALSE(result.error.isEmpty());
            if (c.outside == Outside::Removed)
                EXPECT_FALSE(entryExists(path));
            else
                EXPECT_EQ(readBytes(path, 100).value(), theirs);
        }
        // No temporary file stays behind, nor anything else.
        EXPECT_EQ(entries(dir.path()), c.outside == Outside::Removed ? QStringList() : QStringList{"2024-W05.md"});
    }
}

// Expected::nothing() means the name must still be free when the write lands; the hook creates the
// file at each of the three steps in turn, and their text must win.
TEST(AtomicWrite, ANameExpectedFreeIsNeverTaken)
{
    for (const WriteStep when : {WriteStep::Created, WriteStep::Filled, WriteStep::Looked}) {
        SCOPED_TRACE(int(when));
        QTemporaryDir dir;
        const QString path = dir.filePath("copy.md");
        const Hook hook(when, path, [&](const QString&) { put(path, "theirs\n"); });
        const WriteResult result = writeFileAtomic(path, "ours\n", Expected::nothing());
        EXPECT_EQ(result.outcome, WriteResult::Outcome::ChangedOutside);
        EXPECT_EQ(readTextFile(path).text, "theirs\n");
        EXPECT_EQ(entries(dir.path()), QStringList{"copy.md"});
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("copy.md");
    // With no hook the first write takes the free name; the second, still expecting nothing, finds
    // the file and leaves it as it is.
    EXPECT_TRUE(writeFileAtomic(path, "ours\n", Expected::nothing()).ok());
    EXPECT_EQ(readTextFile(path).text, "ours\n");
    EXPECT_EQ(writeFileAtomic(path, "again\n", Expected::nothing()).outcome, WriteResult::Outcome::ChangedOutside);
    EXPECT_EQ(readTextFile(path).text, "ours\n");
}

// A file the user made read-only stays as it is, whoever runs the program (root
// writes any file) and whatever the caller expects.
TEST(AtomicWrite, AReadOnlyFileIsNotReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("2024-W05.md");
    put(path, "kept\n");
    ::chmod(QFile::encodeName(path).constData(), 0444);
    std::optional<FileStamp> stamp;
    (void)readTextFile(path, stamp);

    // The stamp matches, yet the write is refused: read-only wins over a matching expectation, and
    // over Expected::anything() on the next line.
    EXPECT_EQ(writeFileAtomic(path, "ours\n", Expected::file(*stamp)).outcome, WriteResult::Outcome::ReadOnly);
    EXPECT_EQ(writeFileAtomic(path, "ours\n", Expected::anything()).outcome, WriteResult::Outcome::ReadOnly);
    EXPECT_EQ(writeTextFileAtomic(path, "ours\n").errorText(), "it is read-only");
    EXPECT_EQ(readTextFile(path).text, "kept\n");
    EXPECT_EQ(modeOf(path), 0444u);

    // Made read-only while the write was under way.
    const QString other = dir.filePath("2024-W06.md");
    put(other, "kept\n");
    (void)readTextFile(other, stamp);
    // Takes the write permission away after the temporary file is filled, so the check before the
    // final step has to see the new mode.
    const Hook hook(WriteStep::Filled, other,
                    [&](const QString&) { ::chmod(QFile::encodeName(other).constData(), 0400); });
    EXPECT_EQ(writeFileAtomic(other, "ours\n", Expected::file(*stamp)).outcome, WriteResult::Outcome::ReadOnly);
    EXPECT_EQ(readTextFile(other).text, "kept\n");
    // The refused write leaves its temporary file nowhere: only the two original names remain.
    EXPECT_EQ(entries(dir.path()), (QStringList{"2024-W05.md", "2024-W06.md"}));
}

// Another user may read the folder: the text of a private file is never readable
// under another name, not even for the instant before the temporary file gets its mode.
TEST(AtomicWrite, TheTemporaryFileIsNeverMoreReadableThanTheResult)
{
    struct Case {
        mode_t umask;
        std::optional<unsigned> existing;  // the mode of the file at the name; none: a new file
        std::optional<unsigned> newMode;
        unsigned result;
    };
    // A file already at the name keeps its mode whatever the umask, as with 0644 under 077; a new
    // file gets 0666 less the umask, 0644 under 022 and 0600 under 077. newMode applies only to a
    // new file: with a 0640 file present, the result stays 0640.
    const Case cases[] = {
        {022, 0600, std::nullopt, 0600}, {022, 0644, std::nullopt, 0644}, {022, std::nullopt, std::nullopt, 0644},
        {077, 0600, std::nullopt, 0600}, {077, 0644, std::nullopt, 0644}, {077, std::nullopt, std::nullopt, 0600},
        {022, std::nullopt, 0600, 0600}, {022, 0640, 0600, 0640},
    };
    // The umask is process-wide, so the scope guard restores the caller's value even when an
    // ASSERT leaves the loop early.
    const mode_t before = ::umask(022);
    const auto restore = qScopeGuard([before] { ::umask(before); });
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("umask %1, file %2, new %3 -> %4")
                         .arg(c.umask, 3, 8, QChar(u'0'))
                         .arg(c.existing ? *c.existing : 0, 3, 8, QChar(u'0'))
                         .arg(c.newMode ? *c.newMode : 0, 3, 8, QChar(u'0'))
                         .arg(c.result, 3, 8, QChar(u'0'))
                         .toStdString());
        ::umask(c.umask);
        QTemporaryDir dir;
        const QString path = dir.filePath("2024-W05.md");
        if (c.existing) {
            put(path, "old\n");
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), *c.existing), 0);
        }
        // Its mode when still empty, and once it holds the text.
        QList<unsigned> seen;
        // Records the temporary file's mode at every step but Looked; the expected two entries
        // show the mode is already final when the file is empty and still so once it is filled.
        setWriteStepHook([&](WriteStep step, const QString&, const QString& temporary) {
            if (step != WriteStep::Looked)
                seen.append(modeOf(temporary));
        });
        const auto unhook = qScopeGuard([] { setWriteStepHook({}); });
        const WriteResult result = writeFileAtomic(path, "private\n", Expected::anything(), c.newMode);
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        EXPECT_EQ(seen, (QList<unsigned>{c.result, c.result}));
        EXPECT_EQ(modeOf(path), c.result);
    }
}

TEST(AtomicWrite, ACopyKeepsTheOriginalsPrivacy)
{
    QTemporaryDir dir;
    const QString original = dir.filePath("a.md");
    put(original, "x\n");
    const struct {
        unsigned mode;
        unsigned copy;
    } cases[] = {{0600, 0600}, {0644, 0644}, {0640, 0640}, {0444, 0644}, {0400, 0600}};
    for (const auto& c : cases) {
        ASSERT_EQ(::chmod(QFile::encodeName(original).constData(), c.mode), 0);
        EXPECT_EQ(copyMode(original), c.copy) << c.mode;
    }
    // A missing file and a symlink both give no mode, even though the link here points at an
    // existing file.
    EXPECT_EQ(copyMode(dir.filePath("missing.md")), std::nullopt);
    ASSERT_TRUE(QFile::link(original, dir.filePath("link.md")));
    EXPECT_EQ(copyMode(dir.filePath("link.md")), std::nullopt);
}
