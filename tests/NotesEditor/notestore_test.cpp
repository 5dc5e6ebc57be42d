/*
 * Tests of the note store over a scratch folder: loading and Markdown conversion, reloads that
 * read only what changed on disk, loading in steps, saves that go beside a file changed elsewhere
 * or read-only, trash, restore and discard, the manual order and board files, sort orders and a
 * note's metadata. Each test fills a NotesFolder through put and putNote with chosen modification
 * times, makes a NoteStore on its path and calls load(), or beginLoad() and loadStep(), before it
 * reads notes, order or board. The store remembers what it last read of each file, and a save
 * compares the disk with that. So the order of loads, outside writes and saves in a test decides
 * whether a save writes over a file or beside it. Unless sorted otherwise the list is newest
 * first, so each test sets its order through the minutes it gives.
 */
#include "notestore.h"
#include "textfile.h"

#include "richtext.h"
#include "support/notetext.h"
#include "support/owntrash.h"
#include "textdocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>
#include <thread>

#include <cerrno>
#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every date in these tests is counted from this one UTC moment, so comparisons are exact in any
// local zone.
const QDateTime longAgo(QDate(2020, 1, 2), QTime(3, 4, 5), QTimeZone::utc());

QDateTime minutesLater(int minutes)
{
    // minutesLater(3) is 180 seconds after longAgo; minutesLater(0) is longAgo itself.
    return longAgo.addSecs(60 * minutes);
}

QByteArray noteFile(const QString& text, const std::optional<QDateTime>& created = std::nullopt)
{
    // The bytes of a note file holding `text` as plain paragraphs, with `created` handed to the
    // encoder when it is given.
    return RichText::encode(*RichText::plain(text), {}, {}, created);
}

QString textOf(const QByteArray& file)
{
    // A file that doesn't decode reads as "<not a note file>", so comparing it with note text
    // fails loudly instead of matching an empty string.
    const auto decoded = RichText::decode(file);
    return decoded ? pemby::documentText(*decoded->text) : QStringLiteral("<not a note file>");
}

// A scratch notes folder.
class NotesFolder {
public:
    NotesFolder() : path_(root_.filePath(QStringLiteral("Notes")))
    {
        // No test may reach the user's own trash.
        useOwnTrash();
        // The folder exists from the start, so a store can be pointed at it before anything is put
        // in it.
        QDir().mkpath(path_);
    }

    const QString& path() const { return path_; }
    QString file(const QString& name) const { return path_ + u'/' + name; }

    // Parent folders are made first, so names such as "Original Markdown/a.md" work; an ASSERT
    // here ends only this helper, not the test.
    void put(const QString& name, const QByteArray& bytes, const QDateTime& modified = longAgo) const
    {
        QDir().mkpath(QFileInfo(file(name)).path());
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        ASSERT_TRUE(f.flush());
        // The time is set after the flush, because a write landing later would move it again.
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    void putNote(const QString& id, const QString& text, const QDateTime& modified = longAgo) const
    {
        // A note's file is its id plus ".rtf".
        put(id + QStringLiteral(".rtf"), noteFile(text), modified);
    }
    bool has(const QString& name) const { return QFileInfo::exists(file(name)); }
    QByteArray bytes(const QString& name) const
    {
        QFile f(file(name));
        // A file that can't be opened, a missing one included, reads as empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The time as the file system reports it, in the local zone; QDateTime compares instants, so
    // it still equals a UTC value.
    QDateTime modified(const QString& name) const { return QFileInfo(file(name)).lastModified(); }

private:
    // Declared before path_: members are built in declaration order, and path_ is made from
    // root_'s path.
    QTemporaryDir root_;
    QString path_;
};

QStringList ids(const NoteStore& store)
{
    QStringList out;
    // In the store's current order, so a check sees the sorting as well as which notes are there.
    for (const auto& note : store.notes())
        out.append(note->id());
    return out;
}

std::shared_ptr<Note> noteWithID(const NoteStore& store, const QString& id)
{
    // The held note itself, or null when no note has that id; tests compare these pointers to tell
    // a note that was kept from one read anew.
    for (const auto& note : store.notes()) {
        if (note->id() == id)
            return note;
    }
    return nullptr;
}

QStringList titles(const Board& board)
{
    QStringList out;
    // Column titles in board order.
    for (const BoardColumn& column : board.columns())
        out.append(column.title);
    return out;
}

// Notes a, b, c, changed in that order (c last), in the manual order a, b, c, with b
// in the board's second column.
void putThreeNotes(const NotesFolder& folder)
{
    // Minutes 1, 2 and 3, so by date the list shows c, b, a.
    folder.putNote(QStringLiteral("a"), QStringLiteral("Apples"), minutesLater(1));
    folder.putNote(QStringLiteral("b"), QStringLiteral("Bananas"), minutesLater(2));
    folder.putNote(QStringLiteral("c"), QStringLiteral("Cherries"), minutesLater(3));
    folder.put(QStringLiteral("order.json"), R"(["a","b","c"])");
    // Column "1" holds a, column "2" holds b and c is off the board; the trash tests read b's
    // place back as column "2", index 0.
    folder.put(QStringLiteral("board.json"),
               R"({"cards":{"1":["a"],"2":["b"]},"columns":[{"id":"1","title":"One"},{"id":"2","title":"Two"}],"offBoard":["c"]})");
}

} // namespace

// Lets gtest print QDateTime in failure messages as ISO text with milliseconds instead of raw
// bytes.
void PrintTo(const QDateTime& t, std::ostream* os)
{
    *os << t.toString(Qt::ISODateWithMs).toStdString();
}

TEST(NoteStore, ConvertsMarkdownNotesKeepingTheirDate)
{
    NotesFolder folder;
    // Mixed line ends: the converted note has plain line breaks between its three paragraphs.
    const QByteArray markdown = "# Groceries\n- milk\r\n- eggs";
    folder.put(QStringLiteral("a.md"), markdown, longAgo);
    // Bytes that don't read as text: the conversion fails and the file is left where it is.
    folder.put(QStringLiteral("broken.md"), "caf\xE9", longAgo);
    // Only the lower-case .md extension is converted; this file is left alone and makes no note.
    folder.put(QStringLiteral("upper.MD"), "not a note", longAgo);

    NoteStore store(folder.path());
    store.load();

    EXPECT_FALSE(folder.has(QStringLiteral("a.md")));
    // The Markdown is moved, byte for byte, into "Original Markdown" rather than deleted.
    EXPECT_EQ(folder.bytes(QStringLiteral("Original Markdown/a.md")), markdown);
    const QByteArray converted = folder.bytes(QStringLiteral("a.rtf"));
    EXPECT_EQ(textOf(converted), QStringLiteral("# Groceries\n- milk\n- eggs"));
    // Every paragraph is one run at size 15, with the Markdown marks kept as text rather than
    // turned into formats.
    EXPECT_EQ(runsOf(*RichText::decode(converted)->text),
              (QList<QList<TextRun>>{{{"# Groceries", 15}}, {{"- milk", 15}}, {{"- eggs", 15}}}));
    // The note file takes the Markdown file's modification time, so a conversion doesn't make the
    // note look freshly changed.
    EXPECT_EQ(folder.modified(QStringLiteral("a.rtf")), longAgo);

    ASSERT_EQ(ids(store), QStringList{"a"});
    EXPECT_EQ(store.notes()[0]->modified(), longAgo);
    EXPECT_EQ(store.notes()[0]->title(), QStringLiteral("# Groceries"));

    // What cannot be read stays where it is, to be tried again.
    EXPECT_TRUE(folder.has(QStringLiteral("broken.md")));
    EXPECT_FALSE(folder.has(QStringLiteral("broken.rtf")));
    EXPECT_TRUE(folder.has(QStringLiteral("upper.MD")));
}

mode_t modeOf(const QString& path)
{
    struct stat info {};
    // lstat, so a link reports its own mode rather than its target's; only the permission and mode
    // bits are kept, and a missing file gives 0.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(0);
}

// A note made from another file is as private as that file, whatever the umask: a
// Markdown note converted, and our version of a note changed elsewhere.
TEST(NoteStore, ConvertedNotesAndConflictCopiesKeepTheModeOfTheirSource)
{
    struct Case { mode_t mode; mode_t umask; };
    // Private and readable sources under a loose and a tight umask: each time the result follows
    // the source's mode, never the umask.
    const Case cases[] = {{0600, 022}, {0644, 022}, {0600, 077}, {0644, 077}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::number(c.mode, 8).toStdString() + " under umask " + QString::number(c.umask, 8).toStdString());
        NotesFolder folder;
        folder.put(QStringLiteral("diary.md"), "dear diary", longAgo);
        ASSERT_EQ(::chmod(QFile::encodeName(folder.file(QStringLiteral("diary.md"))).constData(), c.mode), 0);
        folder.putNote(QStringLiteral("b"), QStringLiteral("Bananas"), longAgo);
        ASSERT_EQ(::chmod(QFile::encodeName(folder.file(QStringLiteral("b.rtf"))).constData(), c.mode), 0);

        // The umask is set around the load and the save only, and put back right after.
        const mode_t before = ::umask(c.umask);
        NoteStore store(folder.path());
        store.load();
        const auto b = noteWithID(store, QStringLiteral("b"));
        // The file changes after the load and gets a later date, so the save of b below must go
        // beside it.
        folder.putNote(QStringLiteral("b"), QStringLiteral("Bananas, theirs"), minutesLater(5));
        // Our text differs from theirs, so a copy is made rather than nothing being written.
        b->setAttributedText(RichText::plain(QStringLiteral("Bananas, mine")));
        const Status saved = store.save(*b);
        ::umask(before);

        EXPECT_EQ(textOf(folder.bytes(QStringLiteral("diary.rtf"))), QStringLiteral("dear diary"));
        EXPECT_EQ(modeOf(folder.file(QStringLiteral("diary.rtf"))), c.mode);
        EXPECT_EQ(folder.modified(QStringLiteral("diary.rtf")), longAgo);
        // The save reports the conflict; its copy is still written.
        EXPECT_FALSE(saved.ok());
        const auto copy = store.conflictCopy(QStringLiteral("b"));
        ASSERT_TRUE(copy);
        EXPECT_EQ(textOf(folder.bytes(*copy + QStringLiteral(".rtf"))), QStringLiteral("Bananas, mine"));
        // The copy has b.rtf's mode, not the one the umask would give a new file.
        EXPECT_EQ(modeOf(folder.file(*copy + QStringLiteral(".rtf"))), c.mode);
        // Nothing else is left behind: no temporary file.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 4)
            << QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
    }
}

