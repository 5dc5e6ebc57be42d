// What a failed save leaves unwritten is kept in a private recovery file when the app
// quits, named by the next start until the user goes on or deals with the file; what
// the files hold already is never kept again.
#include "appmodel.h"
#include "modelharness.h"
#include "notesmodel.h"
#include "recoveryfile.h"
#include "richtext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const Day monday{2026, 3, 2};
const Day wednesday{2026, 3, 4};
const Place today = Place::onDay(wednesday);
const QString thisWeek = "2026-W10.md";

QString read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A file where the plan folder was: nothing can be written there, even by root.
void blockFolder(const QString& folder)
{
    ASSERT_TRUE(QDir().rename(folder, folder + ".away"));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
}

void unblockFolder(const QString& folder)
{
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(folder + ".away", folder));
}

} // namespace

TEST(AppModelUnsaved, AFailedPlanSaveIsKeptAtTheQuitAndNamedByTheNextStartUntilTheUserGoesOn)
{
    ModelHarness h;
    h.put(thisWeek, weekFile(monday, {{wednesday, {"- [ ] call mum"}}}));
    AppModel& m = h.start();
    EXPECT_EQ(m.keepUnsaved(), std::nullopt) << "everything is in its file";

    blockFolder(h.folder());
    m.add(QStringLiteral("buy bread for the weekend"), today);
    ASSERT_TRUE(m.saveError());
    const std::optional<QString> kept = m.keepUnsaved();
    ASSERT_TRUE(kept);
    EXPECT_EQ(QFileInfo(*kept).path(), h.recoveryFolder());
    EXPECT_EQ(modeOf(*kept), 0600u);
    EXPECT_EQ(modeOf(h.recoveryFolder()), 0700u);
    const QString text = read(*kept);
    EXPECT_TRUE(text.contains("The week from 2026-03-02\n     in " + QDir::toNativeSeparators(h.folder() + "/" + thisWeek)))
        << text.toStdString();
    EXPECT_TRUE(text.contains("- [ ] call mum")) << text.toStdString();
    EXPECT_TRUE(text.contains("- [ ] buy bread for the weekend")) << text.toStdString();
    EXPECT_FALSE(text.contains("eventually.md")) << "the lists were not changed";

    // The next start, with the folder back: the footnote names the file.
    h.stop();
    unblockFolder(h.folder());
    AppModel& next = h.start();
    EXPECT_EQ(next.recoveryFile(), kept);
    EXPECT_EQ(next.footnote(), "what couldn't be saved at the last quit is in " + QDir::toNativeSeparators(*kept));
    next.refresh(QDateTime::currentDateTime());
    EXPECT_EQ(next.recoveryFile(), kept) << "news until the user goes on";

    // A change of the user's that is saved ends the news, at this start and the next.
    next.add(QStringLiteral("water the plants"), today);
    EXPECT_EQ(next.recoveryFile(), std::nullopt);
    EXPECT_FALSE(next.footnote().contains("last quit"));
    EXPECT_TRUE(QFile::exists(*kept)) << "the file stays the user's";
    EXPECT_EQ(h.start().recoveryFile(), std::nullopt);
}

TEST(AppModelUnsaved, ARecoveryFileTheUserDealtWithIsNoNews)
{
    ModelHarness h;
    h.put(thisWeek, weekFile(monday, {{wednesday, {"- [ ] call mum"}}}));
    AppModel& m = h.start();
    blockFolder(h.folder());
    m.add(QStringLiteral("buy bread"), today);
    const std::optional<QString> kept = m.keepUnsaved();
    ASSERT_TRUE(kept);
    h.stop();
    unblockFolder(h.folder());

    AppModel& next = h.start();
    ASSERT_EQ(next.recoveryFile(), kept);
    ASSERT_TRUE(QFile::remove(*kept));
    next.refresh(QDateTime::currentDateTime());
    EXPECT_EQ(next.recoveryFile(), std::nullopt);
    EXPECT_FALSE(next.footnote().contains("last quit"));
}

