#pragma once
// The planner folder on disk: loads weeks, months, the lists and the repeat rules into
// a plan, writes back only the files whose content changed, and re-reads files that
// another program changed. It remembers, per file, the text it last read or wrote, what
// that text holds and where its lines stood; that memory is what lets it leave
// untouched files alone, keep the lines it does not read, notice outside changes and
// merge them with the plan's own, thing by thing, instead of writing over them.

#include "changewatch.h"
#include "markdown.h"
#include "planmerge.h"
#include "planner.h"
#include "result.h"
#include "textfile.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <utility>

class PlannerStore {
public:
    // Reads nothing; the folder is created by the first write that needs it. `now` is
    // the clock that names conflict copies, in its own time zone; the system's local
    // time when empty.
    explicit PlannerStore(QString folder, std::function<QDateTime()> now = {});

    PlannerStore(const PlannerStore&) = delete;
    PlannerStore& operator=(const PlannerStore&) = delete;

    const QString& folder() const { return folder_; }
    // The Mondays of the weeks and the months that were loaded or looked for.
    const QSet<Day>& loadedWeeks() const { return loadedWeeks_; }
    const QSet<MonthKey>& loadedMonths() const { return loadedMonths_; }

    // What the loads and re-reads put into a plan from the files: the weeks (by Monday)
    // and the months whose content replaced the plan's, and whether the lists or the
    // repeats file did. A week or month looked for without a file took nothing.
    struct FilesRead {
        QSet<Day> weeks;
        QSet<MonthKey> months;
        bool lists = false;
        bool repeats = false;
        bool isEmpty() const { return weeks.isEmpty() && months.isEmpty() && !lists && !repeats; }
        bool operator==(const FilesRead&) const = default;
    };
    // What was read since the last call, and forgets it. Whoever keeps earlier copies of
    // the plan (the undo history) carries the same content into them.
    // For an earlier version of the plan (an undo step): the files taken in since the
    // last takeFilesRead(), each merged with that version's own of it as with the plan
    // (`now`), so that going back takes back the planner's own edits, not the other
    // side's. What it merged; the rest of what was read is the caller's to carry.
    FilesRead carryInto(Planner& earlier, const Planner& now) const;
    FilesRead takeFilesRead()
    {
        replacedTaken_ = true;
        return std::exchange(filesRead_, {});
    }

    // The lists file and the repeats file; one empty list "eventually" when there is none.
    void loadBase(Planner& planner);
    // Loads the week of this Monday once; later calls read nothing.
    void loadWeek(Day monday, Planner& planner);
    // Every week from the week of `first` through `last`.
    void loadWeeks(Day first, Day last, Planner& planner);
    void loadMonth(MonthKey month, Planner& planner);
    // Every week file and month file present in the folder, and the lists and repeats
    // files as loadBase() reads them unless it did already.
    void loadEverything(Planner& planner);
    // The same for a search to look through, which changes nothing: the weeks and months
    // not loaded go into searched(), not into the plan, and stay not loaded, so no save
    // writes them and nothing else takes them for the plan's. Loading one of them later
    // moves it into the plan with the very things read here (the same ids), unless its
    // file changed since.
    void readForSearch(Planner& planner);
    // What readForSearch() read of the weeks and months not loaded; re-read with the
    // loaded files when their file changes.
    const Planner& searched() const { return searched_; }
    // Whether searched() changed since the last call, and forgets it.
    bool takeSearchedChanged() { return std::exchange(searchedChanged_, false); }