// The folder syncs, and whatever has the converted note's name at the moment it is
// made may be a link to somewhere else: the note is made in the folder or not at all.
TEST(NoteStore, AConvertedNoteIsNeverMadeThroughALinkSwappedIn)
{
    NotesFolder folder;
    QTemporaryDir elsewhere;
    const QByteArray outside = QFile::encodeName(elsewhere.filePath(QStringLiteral("diary.rtf")));
    // The converted note's place in the folder; the link points out of the folder to `outside`.
    const QByteArray target = QFile::encodeName(folder.file(QStringLiteral("diary.rtf")));
    const QByteArray link = QFile::encodeName(folder.file(QStringLiteral("link")));
    std::atomic<bool> done = false;
    // Plants a link where the note goes, over whatever is there, again and again.
    std::thread swapper([&] {
        // Each pass makes a link under a side name and renames it over the note's name in one
        // step, over whatever is there, then unlinks that name. So the name keeps flipping between
        // a link, nothing, and whatever the store has just written.
        while (!done) {
            if (::symlink(outside.constData(), link.constData()) == 0)
                ::rename(link.constData(), target.constData());
            ::unlink(target.constData());
        }
    });
    // Each round puts the Markdown back and loads a fresh store, for up to 300 rounds; a note
    // appearing outside ends the loop early, as a failure.
    for (int round = 0; round < 300 && !QFileInfo::exists(elsewhere.filePath(QStringLiteral("diary.rtf"))); ++round) {
        // The copy kept by the round before is removed, so each round's conversion starts as the
        // first one did.
        QFile::remove(folder.file(QStringLiteral("Original Markdown/diary.md")));
        folder.put(QStringLiteral("diary.md"), "dear diary", longAgo);
        NoteStore store(folder.path());
        store.load();
    }
    // The thread is stopped and joined before the checks, so no link can land after them.
    done = true;
    swapper.join();
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("diary.rtf"))));
    // Not even an empty file was made through a link.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST(NoteStore, AMarkdownNoteBesideItsNoteFileIsPutAwayUnread)
{
    NotesFolder folder;
    // A note file already holds the name, so the Markdown beside it is not converted.
    folder.putNote(QStringLiteral("a"), QStringLiteral("the real one"), longAgo);
    const QByteArray rtf = folder.bytes(QStringLiteral("a.rtf"));
    // Newer than the note file and not even text; neither matters, because it is moved away
    // unread.
    folder.put(QStringLiteral("a.md"), "\xFF\xFE not even text", minutesLater(5));

    NoteStore store(folder.path());
    store.load();

    EXPECT_FALSE(folder.has(QStringLiteral("a.md")));
    EXPECT_EQ(folder.bytes(QStringLiteral("Original Markdown/a.md")), QByteArray("\xFF\xFE not even text"));
    // The note file is untouched: same bytes, same modification time.
    EXPECT_EQ(folder.bytes(QStringLiteral("a.rtf")), rtf);
    EXPECT_EQ(folder.modified(QStringLiteral("a.rtf")), longAgo);
    ASSERT_EQ(ids(store), QStringList{"a"});
    EXPECT_EQ(store.notes()[0]->title(), QStringLiteral("the real one"));
}

TEST(NoteStore, LoadsEveryReadableNoteFileAndNothingElse)
{
    NotesFolder folder;
    folder.putNote(QStringLiteral("one"), QStringLiteral("first"), minutesLater(2));
    // A name starting with a dot is still a note.
    folder.putNote(QStringLiteral(".hidden"), QStringLiteral("hidden"), minutesLater(1));
    folder.put(QStringLiteral("bad.rtf"), "this is not RTF");
    folder.put(QStringLiteral("CAPS.RTF"), noteFile(QStringLiteral("caps")));
    folder.put(QStringLiteral("plain.txt"), "text");
    // A folder with a note file's name makes no note.
    QDir(folder.path()).mkdir(QStringLiteral("folder.rtf"));
    // What a write killed midway left, whole as it may look.
    folder.put(QStringLiteral(".pemby-abcdefghij.tmp"), noteFile(QStringLiteral("half written")), minutesLater(3));

    NoteStore store(folder.path());
    store.load();
    // Newest first: "one" at minute 2, then ".hidden" at minute 1; bad.rtf, CAPS.RTF, plain.txt,
    // the folder and the temporary file make no notes.
    EXPECT_EQ(ids(store), (QStringList{"one", ".hidden"}));
    EXPECT_EQ(noteWithID(store, QStringLiteral("one"))->modified(), minutesLater(2));
}

// Loading the folder again decodes only what changed on disk: the other notes are the
// very notes already held, and a file with new bytes or a new date is read anew.
TEST(NoteStore, ALoadAgainTakesAnewOnlyTheNotesWhoseFilesChanged)
{
    NotesFolder folder;
    putThreeNotes(folder);
    NoteStore store(folder.path());
    store.load();
    const auto a = noteWithID(store, QStringLiteral("a"));
    const auto b = noteWithID(store, QStringLiteral("b"));
    const auto c = noteWithID(store, QStringLiteral("c"));

    folder.putNote(QStringLiteral("b"), QStringLiteral("Bananas, ripe"), minutesLater(2));  // new bytes, same date
    folder.put(QStringLiteral("c.rtf"), folder.bytes(QStringLiteral("c.rtf")), minutesLater(9));  // touched
    // A new note, to show that a load again also picks up files it didn't hold.
    folder.putNote(QStringLiteral("d"), QStringLiteral("Dates"), minutesLater(4));
    store.load();

    EXPECT_EQ(noteWithID(store, QStringLiteral("a")), a) << "unchanged: the same note";
    const auto b2 = noteWithID(store, QStringLiteral("b"));
    ASSERT_TRUE(b2);
    // b's bytes changed while its date stayed the same, so it was decoded again into a new note.
    EXPECT_NE(b2, b);
    EXPECT_EQ(b2->text(), "Bananas, ripe");
    const auto c2 = noteWithID(store, QStringLiteral("c"));
    ASSERT_TRUE(c2);
    // Touching c, with the same bytes and a new date, makes a new note too.
    EXPECT_NE(c2, c);
    EXPECT_EQ(c2->modified(), minutesLater(9));
    EXPECT_TRUE(noteWithID(store, QStringLiteral("d")));

    // What a load leaves as known is what a save compares with: an unchanged note
    // saves without a conflict copy.
    ASSERT_TRUE(store.save(*a));
    EXPECT_EQ(store.notes().size(), 4);
}

