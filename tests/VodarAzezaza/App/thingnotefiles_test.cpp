/*
 * Tests ThingNoteFiles, which keeps each note's rich text as a file named by a lower-case UUID in
 * one notes folder. store() writes a new or existing note and returns its noteID, its trimmed
 * text, and, when the file on disk is not the one last read or written here, a copyID and a
 * readOnly flag. read() makes the file's current bytes the ones this instance knows, so a later
 * store may overwrite it. peek() is used only to check what a file holds. The write-step hook lets
 * a test change the file between the steps of one write.
 */
#include "thingnotefiles.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// A valid UUID text, so only the instance's own refusal to write can make the write fail.
const QString noteID = QStringLiteral("6f1c2b9e-3d4a-4c5b-8e7f-0a1b2c3d4e5f");

} // namespace

TEST(ThingNoteFiles, AStoredNoteIsItsFileAndABlankOneTakesTheFileAlong)
{
    QTemporaryDir dir;
    // The second argument lets this instance write; the instance at 472 passes false and only
    // looks.
    const ThingNoteFiles files(dir.filePath(QStringLiteral("notes")), true);

    // No noteID means a new file. The note text comes back trimmed, here "  milk \n" becomes
    // "milk".
    const auto first = files.store(std::nullopt, QByteArray("{\\rtf1 milk}"), QStringLiteral("  milk \n"));
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(first->noteID);
    EXPECT_EQ(first->note, "milk");
    EXPECT_EQ(files.read(first->noteID), QByteArray("{\\rtf1 milk}"));

    // Passing the existing id rewrites that same file rather than making a new one.
    const auto again = files.store(first->noteID, QByteArray("{\\rtf1 oat milk}"), QStringLiteral("oat milk"));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->noteID, first->noteID) << "the file keeps its name";

    // Text that came without its rich text keeps the file as it was.
    const auto refused = files.store(first->noteID, std::nullopt, QStringLiteral("lost"));
    // The refusal leaves the file as it was, so the rich text stays "oat milk".
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(files.read(first->noteID), QByteArray("{\\rtf1 oat milk}"));

    // Text that is only whitespace clears the note even when rich text is given: noteID becomes
    // none and the file is deleted, leaving the folder empty.
    const auto blank = files.store(first->noteID, QByteArray("{\\rtf1 }"), QStringLiteral(" \t"));
    ASSERT_TRUE(blank.ok());
    EXPECT_EQ(blank->noteID, std::nullopt);
    EXPECT_TRUE(QDir(files.folder()).entryList(QDir::Files).isEmpty());
}

TEST(ThingNoteFiles, OnlyAUuidNamesAFileAndARunThatOnlyLooksWritesNothing)
{
    QTemporaryDir dir;
    const ThingNoteFiles files(dir.filePath(QStringLiteral("notes")), true);
    // "../escape" is no UUID, so write refuses it and nothing appears one level above the notes
    // folder.
    EXPECT_FALSE(files.write(QStringLiteral("../escape"), "x").ok());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escape.rtf"))));
    // A file just outside the notes folder that read and remove must not reach through
    // "../outside".
    ASSERT_TRUE(QFile(dir.filePath(QStringLiteral("outside.rtf"))).open(QIODevice::WriteOnly));
    EXPECT_EQ(files.read(QStringLiteral("../outside")), std::nullopt);
    files.remove(QStringLiteral("../outside"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("outside.rtf"))));

    // Without the write flag, write and store both fail and the notes folder is never even
    // created.
    const ThingNoteFiles looking(dir.filePath(QStringLiteral("notes")), false);
    EXPECT_FALSE(looking.write(noteID, "x").ok());
    EXPECT_FALSE(looking.store(std::nullopt, QByteArray("x"), QStringLiteral("x")).ok());
    EXPECT_FALSE(QDir(looking.folder()).exists());
}