TEST(AppModelUnsaved, OnlyWhatTheFilesLackIsKeptAndNothingOnceASaveWorkedAgain)
{
    ModelHarness h;
    // Laid out by hand: words the planner does not read, lines in another form.
    h.put("2026-W09.md", "# last week\n\nsome words\n\n## tue 2026-02-24\n* [X] stretch\n");
    h.put(thisWeek, weekFile(monday, {{wednesday, {"- [ ] call mum"}}}));
    h.put("eventually.md", "## eventually\n- [ ] learn the accordion\n");
    AppModel& m = h.start();
    ASSERT_EQ(m.saveError(), std::nullopt);

    blockFolder(h.folder());
    m.add(QStringLiteral("buy bread"), today);
    ASSERT_TRUE(m.saveError());
    // The files are back as they were: only this week's lacks what was typed.
    unblockFolder(h.folder());
    const QList<UnsavedText> unsaved = m.unsavedWork();
    ASSERT_EQ(unsaved.size(), 1);
    EXPECT_EQ(unsaved[0].path, h.folder() + "/" + thisWeek);
    EXPECT_TRUE(unsaved[0].text.contains("- [ ] call mum")) << unsaved[0].text.toStdString();
    EXPECT_TRUE(unsaved[0].text.contains("- [ ] buy bread")) << unsaved[0].text.toStdString();

    // Once a save goes through, nothing is left to keep.
    m.add(QStringLiteral("and one more"), today);
    ASSERT_EQ(m.saveError(), std::nullopt);
    EXPECT_EQ(m.unsavedWork(), QList<UnsavedText>());
    EXPECT_EQ(m.keepUnsaved(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(h.recoveryFolder()));
}

// The notes screen's note that could not be written is kept for the quit until a save
// of it works or the user deletes it, even after a read of the folder lost it.
TEST(AppModelUnsaved, ANoteThatCouldNotBeWrittenIsKeptUntilSavedOrDeleted)
{
    ModelHarness h;
    AppModel& m = h.start();
    NotesModel& notes = m.notes();
    const QString folder = h.notesAppFolder();
    notes.reload();
    notes.create();
    const auto note = notes.selected();
    ASSERT_TRUE(note);
    const auto type = [&](const QString& text) {
        note->setAttributedText(RichText::plain(text));
        notes.edited(note, true);
    };
    const auto block = [&] {
        ASSERT_TRUE(QDir(folder).removeRecursively());
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    };
    const auto unblock = [&] {
        ASSERT_TRUE(QFile::remove(folder));
        ASSERT_TRUE(QDir().mkpath(folder));
    };

    block();
    type(QStringLiteral("the second shelf\nbehind the jars"));
    ASSERT_TRUE(notes.saveError());
    QList<UnsavedText> unsaved = m.unsavedWork();
    ASSERT_EQ(unsaved.size(), 1);
    EXPECT_EQ(unsaved[0].what, QStringLiteral("The note \u201Cthe second shelf\u201D"));
    EXPECT_EQ(unsaved[0].path, folder + "/" + note->id() + ".rtf");
    EXPECT_EQ(unsaved[0].text, QStringLiteral("the second shelf\nbehind the jars"));
    notes.reload();
    EXPECT_EQ(m.unsavedWork(), unsaved) << "a read that finds no folder loses nothing";

    unblock();
    notes.reload();
    notes.create();
    const auto again = notes.selected();
    ASSERT_TRUE(again);
    again->setAttributedText(RichText::plain(QStringLiteral("typed again")));
    notes.edited(again, true);
    EXPECT_EQ(m.unsavedWork(), unsaved) << "only its own save lets it go";

    block();
    again->setAttributedText(RichText::plain(QStringLiteral("typed again, and more")));
    notes.edited(again, true);
    ASSERT_EQ(m.unsavedWork().size(), 2);
    unblock();
    notes.deleteNote(again->id());
    EXPECT_EQ(m.unsavedWork(), unsaved) << "a note deleted is let go knowingly";
}

TEST(RecoveryFile, IsPrivateWhateverTheUmaskAndNeverReplacesAnEarlierOne)
{
    QTemporaryDir root;
    const QString folder = root.filePath("data/Pemby Planner");
    const QDateTime when(QDate(2026, 3, 4), QTime(18, 5, 9));
    const QList<UnsavedText> pieces{{"The note \u201Cshelf\u201D", "/notes/a.rtf", "behind the jars"},
                                    {"The lists", "/plan/eventually.md", "## eventually\n- [ ] accordion\n"}};
    for (const mode_t umask : {mode_t(022), mode_t(077)}) {
        SCOPED_TRACE(umask);
        const mode_t was = ::umask(umask);
        const Result<QString> first = RecoveryFile::write(folder, pieces, when);
        const Result<QString> second = RecoveryFile::write(folder, pieces.mid(1), when);
        ::umask(was);
        ASSERT_TRUE(first) << first.errorText().toStdString();
        ASSERT_TRUE(second) << second.errorText().toStdString();
        EXPECT_NE(*first, *second);
        EXPECT_EQ(modeOf(*first), 0600u);
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(read(*first), RecoveryFile::render(pieces, when));
        EXPECT_EQ(read(*second), RecoveryFile::render(pieces.mid(1), when));
        ASSERT_TRUE(QDir(folder).removeRecursively());
    }
    EXPECT_EQ(RecoveryFile::render(pieces, when),
              "Pemby Planner couldn't save this when it quit on 2026-03-04 18:05.\n"
              "Each part says where it belongs; copy what you want to keep back there.\n"
              "\n==== The note \u201Cshelf\u201D\n     in /notes/a.rtf\n\nbehind the jars\n"
              "\n==== The lists\n     in /plan/eventually.md\n\n## eventually\n- [ ] accordion\n");

    // A link planted at the folder's place is not written through.
    const QString elsewhere = root.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, folder));
    const Result<QString> beside = RecoveryFile::write(folder, pieces, when);
    ASSERT_TRUE(beside) << beside.errorText().toStdString();
    EXPECT_FALSE(beside->startsWith(folder + "/"));
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files), QStringList());
}