TEST(NoteStore, ALoadReadsAgainOnlyTheFilesWhoseSizeOrTimesMoved)
{
    NotesFolder folder;
    putThreeNotes(folder);
    NoteStore store(folder.path());
    store.load();
    // A file's look is trusted only a few seconds after its last write.
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    store.load();
    // The reads so far, counted after the second load, so files written before the wait no longer
    // count as too fresh.
    const int reads = store.filesRead();
    const auto a = noteWithID(store, QStringLiteral("a"));

    store.load();
    EXPECT_EQ(store.filesRead(), reads) << "nothing moved, nothing read";
    EXPECT_EQ(noteWithID(store, QStringLiteral("a")), a);

    folder.putNote(QStringLiteral("b"), QStringLiteral("Bananas, ripe"), minutesLater(2));  // new bytes, same date
    store.load();
    // Only b is read: its size changed though its date didn't.
    EXPECT_EQ(store.filesRead(), reads + 1);
    EXPECT_EQ(noteWithID(store, QStringLiteral("b"))->text(), "Bananas, ripe");
    EXPECT_EQ(noteWithID(store, QStringLiteral("a")), a);
    // A write this fresh could hide another one in the same tick of the clock.
    store.load();
    // Nothing moved, yet b, written moments ago, is read once more, which makes reads + 2.
    EXPECT_EQ(store.filesRead(), reads + 2);

    // What a load skipped is still what a save compares with.
    ASSERT_TRUE(store.save(*a));
    EXPECT_EQ(store.notes().size(), 3);
}

// What a load of the folder by a store that never read it gives, note by note.
void expectAsAFreshLoad(const NoteStore& store, const QString& folder, const NoteSortOrder& order)
{
    // A new store with the same sort order loads the folder from scratch; every comparison below
    // is made against it.
    NoteStore fresh(folder);
    fresh.setSortOrder(order);
    fresh.load();
    // The same notes in the same order, then each note's text and both its dates, then the manual
    // order and the board.
    EXPECT_EQ(ids(store), ids(fresh));
    for (const auto& note : fresh.notes()) {
        const auto held = noteWithID(store, note->id());
        ASSERT_TRUE(held) << note->id().toStdString();
        EXPECT_EQ(held->text(), note->text());
        EXPECT_EQ(held->modified(), note->modified());
        EXPECT_EQ(held->created(), note->created());
    }
    EXPECT_EQ(store.manualOrder(), fresh.manualOrder());
    EXPECT_TRUE(store.board() == fresh.board());
}

TEST(NoteStore, AReloadOfTheChangedFilesOnlyGivesWhatALoadGives)
{
    // With and without an order file, listed by date and by the manual order; from a
    // listing of the folder's own, and from the store's, which follows the kernel's word
    // and the last reload's look.
    struct Setup {
        // Whether order.json exists.
        bool orderFile;
        NoteSortOrder order;
        // Whether the reload is handed the store's own listing or a fresh listing of the folder.
        bool storesListing;
    };
    QList<Setup> setups;
    // 2 listings × 2 order-file choices × 2 sort orders: eight setups, each on its own folder and
    // store.
    for (const bool storesListing : {false, true}) {
        setups += {{true, NoteSortOrder(), storesListing},
                   {false, NoteSortOrder(), storesListing},
                   {true, NoteSortOrder(NoteSortKey::manual), storesListing},
                   {false, NoteSortOrder(NoteSortKey::manual), storesListing}};
    }
    std::vector<std::unique_ptr<NotesFolder>> folders;
    for (const Setup& setup : setups) {
        folders.push_back(std::make_unique<NotesFolder>());
        putThreeNotes(*folders.back());
        if (!setup.orderFile) {
            // Removed so this case has no manual order on disk.
            ASSERT_TRUE(QFile::remove(folders.back()->file(QStringLiteral("order.json"))));
        }
    }
    // A file's look is trusted only a few seconds after its last write.
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    // Loaded after the wait, so each store's first look at the files is one it trusts.
    std::vector<std::unique_ptr<NoteStore>> stores;
    for (qsizetype i = 0; i < setups.size(); ++i) {
        stores.push_back(std::make_unique<NoteStore>(folders[i]->path()));
        stores.back()->setSortOrder(setups[i].order);
        stores.back()->load();
    }

    // Each step changes every folder the same way, after the steps before it.
    struct Step {
        const char* what;
        // Applied to each folder in turn, after every earlier step.
        std::function<void(const NotesFolder&)> change;
        bool changedOnly;  // read by the reload of the changed files alone
    };
    // Rewrites a file with its own bytes and a new date, so only its times move.
    const auto touch = [](const NotesFolder& f, const char* id, int minutes) {
        const QString name = QString::fromLatin1(id) + QStringLiteral(".rtf");
        f.put(name, f.bytes(name), minutesLater(minutes));
    };
    // The first eight steps change files the store holds, or add a file that is no note, so the
    // reload of the changed files alone can take them. Adding, renaming or removing a note, or
    // rewriting order.json, needs a full load.
    const QList<Step> steps{
        {"one note's text changed",
         [](const NotesFolder& f) { f.putNote(QStringLiteral("b"), QStringLiteral("Bananas, ripe"), minutesLater(2)); },
         true},
        {"its date changed, to the newest", [&](const NotesFolder& f) { touch(f, "a", 9); }, true},
        {"one note's text and date changed, to the oldest",
         [](const NotesFolder& f) { f.putNote(QStringLiteral("c"), QStringLiteral("Cherries, red"), minutesLater(0)); },
         true},
        {"two notes' dates crossed",
         [&](const NotesFolder& f) {
             touch(f, "a", 1);
             touch(f, "c", 8);
         },
         true},
        {"one note's date met another's", [&](const NotesFolder& f) { touch(f, "a", 8); }, true},
        {"a file that is no note came", [](const NotesFolder& f) { f.put(QStringLiteral("notes.txt"), "plain text"); },
         true},
        {"a note written through a file that then took its name",
         [](const NotesFolder& f) {
             // Written under another name and renamed over b.rtf once b.rtf is removed: a new file
             // in its place.
             f.put(QStringLiteral(".b.tmp"), noteFile(QStringLiteral("Bananas, green")), minutesLater(5));
             ASSERT_TRUE(QFile::remove(f.file(QStringLiteral("b.rtf"))));
             ASSERT_TRUE(QFile::rename(f.file(QStringLiteral(".b.tmp")), f.file(QStringLiteral("b.rtf"))));
         },
         true},
        {"one changed after that", [&](const NotesFolder& f) { touch(f, "b", 6); }, true},
        {"one added", [](const NotesFolder& f) { f.putNote(QStringLiteral("d"), QStringLiteral("Dates"), minutesLater(4)); },
         false},
        {"one renamed",
         [](const NotesFolder& f) {
             ASSERT_TRUE(QFile::rename(f.file(QStringLiteral("d.rtf")), f.file(QStringLiteral("e.rtf"))));
         },
         false},
        {"one removed", [](const NotesFolder& f) { ASSERT_TRUE(QFile::remove(f.file(QStringLiteral("b.rtf")))); }, false},
        {"order.json changed", [](const NotesFolder& f) { f.put(QStringLiteral("order.json"), R"(["e","c","a"])"); }, false},
    };
    // The steps go in order; every folder takes one step before the next step starts.
    for (const Step& step : steps) {
        for (qsizetype i = 0; i < setups.size(); ++i) {
            // The trace names the step and the setup, so a failure says which of the eight went
            // wrong.
            SCOPED_TRACE(testing::Message() << step.what << (setups[i].orderFile ? ", order file" : ", no order file")
                                            << (setups[i].order.key == NoteSortKey::manual ? ", manual order" : "")
                                            << (setups[i].storesListing ? ", the store's listing" : ""));
            NoteStore& store = *stores[i];
            step.change(*folders[i]);
            const auto before = ids(store);
            // Either the store's own listing from its last reload or a listing of the folder made
            // now.
            const NoteStore::Listing listing =
                setups[i].storesListing ? store.currentListing() : NoteStore::list(folders[i]->path());
            const bool changedOnly = store.reloadChanged(listing);
            EXPECT_EQ(changedOnly, step.changedOnly);
            // When the reload can't be done alone, the store is left as it was, and a full load
            // brings it level.
            if (!changedOnly) {
                EXPECT_EQ(ids(store), before) << "nothing changed when it can't tell";
                store.load();
            }
            // Either way, the store must now match one that never saw the folder before.
            expectAsAFreshLoad(store, folders[i]->path(), setups[i].order);
        }
    }
}