// The sibling apps and sync clients write note files too: a file that is not as it was
// last read or written here is theirs and stays, and the text typed here goes to a copy
// beside it, as private as the file, updated by every save until the file changes again.
TEST(ThingNoteFiles, AFileChangedElsewhereOrMadeReadOnlyIsKeptAndTheTextGoesBesideIt)
{
    enum class Change { inPlace, renamedOver, madeReadOnly };
    struct Case { Change change; mode_t mode; };
    // Three kinds of outside change, each at two modes, to check that the copy takes the original
    // file's mode.
    const Case cases[] = {{Change::inPlace, 0600}, {Change::inPlace, 0644}, {Change::renamedOver, 0600},
                          {Change::renamedOver, 0644}, {Change::madeReadOnly, 0600}, {Change::madeReadOnly, 0644}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.change));
        SCOPED_TRACE(c.mode);
        QTemporaryDir dir;
        const ThingNoteFiles files(dir.filePath(QStringLiteral("notes")), true);
        const auto first = files.store(std::nullopt, QByteArray("{\\rtf1 mine}"), QStringLiteral("mine"));
        ASSERT_TRUE(first.ok());
        const QString path = files.pathOf(*first->noteID);
        // Gives the note file the case's mode, then reads it so that this state is the one the
        // instance knows.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        ASSERT_EQ(files.read(first->noteID), QByteArray("{\\rtf1 mine}"));

        // What the note file must still hold after our saves; the read-only case resets it to our
        // own bytes.
        QByteArray theirs = "{\\rtf1 theirs, longer}";
        switch (c.change) {
        case Change::inPlace: {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(theirs);
            break;
        }
        case Change::renamedOver: {
            QFile file(path + QStringLiteral(".sync"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(theirs);
            file.close();
            // As a sync tool brings it: with the file's mode.
            ASSERT_EQ(::chmod(QFile::encodeName(file.fileName()).constData(), c.mode), 0);
            ASSERT_EQ(::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()), 0);
            break;
        }
        case Change::madeReadOnly:
            theirs = "{\\rtf1 mine}";
            // Clearing every write bit turns 0644 into 0444 and 0600 into 0400, while the content
            // stays ours.
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode & ~0222), 0);
            break;
        }

        // The file no longer matches the known state, so it is kept and our text goes to a copy.
        const auto kept = files.store(first->noteID, QByteArray("{\\rtf1 mine, typed on}"), QStringLiteral("mine, typed on"));
        ASSERT_TRUE(kept.ok()) << kept.errorText().toStdString();
        EXPECT_EQ(kept->noteID, first->noteID);
        ASSERT_TRUE(kept->copyID);
        // readOnly is set only when the file lost its write bits, not when another program rewrote
        // it.
        EXPECT_EQ(kept->readOnly, c.change == Change::madeReadOnly);
        EXPECT_EQ(files.peek(first->noteID), theirs);
        EXPECT_EQ(files.peek(kept->copyID), QByteArray("{\\rtf1 mine, typed on}"));
        struct stat copy {};
        ASSERT_EQ(::stat(QFile::encodeName(files.pathOf(*kept->copyID)).constData(), &copy), 0);
        // The copy gets the case's mode, e.g. 0644, and not the 0444 that the read-only file now
        // has.
        EXPECT_EQ(copy.st_mode & 0777, c.mode);

        // Typed on: the same copy, the kept file as it is.
        const auto again = files.store(first->noteID, QByteArray("{\\rtf1 mine, and more}"), QStringLiteral("mine, and more"));
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(again->copyID, kept->copyID);
        EXPECT_EQ(files.peek(kept->copyID), QByteArray("{\\rtf1 mine, and more}"));
        EXPECT_EQ(files.peek(first->noteID), theirs);
        // Exactly two files, counting hidden ones: the kept note and the one copy. The second save
        // made no further copy.
        EXPECT_EQ(QDir(files.folder()).entryList(QDir::Files | QDir::Hidden).size(), 2);

        // Read afresh, a file that can be written takes the next save.
        if (c.change != Change::madeReadOnly) {
            // Reading again adopts their bytes as known, so the next store overwrites the file and
            // makes no copy.
            ASSERT_EQ(files.read(first->noteID), theirs);
            const auto over = files.store(first->noteID, QByteArray("{\\rtf1 theirs, edited}"), QStringLiteral("x"));
            ASSERT_TRUE(over.ok());
            EXPECT_EQ(over->copyID, std::nullopt);
            EXPECT_EQ(files.peek(first->noteID), QByteArray("{\\rtf1 theirs, edited}"));
        }
    }
}

// Another program saves the note at the moment of ours, between any two steps of the
// write: its text stays in the file, and ours is in the copy beside it.
TEST(ThingNoteFiles, AnOutsideSaveAtTheMomentOfOursIsKept)
{
    // Outside saves are either rewritten in place or renamed over the path, and each kind is hit
    // at every write step.
    enum class How { inPlace, renamedOver };
    for (const How how : {How::inPlace, How::renamedOver}) {
        for (const pemby::WriteStep at : {pemby::WriteStep::Created, pemby::WriteStep::Filled, pemby::WriteStep::Looked}) {
            // One trace number for both loops: the kind in the tens and the step in the units.
            SCOPED_TRACE(int(how) * 10 + int(at));
            QTemporaryDir dir;
            const ThingNoteFiles files(dir.filePath(QStringLiteral("notes")), true);
            const auto first = files.store(std::nullopt, QByteArray("{\\rtf1 mine}"), QStringLiteral("mine"));
            ASSERT_TRUE(first.ok());
            ASSERT_TRUE(files.read(first->noteID));
            const QString path = files.pathOf(*first->noteID);
            bool done = false;
            // The hook runs at each step of every write. It acts once, because exchange flips
            // done, and only at the chosen step on this note's path.
            pemby::setWriteStepHook([&](pemby::WriteStep step, const QString& target, const QString&) {
                if (step != at || target != path || std::exchange(done, true))
                    return;
                // An in-place save truncates the note itself. A renamed save fills a side file and
                // then renames it onto the path.
                QFile file(how == How::inPlace ? path : path + QStringLiteral(".sync"));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write("{\\rtf1 theirs}");
                file.close();
                if (how == How::renamedOver) {
                    ASSERT_EQ(::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()), 0);
                }
            });
            const auto saved = files.store(first->noteID, QByteArray("{\\rtf1 mine, typed on}"), QStringLiteral("x"));
            // Clearing the hook keeps later writes in this process from being disturbed.
            pemby::setWriteStepHook({});
            // Proves the outside save actually happened at the chosen step.
            ASSERT_TRUE(done);
            ASSERT_TRUE(saved.ok()) << saved.errorText().toStdString();
            // Their bytes win the file; our typed text must be found only in the copy.
            EXPECT_EQ(files.peek(first->noteID), QByteArray("{\\rtf1 theirs}"));
            ASSERT_TRUE(saved->copyID);
            EXPECT_EQ(files.peek(saved->copyID), QByteArray("{\\rtf1 mine, typed on}"));
        }
    }
}