    // What a save does with a file that changed on disk since it was last read: keeps
    // it and writes this plan's version to a conflict copy beside it, or leaves it
    // unwritten for the next reloadIfChanged(), which merges the two, so that the save
    // after it writes both sides' changes.
    enum class OutsideChange { KeepBeside, TakeIn };
    // Writes every loaded file whose part of the plan changed since it was last read or
    // written; a file the plan did not change is never touched, however its text looks.
    // A rewritten file keeps every line its reader did not take, where it stood. A file
    // that changed on disk meanwhile is dealt with as `outside` says; one that cannot be
    // read is kept, and this plan's version goes to a conflict copy beside it (one copy
    // for one outside version, kept up to date). Every file is tried; the error names
    // what failed and why, and failed files are tried again at the next save. Only the
    // files whose part of the plan differs from that of the last save are looked at, so
    // a save costs what changed.
    Status save(const Planner& planner, OutsideChange outside = OutsideChange::KeepBeside);
    // Whether a save left files unwritten because they changed on disk (TakeIn): the next
    // reloadIfChanged() reads them, whatever the kernel told.
    bool hasOutsideChanges() const { return !changedOutside_.isEmpty(); }
    // Whether what was taken in since the last call left the plan with more than the
    // files hold (its own changes merged in, a sync tool's copy to be written and
    // trashed), beyond the sync ids it gave lines written by hand: then a save is due.
    bool takeWriteWanted() { return std::exchange(writeWanted_, false); }
    // Takes in the loaded files that changed on disk, and the conflict copies sync tools
    // left beside them, merging each with the plan's version of the file; true when any
    // did. It looks only at the files the kernel says changed since the last look, where
    // it can say so. Where both sides changed the same field of a thing, the plan's
    // value stays and the file's version is kept in a conflict copy beside it; a sync
    // tool's copy that was merged goes to the desktop's trash once the file holds all
    // of it. A file that is gone while only a tool's copies of it are there is rebuilt
    // from them.
    bool reloadIfChanged(Planner& planner);

    // What the store did of its own accord while taking in outside changes, in the
    // user's words: a sync tool's copy merged and trashed, another version kept in a
    // conflict copy. Each is given once.
    struct Notice {
        QString text;
        QString copy;  // the conflict copy it names, while that is there; empty for none
        bool operator==(const Notice&) const = default;
    };
    QList<Notice> takeNotices() { return std::exchange(notices_, {}); }
    // Replaces how a sync tool's copy goes to the trash (the desktop's trash by default);
    // false when it could not, with why.
    void setTrash(std::function<Status(const QString& path)> trash) { trash_ = std::move(trash); }

    // The kernel's descriptor that becomes readable when the folder changes, so that a
    // caller with an event loop can look at once; -1 when there is none (no folder
    // yet, a file system that tells nothing). It may change after any call.
    int changeDescriptor() const { return watch_.descriptor(); }
    // The plan files that were looked for but are not regular files (links, folders),
    // so they were neither read nor written through; as of each file's last look.
    QStringList skippedFiles() const;

    // Why the week's file could not be read when it was last looked at, naming it; none
    // while it reads (or is missing). Nothing is to move into such a week of its own.
    std::optional<QString> unreadableWeek(Day monday) const;

    // Two things of the plan with one sync id, in different places, just after files
    // were read: which is the thing and which a stale copy of it (a thing moved on one
    // device while the other kept editing its old week), or whether they are two
    // things, one copied from the other. A line this planner itself moved or removed
    // from where it stands again is stale; else the one that changed since its file was
    // last read stands, the other is stale; where a file was not read before, the copy
    // in the file written last stands. Copies within one file, or both new, are two.
    enum class Duplicate { Two, FirstIsStale, SecondIsStale };
    Duplicate duplicate(const Planner& plan, const Place& firstPlace, const Thing& first, const Place& secondPlace,
                        const Thing& second) const;

private:
    // What a file holds, in the plan's terms: a week's days and applied rules, a month's
    // things, the lists or the rules.
    struct FileContent {
        WeekContent week;
        QList<Thing> things;
        QList<EventuallyList> lists;
        QList<RepeatRule> rules;
        // A week without a repeats comment holds no applied rules, as one with an empty one.
        bool operator==(const FileContent& other) const
        {
            return week.days == other.week.days
                && week.applied.value_or(QSet<QString>()) == other.week.applied.value_or(QSet<QString>())
                && things == other.things && lists == other.lists && rules == other.rules;
        }
    };
    using Decode = std::function<FileContent(QStringView text, PlanLayout* layout)>;
    using Render = std::function<QString(const FileContent& content, PlanLayout* layout, ThingLines* lines)>;
    // A file of the plan by its name: what it holds and how it is read and written.
    struct PlanFile {
        enum class Kind { Week, Month, Lists, Rules } kind = Kind::Week;
        QString name;
        Day monday;
        MonthKey month;
        Decode decode;
        Render render;
    };
    // None for a name that is no loaded plan file's (by the name the store gives it).
    std::optional<PlanFile> planFile(const QString& name) const;
    // The same for any week or month, loaded or not.
    static std::optional<PlanFile> fileNamed(const QString& name);