TEST(NoteStore, AReloadOfTheChangedFilesOnlyReadsJustThose)
{
    NotesFolder folder;
    putThreeNotes(folder);
    // Written before the wait, so their look is trusted at the first load.
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    NoteStore store(folder.path());
    store.load();
    const int reads = store.filesRead();
    const auto a = noteWithID(store, QStringLiteral("a"));

    folder.putNote(QStringLiteral("b"), QStringLiteral("Bananas, ripe"), minutesLater(2));
    // One changed file against a limit of 1: that file is read, and only it.
    ASSERT_TRUE(store.reloadChanged(NoteStore::list(folder.path()), 1));
    EXPECT_EQ(store.filesRead(), reads + 1);
    EXPECT_EQ(noteWithID(store, QStringLiteral("a")), a) << "unchanged: the same note";
    EXPECT_EQ(noteWithID(store, QStringLiteral("b"))->text(), "Bananas, ripe");

    // More changed files than allowed: nothing read, for a load in steps to do it.
    folder.putNote(QStringLiteral("a"), QStringLiteral("Apples, green"), minutesLater(1));
    folder.putNote(QStringLiteral("c"), QStringLiteral("Cherries, red"), minutesLater(3));
    // Three files count as changed, a, c and b, which is more than the limit of 2 below.
    const int readsBefore = store.filesRead();
    EXPECT_FALSE(store.reloadChanged(NoteStore::list(folder.path()), 2));  // b is still too fresh to trust
    EXPECT_EQ(store.filesRead(), readsBefore);
    // Since nothing was read, a is still the note held before.
    EXPECT_EQ(noteWithID(store, QStringLiteral("a")), a);

    // A changed file that is no note file now: the whole folder is loaded, as load() does.
    folder.put(QStringLiteral("a.rtf"), "not a note file");
    ASSERT_TRUE(store.reloadChanged(NoteStore::list(folder.path())));
    // a is no note now: c at minute 3 comes before b at minute 2.
    EXPECT_EQ(ids(store), (QStringList{"c", "b"}));
    expectAsAFreshLoad(store, folder.path(), NoteSortOrder());
}

TEST(NoteStore, ANoteTooLongToReadWholeIsListedByItsStartAndNeverWrittenBack)
{
    // Eight megabytes of paragraph ends would make a document of gigabytes; sixty
    // thousand lines is a long note the editor itself writes.
    QByteArray lines = "{\\rtf1\\ansi Packing list\\par socks and more\\par ";
    for (int i = 0; i < 60'000; ++i)
        lines += "item " + QByteArray::number(i) + "\\par ";
    lines += "}";
    // Two million "\par" of four bytes each, about eight megabytes of empty paragraphs: no title
    // and an empty preview.
    const QByteArray flood = "{\\rtf1\\ansi " + QByteArray("\\par").repeated(2'000'000) + "}";
    struct Case { const char* name; QByteArray bytes; QString title; QString preview; };
    const Case cases[] = {
        {"lines", lines, QStringLiteral("Packing list"), QStringLiteral("socks and more")},
        {"flood", flood, Note::untitled(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotesFolder folder;
        folder.putNote(QStringLiteral("one"), QStringLiteral("first"), minutesLater(2));
        folder.put(QStringLiteral("long.rtf"), c.bytes, minutesLater(1));

        NoteStore store(folder.path());
        store.load();
        EXPECT_EQ(ids(store), (QStringList{"one", "long"}));
        const auto note = noteWithID(store, QStringLiteral("long"));
        ASSERT_TRUE(note);
        // Cut short: only the start was read.
        EXPECT_TRUE(note->isCutShort());
        EXPECT_FALSE(noteWithID(store, QStringLiteral("one"))->isCutShort());
        EXPECT_EQ(note->title(), c.title);
        EXPECT_EQ(note->preview(), c.preview);
        // No more paragraphs are held than the store's start limit.
        EXPECT_LE(note->attributedText().blockCount(), NoteStore::startParagraphs);

        // Its start written over the file would lose the rest, whatever happens to the note.
        note->setAttributedText(Note::retitled(note->attributedText(), QStringLiteral("Renamed")));
        const Status saved = store.save(*note);
        // The save is refused whatever the edit, because the rest of the note is not in memory.
        ASSERT_FALSE(saved);
        EXPECT_TRUE(saved.errorText().contains(QStringLiteral("too long to edit here"))) << saved.errorText().toStdString();
        const NoteStore::TrashedNote trashed = store.trash(note);
        // With the trashed file removed, restore has only the note's start in memory to write
        // from, and it refuses, so long.rtf is not made again from it.
        ASSERT_TRUE(QFile::remove(*trashed.trashedPath));
        EXPECT_FALSE(store.restore({trashed}));
        EXPECT_FALSE(folder.has(QStringLiteral("long.rtf")));
        // Put back and loaded again, the note is still cut short and its file is untouched.
        folder.put(QStringLiteral("long.rtf"), c.bytes);
        store.load();
        EXPECT_TRUE(noteWithID(store, QStringLiteral("long"))->isCutShort());
        EXPECT_EQ(folder.bytes(QStringLiteral("long.rtf")), c.bytes);
    }
}

TEST(NoteStore, ALoadInStepsShowsTheNewestNotesFirstAndEndsAsALoadDoes)
{
    NotesFolder folder;
    // n0 to n6 at minutes 0 to 6, so newest first runs from n6 down to n0.
    for (int i = 0; i < 7; ++i)
        folder.putNote(QStringLiteral("n%1").arg(i), QStringLiteral("Note %1").arg(i), minutesLater(i));
    NoteStore store(folder.path());
    store.beginLoad();
    EXPECT_TRUE(store.isLoading());
    // Each step takes two notes, newest first, and returns false while the load is unfinished.
    EXPECT_FALSE(store.loadStep({2, {}}));
    EXPECT_EQ(ids(store), (QStringList{"n6", "n5"}));
    EXPECT_FALSE(folder.has(NoteStore::boardFileName())) << "the board waits for the whole folder";

    // Changed outside during the load: a note not reached yet, a note gone, a note new.
    folder.putNote(QStringLiteral("n1"), QStringLiteral("Note 1, changed"), minutesLater(10));
    // n0 is gone before the load reaches it.
    ASSERT_TRUE(QFile::remove(folder.file(QStringLiteral("n0.rtf"))));
    EXPECT_FALSE(store.loadStep({2, {}}));
    EXPECT_EQ(ids(store), (QStringList{"n6", "n5", "n4", "n3"}));
    // Steps on until one returns true and the load is done.
    while (!store.loadStep({2, {}}))
        ;
    EXPECT_FALSE(store.isLoading());
    // n1, rewritten at minute 10, now leads; n0, gone before it was reached, is absent.
    EXPECT_EQ(ids(store), (QStringList{"n1", "n6", "n5", "n4", "n3", "n2"}));
    EXPECT_EQ(noteWithID(store, QStringLiteral("n1"))->text(), "Note 1, changed");
    EXPECT_TRUE(folder.has(NoteStore::boardFileName()));

    // A reload in steps keeps the notes it has not reached yet in their places.
    const auto n2 = noteWithID(store, QStringLiteral("n2"));
    folder.putNote(QStringLiteral("n2"), QStringLiteral("Note 2, changed"), minutesLater(2));
    store.beginLoad();
    // One note per step, and the first one reached is n1, the newest, so n2 is still the very note
    // held before.
    EXPECT_FALSE(store.loadStep({1, {}}));
    EXPECT_EQ(ids(store), (QStringList{"n1", "n6", "n5", "n4", "n3", "n2"}));
    EXPECT_EQ(noteWithID(store, QStringLiteral("n2")), n2);
    while (!store.loadStep({1, {}}))
        ;
    // Once the steps reach n2, it is read anew with its changed text.
    EXPECT_EQ(noteWithID(store, QStringLiteral("n2"))->text(), "Note 2, changed");
}

TEST(NoteStore, AFailedWriteNamesTheNoteAndTheSystemsReason)
{
    // A limit on file sizes fails the write as a full disk does, even for root.
    NotesFolder folder;
    NoteStore store(folder.path());
    store.load();
    // A title line and 4096 x's, far past the 512-byte limit below.
    const Note note(QStringLiteral("n"), QStringLiteral("groceries\n") + QString(4096, u'x'), longAgo);
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write past the limit no longer ends the process; the write fails
    // with EFBIG instead.
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Status saved = store.save(note);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, previous);
    // The message quotes the note's title, its first line, and the system's text for EFBIG.
    EXPECT_EQ(saved.errorText(), QStringLiteral("\u201Cgroceries\u201D couldn't be written (%1).").arg(qt_error_string(EFBIG)));
    // No partial file is left at the note's name.
    EXPECT_FALSE(pemby::entryExists(folder.file(QStringLiteral("n.rtf"))));
}

TEST(NoteStore, TakesTheCreationDateFromTheMetadataElseNeverAfterTheLastChange)
{
    NotesFolder folder;
    // Written now, dated long ago: the file was born after its last change.
    folder.putNote(QStringLiteral("plain"), QStringLiteral("x"), longAgo);
    // Three years after the modification time, in the metadata: it is taken as it is, though it
    // comes after the last change.
    const QDateTime later = longAgo.addYears(3);
    folder.put(QStringLiteral("dated.rtf"), noteFile(QStringLiteral("y"), later), longAgo);

    NoteStore store(folder.path());
    store.load();
    // With no metadata, the file's birth is later than its modification time, so the creation date
    // is the modification time.
    EXPECT_EQ(noteWithID(store, QStringLiteral("plain"))->created(), longAgo);
    EXPECT_EQ(noteWithID(store, QStringLiteral("dated"))->created(), later);
}

TEST(NoteStore, ReconcilesTheManualOrderOnLoad)
{
    NotesFolder folder;
    folder.putNote(QStringLiteral("a"), QStringLiteral("a"), minutesLater(1));
    folder.putNote(QStringLiteral("b"), QStringLiteral("b"), minutesLater(60));
    folder.putNote(QStringLiteral("c"), QStringLiteral("c"), minutesLater(2));
    // "x" has no note, "a" is listed twice and "b" is missing.
    folder.put(QStringLiteral("order.json"), R"(["c","x","a","a"])");

    NoteStore store(folder.path());
    store.load();
    // The unknown id and the repeat are dropped, and b, which was not listed, goes in front: b, c,
    // a.
    EXPECT_EQ(store.manualOrder(), (QStringList{"b", "c", "a"}));
    // The reconciled order is written back to the file.
    EXPECT_EQ(folder.bytes(QStringLiteral("order.json")), QByteArray(R"(["b","c","a"])"));
    EXPECT_EQ(ids(store), (QStringList{"b", "c", "a"}));  // by last change
}

TEST(NoteStore, WritesNoManualOrderWithoutOne)
{
    NotesFolder folder;
    folder.putNote(QStringLiteral("a"), QStringLiteral("a"));
    // The second argument is the store's clock, so every note made now gets minute 90.
    NoteStore store(folder.path(), [] { return minutesLater(90); });
    store.load();

    const auto created = store.create();
    // The new note leads the list.
    EXPECT_EQ(store.notes().first(), created);
    EXPECT_EQ(created->modified(), minutesLater(90));
    EXPECT_EQ(created->created(), minutesLater(90));
    EXPECT_TRUE(created->isEmpty());
    EXPECT_EQ(store.manualOrder(), (QStringList{created->id(), "a"}));
    // No order file was there, so none is written, even though the manual order gained the note.
    EXPECT_FALSE(folder.has(QStringLiteral("order.json")));
    // The new note has no file until its first save.
    EXPECT_FALSE(folder.has(created->id() + QStringLiteral(".rtf")));
    // The board has the new note off the board.
    EXPECT_TRUE(Board::fromJson(folder.bytes(QStringLiteral("board.json")))->offBoard().contains(created->id()));
}

TEST(NoteStore, TheFirstLoadWritesTheStandardBoard)
{
    NotesFolder folder;
    folder.putNote(QStringLiteral("a"), QStringLiteral("a"));
    folder.putNote(QStringLiteral("b"), QStringLiteral("b"));
    NoteStore store(folder.path());
    store.load();

    const auto written = Board::fromJson(folder.bytes(QStringLiteral("board.json")));
    ASSERT_TRUE(written);
    // What was written equals what the store holds.
    EXPECT_EQ(*written, store.board());
    EXPECT_EQ(titles(*written), (QStringList{"To Do", "Doing", "Done"}));
    EXPECT_EQ(written->offBoard(), (QSet<QString>{"a", "b"}));
    // Every note is off the board, so no column holds a card.
    EXPECT_TRUE(written->allNoteIDs().isEmpty());
}

TEST(NoteStore, LeavesABoardItCannotReadAlone)
{
    const struct {
        const char* name;
        QByteArray content;  // empty: a folder stands in the file's place
    } cases[] = {
        {"a newer format", R"({"version":2,"lanes":[{"id":"1","cards":["a"]}]})"},
        {"not JSON", "{\"cards\":"},
        {"a read error", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NotesFolder folder;
        folder.putNote(QStringLiteral("a"), QStringLiteral("a"));
        // A folder named board.json makes the read fail.
        if (c.content.isEmpty())
            QDir(folder.path()).mkdir(QStringLiteral("board.json"));
        else
            folder.put(QStringLiteral("board.json"), c.content);

        NoteStore store(folder.path());
        store.load();
        // In memory the store uses the standard board, with a off it.
        EXPECT_EQ(titles(store.board()), (QStringList{"To Do", "Doing", "Done"}));
        EXPECT_EQ(store.board().offBoard(), QSet<QString>{"a"});

        // Nothing that changes the board in memory replaces the file either.
        const auto created = store.create();
        store.trash(noteWithID(store, QStringLiteral("a")));
        store.modifyBoard([](Board& board) { board.addColumn(QStringLiteral("More")); });
        // The save is refused, so the unread file stays as it was.
        EXPECT_FALSE(store.saveBoard().ok());
        if (c.content.isEmpty())
            EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("board.json"))).isDir());
        else
            EXPECT_EQ(folder.bytes(QStringLiteral("board.json")), c.content);
    }
}

TEST(NoteStore, ANoteFileThatCannotBeReadKeepsItsPlace)
{
    NotesFolder folder;
    folder.putNote(QStringLiteral("a"), QStringLiteral("a"), minutesLater(1));
    folder.putNote(QStringLiteral("b"), QStringLiteral("b"), minutesLater(2));
    folder.put(QStringLiteral("bad.rtf"), "written by something newer");
    // bad is kept in the order and on the board although no note is made from it.
    const QByteArray order = R"(["b","bad","a"])";
    const QByteArray board =
        R"({"cards":{"1":["bad","a"]},"columns":[{"id":"1","title":"One"}],"offBoard":["b"]})";
    folder.put(QStringLiteral("order.json"), order);
    folder.put(QStringLiteral("board.json"), board);

    NoteStore store(folder.path());
    store.load();
    // Only b and a are notes.
    EXPECT_EQ(ids(store), (QStringList{"b", "a"}));
    EXPECT_EQ(store.manualOrder(), (QStringList{"b", "bad", "a"}));
    // bad is still at index 0 of column "1", ahead of a.
    EXPECT_EQ(store.board().location(QStringLiteral("bad")), (Board::Location{"1", 0}));
    // Neither file is rewritten.
    EXPECT_EQ(folder.bytes(QStringLiteral("order.json")), order);
    EXPECT_EQ(folder.bytes(QStringLiteral("board.json")), board);
}