    FileContent contentOf(const PlanFile& file, const Planner& planner) const;
    // Puts what the file holds into the plan, as a read does.
    void put(const PlanFile& file, const FileContent& content, Planner& planner);
    static void putContent(const PlanFile& file, const FileContent& content, Planner& planner);
    static planmerge::Merged<FileContent> merge(const PlanFile& file, const FileContent* base, const FileContent& ours,
                                                const FileContent& theirs, planmerge::Newer newer);
    static FileContent weekContent(QStringView text, Day monday, PlanLayout* layout);
    static FileContent monthContent(QStringView text, PlanLayout* layout);
    static FileContent listsContent(QStringView text, PlanLayout* layout);
    static FileContent rulesContent(QStringView text, PlanLayout* layout);

    // What tells a text from another without keeping it: texts that read the same
    // (as canonically equivalent Unicode) have the same digest, and two that differ,
    // unless made to collide, a different one but by a chance of about one in 2^128.
    // A plan's files are known by it, so that loading the plan does not keep every
    // file's text as well. Never stored: it holds for this process only.
    struct TextDigest {
        qsizetype size = -1;
        size_t first = 0;
        size_t second = 0;
        static TextDigest of(QStringView text);
        bool operator==(const TextDigest&) const = default;
    };
    // A file as it was last read or written.
    struct FileRecord {
        TextDigest text;
        FileContent content;
        PlanLayout layout;
        // The file as it stood when it was known to hold that text; while it stands so, a
        // look for outside changes needs no read.
        std::optional<pemby::FileStamp> stamp;
    };
    // Why a file read as `record` could not be written back once its things got their
    // sync ids, which every thing read gets: it would grow past what reading takes.
    // None when it fits. `bytes` is its size as read.
    static std::optional<QString> tooLargeWithIds(const QString& name, qint64 bytes, const FileRecord& record);
    // The same for the text of a file not decoded yet.
    static std::optional<QString> tooLargeWithIds(const QString& name, const QString& text, qint64 bytes);
    struct Conflict {
        std::optional<QString> outside;  // the text found on disk; none when it can't be read
        QString unreadable;              // then: what the file on disk was, as its copy says
        QString ours;                    // the text in the copy
        QString copyName;
        std::optional<PlanLayout> layout;  // where the copy's lines stand, once it was read
    };
    struct Failure {
        QString name;
        QString text;
    };
    // A file rendered for writing, and how to look at it again when it is not written.
    struct Prepared {
        QString name;
        QString text;
        FileRecord record;
        std::function<void()> again;
        ThingLines lines;  // what its things rendered to
    };