TEST(NoteStore, TrashThenRestore)
{
    // The own trash's path, to check where the file goes.
    const QString trash = useOwnTrash();
    NotesFolder folder;
    putThreeNotes(folder);
    NoteStore store(folder.path());
    store.load();
    const auto b = noteWithID(store, QStringLiteral("b"));
    const QByteArray bytes = folder.bytes(QStringLiteral("b.rtf"));

    const NoteStore::TrashedNote record = store.trash(b);
    ASSERT_TRUE(record.trashedPath);
    EXPECT_EQ(QFileInfo(*record.trashedPath).path(), trash + QStringLiteral("/files"));
    // The trash keeps one info file per trashed file, named after it with ".trashinfo" added, as
    // the freedesktop trash layout has it.
    const QString info = trash + QStringLiteral("/info/") + QFileInfo(*record.trashedPath).fileName() + QStringLiteral(".trashinfo");
    EXPECT_TRUE(QFileInfo::exists(info));
    EXPECT_FALSE(folder.has(QStringLiteral("b.rtf")));
    // b was second in a, b, c, at index 1.
    EXPECT_EQ(record.manualIndex, 1);
    // b was at index 0 of column "2".
    EXPECT_EQ(record.boardLocation, (Board::Location{"2", 0}));
    EXPECT_FALSE(record.wasOffBoard);
    EXPECT_EQ(ids(store), (QStringList{"c", "a"}));
    // order.json is written without b.
    EXPECT_EQ(folder.bytes(QStringLiteral("order.json")), QByteArray(R"(["a","c"])"));
    EXPECT_FALSE(Board::fromJson(folder.bytes(QStringLiteral("board.json")))->isOnBoard(QStringLiteral("b")));

    ASSERT_TRUE(store.restore({record}).ok());
    EXPECT_EQ(folder.bytes(QStringLiteral("b.rtf")), bytes);
    // Restore takes the file out of the trash and deletes its info file.
    EXPECT_FALSE(QFileInfo::exists(*record.trashedPath));
    EXPECT_FALSE(QFileInfo::exists(info));
    // The very note that was trashed comes back, not a copy read from disk.
    EXPECT_EQ(noteWithID(store, QStringLiteral("b")), b);
    // Newest first again: c, b, a.
    EXPECT_EQ(ids(store), (QStringList{"c", "b", "a"}));
    // b is back at index 1.
    EXPECT_EQ(store.manualOrder(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(folder.bytes(QStringLiteral("order.json")), QByteArray(R"(["a","b","c"])"));
    EXPECT_EQ(Board::fromJson(folder.bytes(QStringLiteral("board.json")))->location(QStringLiteral("b")),
              (Board::Location{"2", 0}));
}

TEST(NoteStore, TrashesIntoTheDataFolderEvenBeforeItExists)
{
    // Qt moves the file into the working directory when the data folder is missing.
    NotesFolder folder;
    folder.putNote(QStringLiteral("a"), QStringLiteral("a"));
    // The old value, to be put back.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    QTemporaryDir root;
    // A folder path that doesn't exist yet.
    const QString missing = root.filePath(QStringLiteral("not/yet"));
    qputenv("XDG_DATA_HOME", missing.toUtf8());
    NoteStore store(folder.path());
    store.load();
    const auto record = store.trash(noteWithID(store, QStringLiteral("a")));
    // Put back right after the trash, before any assertion can end the test.
    qputenv("XDG_DATA_HOME", dataHome);

    ASSERT_TRUE(record.trashedPath);
    // The trash is made under the missing data folder, and the file is moved in there.
    EXPECT_EQ(*record.trashedPath, missing + QStringLiteral("/Trash/files/a.rtf"));
    EXPECT_TRUE(QFileInfo::exists(*record.trashedPath));
}

TEST(NoteStore, RestoreKeepsAFileThatTookItsNameAndBringsTheNoteBackBesideIt)
{
    useOwnTrash();
    NotesFolder folder;
    putThreeNotes(folder);
    NoteStore store(folder.path());
    store.load();
    const NoteStore::TrashedNote record = store.trash(noteWithID(store, QStringLiteral("b")));
    ASSERT_TRUE(record.trashedPath);
    // A file now holds b's name, with other text.
    folder.putNote(QStringLiteral("b"), QStringLiteral("someone else's"));

    const Status restored = store.restore({record});
    // The message quotes the trashed note's title.
    EXPECT_EQ(restored.errorText(),
              QStringLiteral("\u201CBananas\u201D was changed elsewhere; your version is a new note beside it."));
    EXPECT_EQ(textOf(folder.bytes(QStringLiteral("b.rtf"))), QStringLiteral("someone else's"));
    const auto copy = store.conflictCopy(QStringLiteral("b"));
    ASSERT_TRUE(copy);
    // Our version goes beside it as the copy.
    EXPECT_EQ(textOf(folder.bytes(*copy + QStringLiteral(".rtf"))), QStringLiteral("Bananas"));
    ASSERT_TRUE(noteWithID(store, QStringLiteral("b")));
    EXPECT_EQ(noteWithID(store, QStringLiteral("b"))->text(), QStringLiteral("someone else's"));
    EXPECT_EQ(noteWithID(store, *copy)->text(), QStringLiteral("Bananas"));
    EXPECT_EQ(store.notes().size(), 4);
    // The trashed file stays where it is.
    EXPECT_TRUE(QFileInfo::exists(*record.trashedPath));
}

TEST(NoteStore, AFailedTrashLeavesTheFileAndRestoreWritesFromMemory)
{
    NotesFolder folder;
    putThreeNotes(folder);
    NoteStore store(folder.path());
    // A trash that always fails.
    store.setTrashFile([](const QString&) { return std::nullopt; });
    store.load();
    const auto b = noteWithID(store, QStringLiteral("b"));
    b->setAttributedText(RichText::plain(QStringLiteral("Bananas, edited")));

    const NoteStore::TrashedNote record = store.trash(b);
    // No trashed path: the file never moved.
    EXPECT_EQ(record.trashedPath, std::nullopt);
    // The note still leaves the list.
    EXPECT_EQ(ids(store), (QStringList{"c", "a"}));
    EXPECT_TRUE(folder.has(QStringLiteral("b.rtf")));

    ASSERT_TRUE(store.restore({record}).ok());
    // With nothing in the trash, restore writes the note's text from memory, edit included.
    EXPECT_EQ(textOf(folder.bytes(QStringLiteral("b.rtf"))), QStringLiteral("Bananas, edited"));
    EXPECT_EQ(store.manualOrder(), (QStringList{"a", "b", "c"}));
}

TEST(NoteStore, DiscardDeletesTheFileForGood)
{
    NotesFolder folder;
    putThreeNotes(folder);
    NoteStore store(folder.path());
    // Any move to the trash fails the test, because discarding must delete.
    store.setTrashFile([](const QString& path) -> std::optional<QString> {
        ADD_FAILURE() << "discarding moved " << path.toStdString() << " to the trash";
        return std::nullopt;
    });
    store.load();
    store.discard(noteWithID(store, QStringLiteral("a")));
    EXPECT_FALSE(folder.has(QStringLiteral("a.rtf")));
    EXPECT_EQ(ids(store), (QStringList{"c", "b"}));
    // a leaves the manual order and the board, and order.json is rewritten without it.
    EXPECT_EQ(store.manualOrder(), (QStringList{"b", "c"}));
    EXPECT_FALSE(store.board().isOnBoard(QStringLiteral("a")));
    EXPECT_EQ(folder.bytes(QStringLiteral("order.json")), QByteArray(R"(["b","c"])"));
}

TEST(NoteStore, RestoringNotesTrashedOneAfterTheOtherPutsEachInItsPlace)
{
    useOwnTrash();
    NotesFolder folder;
    putThreeNotes(folder);
    folder.putNote(QStringLiteral("d"), QStringLiteral("Dates"), minutesLater(4));
    folder.put(QStringLiteral("order.json"), R"(["a","b","c","d"])");
    NoteStore store(folder.path());
    store.load();

    const auto first = store.trash(noteWithID(store, QStringLiteral("b")));
    const auto second = store.trash(noteWithID(store, QStringLiteral("c")));
    EXPECT_EQ(store.manualOrder(), (QStringList{"a", "d"}));
    // Restored together, in the order they were trashed, each note goes back to its old place.
    ASSERT_TRUE(store.restore({first, second}).ok());
    EXPECT_EQ(store.manualOrder(), (QStringList{"a", "b", "c", "d"}));
    // c was off the board in board.json; d, which was not in it at all, was put off the board at
    // load.
    EXPECT_EQ(store.board().offBoard(), (QSet<QString>{"c", "d"}));
    EXPECT_EQ(store.board().location(QStringLiteral("b")), (Board::Location{"2", 0}));
}

TEST(NoteStore, ANoteRestoredIntoADeletedColumnIsOffTheBoardAfterTheNextLoad)
{
    useOwnTrash();
    NotesFolder folder;
    putThreeNotes(folder);
    NoteStore store(folder.path());
    store.load();
    const auto record = store.trash(noteWithID(store, QStringLiteral("b")));
    // The column b was in goes away while b is in the trash.
    store.modifyBoard([](Board& board) { board.deleteColumn(QStringLiteral("2")); });

    ASSERT_TRUE(store.restore({record}).ok());
    // With its column gone, b is neither on nor off the board in memory.
    EXPECT_FALSE(store.board().isOnBoard(QStringLiteral("b")));
    EXPECT_FALSE(store.board().offBoard().contains(QStringLiteral("b")));
    store.load();
    // The next load finds b in no column and puts it off the board.
    EXPECT_TRUE(store.board().offBoard().contains(QStringLiteral("b")));
}

TEST(NoteStore, RestoreStopsAtTheFirstNoteItCannotBringBack)
{
    NotesFolder folder;
    putThreeNotes(folder);
    NoteStore store(folder.path());
    store.load();
    // An id that reaches out of the folder, first in the restore list.
    const auto stray = std::make_shared<Note>(QStringLiteral("../stray"), QStringLiteral("x"), longAgo);
    const auto b = store.trash(noteWithID(store, QStringLiteral("b")));

    NoteStore::TrashedNote strayRecord;
    strayRecord.note = stray;
    // The first record fails, so b after it is not restored either.
    const Status restored = store.restore({strayRecord, b});
    EXPECT_FALSE(restored.ok());
    EXPECT_FALSE(restored.errorText().isEmpty());
    EXPECT_EQ(ids(store), (QStringList{"c", "a"}));
    // No file was made outside the notes folder.
    EXPECT_FALSE(QFileInfo::exists(folder.path() + QStringLiteral("/../stray.rtf")));
}

TEST(NoteStore, SaveReportsWhatWentWrong)
{
    QTemporaryDir root;
    const QString blocked = root.filePath(QStringLiteral("file"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The notes folder would have to be made inside a plain file, which fails.
    NoteStore store(blocked + QStringLiteral("/Notes"));
    const Note note(QStringLiteral("a"), QStringLiteral("text"), longAgo);
    const Status saved = store.save(note);
    EXPECT_FALSE(saved.ok());
    EXPECT_FALSE(saved.errorText().isEmpty());

    NotesFolder folder;
    NoteStore ok(folder.path());
    // An id that reaches out of the folder is refused.
    EXPECT_FALSE(ok.save(Note(QStringLiteral("../a"), QStringLiteral("text"), longAgo)).ok());
    // A store that never loaded still saves a new note.
    EXPECT_TRUE(ok.save(note).ok());
    EXPECT_EQ(textOf(folder.bytes(QStringLiteral("a.rtf"))), QStringLiteral("text"));
}

// The sibling app saves while we have the note open: its file stays, and what was
// typed here becomes a new note beside it.
TEST(NoteStore, SaveKeepsAFileChangedElsewhere)
{
    NotesFolder folder;
    putThreeNotes(folder);
    // The store's clock reads minute 60; the outside write below is at minute 30.
    NoteStore store(folder.path(), [] { return minutesLater(60); });
    store.load();
    const auto b = noteWithID(store, QStringLiteral("b"));
    folder.putNote(QStringLiteral("b"), QStringLiteral("Bananas, theirs"), minutesLater(30));
    const QByteArray theirs = folder.bytes(QStringLiteral("b.rtf"));
    // Our edit, made after their write.
    b->setAttributedText(RichText::plain(QStringLiteral("Bananas, mine")));

    const Status saved = store.save(*b);
    // The message quotes our version's title.
    EXPECT_EQ(saved.errorText(),
              QStringLiteral("\u201CBananas, mine\u201D was changed elsewhere; your version is a new note beside it."));
    // Their file is untouched.
    EXPECT_EQ(folder.bytes(QStringLiteral("b.rtf")), theirs);
    const auto copyID = store.conflictCopy(QStringLiteral("b"));
    ASSERT_TRUE(copyID);
    EXPECT_EQ(textOf(folder.bytes(*copyID + QStringLiteral(".rtf"))), QStringLiteral("Bananas, mine"));
    // The list holds what the folder holds: their text in the same note, ours first.
    EXPECT_EQ(b->text(), QStringLiteral("Bananas, theirs"));
    // b now holds the file as it was written at minute 30.
    EXPECT_EQ(b->modified(), minutesLater(30));
    EXPECT_EQ(ids(store).first(), *copyID);
    // The copy is made now, by the store's clock.
    EXPECT_EQ(noteWithID(store, *copyID)->created(), minutesLater(60));
    EXPECT_EQ(store.manualOrder().first(), *copyID);

    // More saves of our version before the file changes again update that one copy.
    const Note again(QStringLiteral("b"), QStringLiteral("Bananas, mine, typed on"), longAgo);
    EXPECT_FALSE(store.save(again).ok());
    // It is the same copy, not a second one.
    EXPECT_EQ(store.conflictCopy(QStringLiteral("b")), copyID);
    EXPECT_EQ(textOf(folder.bytes(*copyID + QStringLiteral(".rtf"))), QStringLiteral("Bananas, mine, typed on"));
    // a, b, c and the one copy.
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.rtf")}).size(), 4);

    // The note as it now is saves over the file it was read from.
    b->setAttributedText(RichText::plain(QStringLiteral("Bananas, theirs and edited")));
    // b now holds what the store last read of b.rtf, so this save writes over it and the copy is
    // no longer b's.
    EXPECT_TRUE(store.save(*b).ok());
    EXPECT_EQ(textOf(folder.bytes(QStringLiteral("b.rtf"))), QStringLiteral("Bananas, theirs and edited"));
    EXPECT_EQ(store.conflictCopy(QStringLiteral("b")), std::nullopt);
}

TEST(NoteStore, SaveWritesOverNothingItHasNotRead)
{
    NotesFolder folder;
    putThreeNotes(folder);
    NoteStore store(folder.path());
    store.load();
    const auto a = noteWithID(store, QStringLiteral("a"));
    const auto c = noteWithID(store, QStringLiteral("c"));

    // Deleted elsewhere: written again, nothing is lost.
    ASSERT_TRUE(QFile::remove(folder.file(QStringLiteral("a.rtf"))));
    // A file gone since the load is written again.
    EXPECT_TRUE(store.save(*a).ok());
    EXPECT_EQ(textOf(folder.bytes(QStringLiteral("a.rtf"))), QStringLiteral("Apples"));

    // Someone else wrote just what we meant to: no copy.
    c->setAttributedText(RichText::plain(QStringLiteral("Cherries, ripe")));
    // The same text and creation date our save would write.
    folder.put(QStringLiteral("c.rtf"), RichText::encode(c->attributedText(), {}, {}, c->created()));
    EXPECT_TRUE(store.save(*c).ok());
    // No copy is made when the file already holds what we meant to write.
    EXPECT_EQ(store.conflictCopy(QStringLiteral("c")), std::nullopt);

    // A note created here whose name a file took before its first save.
    const auto fresh = store.create();
    // The file appears before the note's first save.
    folder.putNote(fresh->id(), QStringLiteral("a file of that name"));
    // The note had no file read, so the file at its name stays untouched and the note goes beside
    // it.
    EXPECT_FALSE(store.save(*fresh).ok());
    EXPECT_TRUE(store.conflictCopy(fresh->id()));
    EXPECT_EQ(textOf(folder.bytes(fresh->id() + QStringLiteral(".rtf"))), QStringLiteral("a file of that name"));
    // a, b, c, the file at the new note's name, and its copy.
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.rtf")}).size(), 5);
}

// Mac Greek, which this computer's iconv cannot convert: the text reads with
// U+FFFD where its letters were, and writing that back would lose them for good.
TEST(NoteStore, ANoteInACodePageThatCannotBeConvertedIsNotWrittenBackUnedited)
{
    NotesFolder folder;
    const QByteArray greek = "{\\rtf1\\mac\\ansicpg10006 Greek \\'e1\\'e2}";
    folder.put(QStringLiteral("g.rtf"), greek);
    NoteStore store(folder.path());
    store.load();
    const auto g = noteWithID(store, QStringLiteral("g"));
    ASSERT_TRUE(g);
    // Two replacement characters where the two letters were.
    EXPECT_EQ(g->text(), QStringLiteral("Greek \uFFFD\uFFFD"));

    const QString refused = QStringLiteral("\u201CGreek \uFFFD\uFFFD\u201D has text in code page 10006, which this "
                                           "computer can't convert, so it was left as it is.");
    EXPECT_EQ(store.save(*g).errorText(), refused);
    g->setCollapsedSections({0});  // folding alone is no edit of the text
    EXPECT_EQ(store.save(*g).errorText(), refused);
    g->setAttributedText(RichText::plain(g->text()));  // the same text, stored again by the editor
    EXPECT_EQ(store.save(*g).errorText(), refused);
    // The file keeps its bytes through all three refusals.
    EXPECT_EQ(folder.bytes(QStringLiteral("g.rtf")), greek);

    g->setAttributedText(RichText::plain(QStringLiteral("Greek, typed again")));
    // A real edit of the text saves.
    EXPECT_TRUE(store.save(*g).ok());
    EXPECT_EQ(textOf(folder.bytes(QStringLiteral("g.rtf"))), QStringLiteral("Greek, typed again"));
}

TEST(NoteStore, SavesTheMetadataWithTheNote)
{
    NotesFolder folder;
    NoteStore store(folder.path());
    // Modified at minute 5, created at longAgo.
    Note note(QStringLiteral("a"), QStringLiteral("Title\nbody"), minutesLater(5), longAgo);
    note.setCollapsibleSections({0, 2});
    note.setCollapsedSections({2});
    // Saved with no load first; the load below reads it back.
    ASSERT_TRUE(store.save(note).ok());

    store.load();
    ASSERT_EQ(ids(store), QStringList{"a"});
    const auto loaded = store.notes()[0];
    EXPECT_EQ(loaded->created(), longAgo);
    EXPECT_EQ(loaded->collapsibleSections(), (QList<int>{0, 2}));
    EXPECT_EQ(loaded->collapsedSections(), (QList<int>{2}));
    EXPECT_EQ(loaded->text(), QStringLiteral("Title\nbody"));
}

TEST(NoteStore, SortOrders)
{
    NotesFolder folder;
    folder.putNote(QStringLiteral("a"), QStringLiteral("Note 10"), minutesLater(3));
    folder.putNote(QStringLiteral("b"), QStringLiteral("note 2"), minutesLater(1));
    folder.putNote(QStringLiteral("c"), QStringLiteral("Apples"), minutesLater(2));
    NoteStore store(folder.path());
    // An English collator, so the title order below doesn't depend on the machine's locale.
    store.setCollator(NoteSortOrder::titleCollator(QLocale(QLocale::English, QLocale::UnitedStates)));
    store.load();
    // By date, newest first: a at minute 3, c at 2, b at 1.
    EXPECT_EQ(ids(store), (QStringList{"a", "c", "b"}));

    // Switching to the manual order without one keeps the list as shown, and writes nothing.
    store.setSortOrder(NoteSortOrder(NoteSortKey::manual));
    EXPECT_EQ(ids(store), (QStringList{"a", "c", "b"}));
    // The manual order is taken from the list as it was shown.
    EXPECT_EQ(store.manualOrder(), (QStringList{"a", "c", "b"}));
    // No order file is written.
    EXPECT_FALSE(folder.has(QStringLiteral("order.json")));

    store.setSortOrder(NoteSortOrder(NoteSortKey::title));
    // By title: "Apples", "note 2", "Note 10"; numbers compare by value, so 2 comes before 10.
    EXPECT_EQ(ids(store), (QStringList{"c", "b", "a"}));

    store.setSortOrder(NoteSortOrder(NoteSortKey::manual));
    // Shown by title, so that is the manual order now.
    EXPECT_EQ(ids(store), (QStringList{"c", "b", "a"}));
    // The unknown id is dropped and the repeat is moved once, so a goes to index 1.
    store.moveManually({QStringLiteral("a"), QStringLiteral("gone"), QStringLiteral("a")}, 1);
    EXPECT_EQ(ids(store), (QStringList{"c", "a", "b"}));
    // A move is written to order.json.
    EXPECT_EQ(folder.bytes(QStringLiteral("order.json")), QByteArray(R"(["c","a","b"])"));
    // An index past the end puts c last.
    store.moveManually({QStringLiteral("c")}, 99);
    EXPECT_EQ(ids(store), (QStringList{"a", "b", "c"}));

    // The given order lacks a.
    store.setManualOrder({QStringLiteral("c"), QStringLiteral("b")});
    EXPECT_EQ(ids(store), (QStringList{"a", "c", "b"}));  // a, missing, goes first
    // order.json gets the reconciled order.
    EXPECT_EQ(folder.bytes(QStringLiteral("order.json")), QByteArray(R"(["a","c","b"])"));
}

namespace {

// Another program saving `text` to `path` as editors and sync tools do: over the
// file's own bytes, or into a file of its own renamed over the name.
enum class OutsideWrite { inPlace, renamedOver };
void writeFromOutside(OutsideWrite how, const QString& path, const QByteArray& bytes)
{
    // In place writes over `path` itself; renamed over writes `path` + ".sync" and renames it over
    // `path` in one step, putting a new file at the name.
    const QString target = how == OutsideWrite::inPlace ? path : path + QStringLiteral(".sync");
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    if (how == OutsideWrite::renamedOver) {
        ASSERT_EQ(::rename(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
    }
}

QStringList noteTextsIn(const QString& folder)
{
    QStringList texts;
    // Only plain files named *.rtf are read.
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.rtf")}, QDir::Files)) {
        QFile file(folder + u'/' + name);
        // A file that can't be opened adds an empty text.
        texts.append(file.open(QIODevice::ReadOnly) ? textOf(file.readAll()) : QString());
    }
    return texts;
}

} // namespace

// Another program saves the note at the moment of ours, between any two steps of the
// write: its text is never lost, and ours is beside it.
TEST(NoteStore, AnOutsideSaveAtTheMomentOfOursIsKept)
{
    for (const OutsideWrite how : {OutsideWrite::inPlace, OutsideWrite::renamedOver}) {
        // The outside save lands at each named step of our write in turn.
        for (const pemby::WriteStep at : {pemby::WriteStep::Created, pemby::WriteStep::Filled, pemby::WriteStep::Looked}) {
            // The tens give `how`, 0 for in place or 1 for renamed over; the units give the step's
            // value.
            SCOPED_TRACE(int(how) * 10 + int(at));
            NotesFolder folder;
            putThreeNotes(folder);
            NoteStore store(folder.path());
            store.load();
            const auto b = noteWithID(store, QStringLiteral("b"));
            b->setAttributedText(RichText::plain(QStringLiteral("Bananas, mine")));
            const QString path = folder.file(QStringLiteral("b.rtf"));
            bool done = false;
            // The hook runs at each write step; the outside save happens only at the chosen step,
            // only for b.rtf and, through the exchange, only once.
            pemby::setWriteStepHook([&](pemby::WriteStep step, const QString& target, const QString&) {
                if (step == at && target == path && !std::exchange(done, true)) {
                    writeFromOutside(how, path, noteFile(QStringLiteral("Bananas, theirs")));
                }
            });
            const Status saved = store.save(*b);
            // Cleared before the assertions, so a failure can't leave it set for later writes.
            pemby::setWriteStepHook({});
            ASSERT_TRUE(done);

            const QStringList texts = noteTextsIn(folder.path());
            EXPECT_TRUE(texts.contains(QStringLiteral("Bananas, theirs"))) << texts.join(u'|').toStdString();
            EXPECT_TRUE(texts.contains(QStringLiteral("Bananas, mine"))) << texts.join(u'|').toStdString();
            // Their text stays at b.rtf; ours is in the copy.
            EXPECT_EQ(textOf(folder.bytes(QStringLiteral("b.rtf"))), QStringLiteral("Bananas, theirs"));
            EXPECT_FALSE(saved.ok());
            EXPECT_TRUE(store.conflictCopy(QStringLiteral("b")));
        }
    }
}

// A note file the user made read-only is not written: our version goes beside it.
TEST(NoteStore, AReadOnlyNoteFileIsKeptAndTheEditGoesBesideIt)
{
    NotesFolder folder;
    putThreeNotes(folder);
    // 0444 is read-only for everyone, the owner included.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.file(QStringLiteral("b.rtf"))).constData(), 0444), 0);
    NoteStore store(folder.path());
    store.load();
    const auto b = noteWithID(store, QStringLiteral("b"));
    b->setAttributedText(RichText::plain(QStringLiteral("Bananas, mine")));
    const Status saved = store.save(*b);
    // The message quotes our title and says the file is read-only.
    EXPECT_EQ(saved.errorText(), QStringLiteral("\u201CBananas, mine\u201D is read-only; your version is a new note beside it."));
    // b.rtf keeps its text.
    EXPECT_EQ(textOf(folder.bytes(QStringLiteral("b.rtf"))), QStringLiteral("Bananas"));
    const auto copy = store.conflictCopy(QStringLiteral("b"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(textOf(folder.bytes(*copy + QStringLiteral(".rtf"))), QStringLiteral("Bananas, mine"));
    // The copy has the owner's write bit, 0200, so it can be edited and saved later.
    EXPECT_EQ(modeOf(folder.file(*copy + QStringLiteral(".rtf"))) & 0200, 0200u) << "the copy is ours to write";
}