    QString pathOf(const QString& name) const;
    // Takes in the loaded file of this name when it, or a sync tool's copy of it,
    // changed; true when the plan took anything.
    bool reloadFile(const QString& name, Planner& planner);
    // The same for a week or month read for a search only, into searched_.
    void reloadSearchedWeek(Day monday);
    void reloadSearchedMonth(MonthKey month);
    // Every week and month file, into the plan or, for a search, into searched_.
    void readEveryFile(Planner& planner, bool forSearch);
    // Takes in what the folder holds of the file now: the file when it changed since it
    // was read, and the sync tools' copies beside it, merged with the plan's version;
    // whether the plan took anything.
    bool takeIn(const PlanFile& file, Planner& planner);
    // Keeps the version of a file that lost some of its values to a merge in a
    // conflict copy beside it, and says so.
    void keepOtherVersion(const QString& name, const QString& text, const QStringList& titles, const QString& against);
    // Sends a sync tool's copies of a file to the trash, now that the file holds them.
    void trashCopies(const QString& name, const QStringList& copies);
    // The names in the folder that are a sync tool's copy of a plan file, by the plan
    // file, looked at again in full when `everything`, else only for those names.
    void lookForToolCopies(bool everything, const QSet<QString>& names = {});
    // The file's text and what it holds, remembered; nullopt when it is missing or
    // can't be read, or, `onlyIfChanged`, did not change. `state` gets what the file
    // is now (Read also for one that did not change).
    std::optional<FileRecord> read(const QString& name, const Decode& decode, bool onlyIfChanged,
                                   pemby::TextFile::State* state = nullptr);
    // A file as a load finds it: read, decoded and stamped without touching the store,
    // so that many files can be fetched on threads of their own.
    struct Fetched {
        pemby::TextFile file;
        FileRecord record;  // when the file was read
        // It has other names too: a change made through one of them tells no watch.
        bool linkedElsewhere = false;
        qint64 modifiedNs = 0;
    };
    static Fetched fetch(const QString& path, const Decode& decode);
    // What a load fetched, remembered as read() remembers it.
    std::optional<FileRecord> take(const QString& name, Fetched fetched, const Decode& decode);
    // Renders the file for writing when the plan's content of it differs from what it
    // holds (a file not known yet: when there is content); false when it would be too
    // large to read back.
    bool store(const QString& name, const FileContent& content, bool hasContent, const Render& render,
               QList<Failure>& failures, QList<Prepared>& prepared, std::function<void()> again);
    // What a write put in a file: its bytes, and the text they were for.
    struct Written {
        QByteArray bytes;
        TextDigest text;
    };
    // Writes the file unless it changed on disk since it was last read or written (then
    // as `outside` says; `deferred` set when it is left for the next look); `wrote` gets
    // what was written.
    Status write(const QString& name, const QString& text, FileRecord record, QHash<QString, Written>& wrote,
                 OutsideChange outside, bool& deferred);
    // A file that changed on disk since it was last read or written: left for the next
    // look, or kept with this plan's version beside it, as `outside` says. `onDisk` is
    // its text where it was read already.
    // A file that can't be read (`error` says why) is kept, this plan's version beside it.
    Status keptUnreadable(const QString& name, const QString& error, const QString& ours, const PlanLayout& layout);
    Status changedOnDisk(const QString& name, const std::optional<QString>& onDisk, const QString& ours,
                         const PlanLayout& layout, OutsideChange outside, bool& deferred);
    Status keepBoth(const QString& name, const std::optional<QString>& outside, const QString& ours, const QString& why,
                    const PlanLayout& layout);
    QString freeConflictName(const QString& name) const;
    // Writes a conflict copy of the file `of`, with its mode.
    Status writeCopy(const QString& copyName, const QString& of, const QString& text) const;
    // The copy kept beside a file that can't be read, made while the file was as it is
    // now: what it holds, and it is the copy for this file until the file changes.
    std::optional<FileRecord> readCopy(const QString& name, const Decode& decode);
    QString unreadableState(const QString& name) const;

    bool saveWeek(Day monday, const Planner& planner, QList<Failure>& failures, QList<Prepared>& prepared);
    bool saveMonth(MonthKey month, const Planner& planner, QList<Failure>& failures, QList<Prepared>& prepared);
    // What the lists or repeats file's record puts into the plan.
    void putLists(const FileRecord& record, Planner& planner);
    void putRepeats(const FileRecord& record, Planner& planner);
    // After a load: the sync tools' copies of the files just read are taken in too.
    void takeInToolCopies(const QStringList& names, Planner& planner);
    // Once both were looked for.
    void baseLoaded(Planner& planner);
    bool saveLists(const Planner& planner, QList<Failure>& failures, QList<Prepared>& prepared);
    bool saveRepeats(const Planner& planner, QList<Failure>& failures, QList<Prepared>& prepared);

    QString folder_;
    std::function<QDateTime()> now_;
    // Started before anything is read, so that every change after a read is told.
    ChangeWatch watch_;
    // Files that had other names when last read: a change through one of those is not
    // told, so they are looked at every time.
    QSet<QString> linked_;
    QHash<QString, FileRecord> files_;
    // Each file as it was last read from disk, not as the planner wrote it since: the
    // version this device last had in common with the others, so that two versions a
    // sync tool kept apart are merged against it. None while tools' copies stand beside
    // the file: then what was read is one side's.
    struct Agreed {
        FileContent content;
        qint64 modifiedNs = 0;
    };
    QHash<QString, Agreed> agreed_;
    void agree(const QString& name, const FileContent& content, qint64 modifiedNs);
    QSet<Day> loadedWeeks_;
    bool baseLoaded_ = false;
    QSet<MonthKey> loadedMonths_;
    // The weeks and months read for a search only, and what they hold; none is loaded.
    QSet<Day> searchedWeeks_;
    QSet<MonthKey> searchedMonths_;
    Planner searched_;
    bool searchedChanged_ = false;
    QHash<QString, Conflict> conflicts_;
    QSet<QString> skipped_;
    QHash<QString, QString> unreadable_;  // file name → why it can't be read
    FilesRead filesRead_;
    // The plan of the last save; what still equals it needs no look at its files.
    Planner saved_;
    // What the things of the files rendered by the last save that rendered any were
    // rendered to: an edit and its undo mostly write one file again and again, and
    // only its changed things need rendering. Never wrong, only out of use: lines are
    // taken for a thing only while it equals the one they were rendered from.
    QHash<QString, ThingLines> rendered_;
    // What the last save that wrote files wrote to each. The look at a file before its
    // next write compares its bytes with these while its record is that write's, and
    // decodes nothing: an edit and its undo write the same file one after the other.
    QHash<QString, Written> written_;
    // Files to look at in the next save whatever the plan says: read since, or not
    // written by the last save.
    QSet<Day> pendingWeeks_;
    QSet<MonthKey> pendingMonths_;
    bool pendingLists_ = false;
    bool pendingRepeats_ = false;
    // Files a save left for the next look because they changed on disk.
    QSet<QString> changedOutside_;
    // The sync tools' copies in the folder, by the plan file they are copies of; known
    // once the folder was first looked at.
    QHash<QString, QStringList> toolCopies_;
    bool toolCopiesKnown_ = false;
    // Copies merged into a plan file whose new text is yet to be written: they go to
    // the trash once it is.
    QHash<QString, QStringList> trashWhenWritten_;
    // A read begins: what the reads before the last takeFilesRead() replaced is
    // forgotten.
    void beginRead();
    // What the files taken in since the last takeFilesRead() held before.
    QHash<QString, std::optional<FileContent>> replaced_;
    bool replacedTaken_ = false;
    // Things a write of this store took out of a file (moved elsewhere, removed), as
    // they stood there, by sync id.
    struct Leaver {
        QString file;
        QString place;
        Thing thing;
    };
    QHash<SyncID, QList<Leaver>> leavers_;
    void rememberLeavers(const QString& name, const FileContent& before, const FileContent& after);
    // The file and the place in it (a day of its week, a list's name) of a place of the plan.
    static std::pair<QString, QString> fileOf(const Planner& plan, const Place& place);
    std::function<Status(const QString& path)> trash_;
    bool writeWanted_ = false;
    QList<Notice> notices_;
};
