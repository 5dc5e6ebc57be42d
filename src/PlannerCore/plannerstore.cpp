#include "plannerstore.h"

#include "inparallel.h"
#include "logcategories.h"
#include "markdown.h"
#include "synccopies.h"
#include "textfile.h"
#include "textutil.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Texts compare as canonically equivalent Unicode: a file whose accents a sync service
// decomposed is still the text we wrote.
// Text below U+0300 is composed already, and two composed texts are equivalent only
// when equal: a changed file of such text (most are) is told apart without composing
// it again.
bool isComposed(QStringView text)
{
    // A block at a time with no way out inside it, so that the compiler takes many
    // characters at once: every save looks at the whole text of each file it writes. Only
    // a block whose bits reach U+0300 is looked at character by character.
    constexpr qsizetype block = 256;
    const char16_t* at = text.utf16();
    for (qsizetype left = text.size(); left > 0;) {
        const qsizetype n = std::min(left, block);
        char16_t bits = 0;
        for (qsizetype i = 0; i < n; ++i)
            bits |= at[i];
        if (bits >= 0x300 && std::any_of(at, at + n, [](char16_t c) { return c >= 0x300; }))
            return false;
        at += n;
        left -= n;
    }
    return true;
}

bool sameText(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    if (isComposed(a) && isComposed(b))
        return false;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

} // namespace

PlannerStore::TextDigest PlannerStore::TextDigest::of(QStringView text)
{
    // Composed text is its own canonical form; any other is hashed as it composes.
    const bool composed = isComposed(text);
    const QString normal = composed ? QString() : text.toString().normalized(QString::NormalizationForm_C);
    const QStringView canonical = composed ? text : QStringView(normal);
    return {canonical.size(), qHash(canonical, size_t(0x9e3779b97f4a7c15)), qHash(canonical, size_t(0xc2b2ae3d27d4eb4f))};
}

namespace {

template <class T>
QList<T> sorted(const QSet<T>& set)
{
    QList<T> out = set.values();
    std::sort(out.begin(), out.end());
    return out;
}

// The Monday of ISO week `week` of `year`: the week that holds 4 January, moved on.
std::optional<Day> mondayOfIsoWeek(int year, int week)
{
    const qint64 offset = (qint64(week) - 1) * 7;
    if (offset < std::numeric_limits<int>::min() || offset > std::numeric_limits<int>::max())
        return std::nullopt;
    const Day fourth{year, 1, 4};
    if (!fourth.date().isValid())
        return std::nullopt;
    const Day monday = fourth.monday().adding(int(offset));
    if (!monday.date().isValid())
        return std::nullopt;
    return monday;
}

// Which week or month a file of the plan folder is, by its name: two pieces between
// dashes, as "2024-W05.md" and "2024-05.md" have. False for any other name.
bool whichFile(QStringView name, std::optional<Day>& monday, std::optional<MonthKey>& month)
{
    std::array<QStringView, 2> pieces;
    qsizetype count = 0;
    for (const QStringView piece : name.chopped(3).tokenize(u'-', Qt::SkipEmptyParts)) {
        if (count++ < 2)
            pieces[size_t(count - 1)] = piece;
    }
    if (count != 2)
        return false;
    const auto year = pemby::parseStrictInt32(pieces[0]);
    if (!year)
        return false;
    if (pieces[1].startsWith(u'W')) {
        const auto week = pemby::parseStrictInt32(pieces[1].sliced(1));
        monday = week ? mondayOfIsoWeek(*year, *week) : std::nullopt;
        return monday.has_value();
    }
    const auto number = pemby::parseStrictInt32(pieces[1]);
    if (!number || *number < 1 || *number > 12)
        return false;
    month = MonthKey{*year, *number};
    return true;
}

// "a; also b, c and 3 more": the first failure in full, the other files by name.
QString failureText(const QString& first, const QStringList& others)
{
    if (others.isEmpty())
        return first;
    constexpr qsizetype named = 3;
    QStringList names = others.first(std::min(named, others.size()));
    QString tail;
    if (others.size() > named)
        tail = QStringLiteral(" and %1 more").arg(others.size() - named);
    else if (names.size() > 1)
        tail = QStringLiteral(" and ") + names.takeLast();
    return first + QStringLiteral("; also ") + names.join(QStringLiteral(", ")) + tail;
}

// The names in the folder that end in ".md" and are no real folder, in the order the
// folder lists them; none when it can't be listed. Links are listed too, to folders as
// well: the read refuses them and names them as skipped. Hidden names are no plan
// file's. The listing says what each entry is, so none needs a look of its own.
std::optional<QStringList> planFileNames(const QString& folder)
{
    DIR* const dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return std::nullopt;
    const auto closing = qScopeGuard([dir] { ::closedir(dir); });
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.starts_with('.') || !name.ends_with(".md"))
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            isFolder = ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        if (isFolder)
            continue;
        // The plan's own names are ASCII, which needs no look at the locale's codec.
        const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x80; });
        names.append(ascii ? QString::fromLatin1(name.data(), qsizetype(name.size())) : QFile::decodeName(entry->d_name));
    }
    return names;
}

QList<EventuallyList> withDefaultList(QList<EventuallyList> lists)
{
    Planner holder;
    holder.lists = std::move(lists);
    holder.ensureLists();
    return holder.lists;
}

} // namespace

namespace {

// Each thing of what a file holds, with its place there.
template <class Visit>
void forEachThingIn(const auto& content, Visit&& visit)
{
    for (int i = 0; i < 7; ++i) {
        for (const Thing& thing : content.week.days[size_t(i)])
            visit(QString::number(i), thing);
    }
    for (const Thing& thing : content.things)
        visit(QString(), thing);
    for (const EventuallyList& list : content.lists) {
        for (const Thing& thing : list.things)
            visit(list.name, thing);
    }
}

bool sameButId(const Thing& a, const Thing& b)
{
    Thing x = a;
    x.id = b.id;
    return x == b;
}

} // namespace

PlannerStore::PlannerStore(QString folder, std::function<QDateTime()> now)
    : folder_(std::move(folder)), now_(std::move(now)), watch_(folder_)
{
}

QString PlannerStore::pathOf(const QString& name) const
{
    return folder_ + u'/' + name;
}

// ---- Reading -----------------------------------------------------------------------

QStringList PlannerStore::skippedFiles() const
{
    return sorted(skipped_);
}

PlannerStore::FileContent PlannerStore::weekContent(QStringView text, Day monday, PlanLayout* layout)
{
    FileContent content;
    content.week = Markdown::decodeWeek(text, monday, layout);
    return content;
}

PlannerStore::FileContent PlannerStore::monthContent(QStringView text, PlanLayout* layout)
{
    FileContent content;
    content.things = Markdown::decodeMonth(text, layout);
    return content;
}

// No lists is one empty list "eventually", in what the file holds as in the plan.
PlannerStore::FileContent PlannerStore::listsContent(QStringView text, PlanLayout* layout)
{
    FileContent content;
    content.lists = withDefaultList(Markdown::decodeLists(text, layout));
    return content;
}

PlannerStore::FileContent PlannerStore::rulesContent(QStringView text, PlanLayout* layout)
{
    FileContent content;
    content.rules = Markdown::decodeRepeats(text, layout);
    return content;
}

namespace {

// A thing line grows by its id tag and the checkbox of the written form, some fifty
// bytes, and is at least four bytes long: a file below a thirty-second of the limit
// stays below the limit however many of its things get an id.
constexpr qint64 alwaysFitsWithIds = pemby::maxTextFileBytes / 32;

} // namespace

PlannerStore::Fetched PlannerStore::fetch(const QString& path, const Decode& decode)
{
    Fetched out;
    // The stamp of the very file read, from the read itself: no look at the name before
    // or after it.
    std::optional<pemby::FileStamp> stamp;
    out.file = pemby::readTextFile(path, stamp);
    out.linkedElsewhere = stamp && stamp->links > 1;
    out.modifiedNs = stamp ? stamp->modifiedNs : 0;
    if (out.file.state != pemby::TextFile::State::Read)
        return out;
    const auto decodeText = [&] { out.record.content = decode(out.file.text, &out.record.layout); };
    const auto digestText = [&] { out.record.text = TextDigest::of(out.file.text); };
    // A long file (the lists file of a plan of years) is decoded on a few threads, and
    // its digest is taken on another meanwhile; the thread that asks goes first, to the
    // decoding.
    constexpr qsizetype longFile = 64 * 1024;
    if (out.file.text.size() < longFile) {
        decodeText();
        digestText();
    } else {
        pemby::inParallel(
            2, 2, [&](qsizetype job) { job == 0 ? decodeText() : digestText(); }, [](qsizetype) {});
    }
    out.record.stamp = pemby::settledStamp(stamp);
    // Let go of on this thread, where the next file's text takes its place.
    out.file.text = QString();
    if (const auto why = tooLargeWithIds(QFileInfo(path).fileName(), stamp ? stamp->size : 0, out.record)) {
        out.file.state = pemby::TextFile::State::Unreadable;
        out.file.error = *why;
        out.record = {};
    }
    return out;
}

std::optional<QString> PlannerStore::tooLargeWithIds(const QString& name, qint64 bytes, const FileRecord& record)
{
    if (bytes <= alwaysFitsWithIds)
        return std::nullopt;
    const auto file = fileNamed(name);
    if (!file)
        return std::nullopt;
    // Every id has the length of a UUID's text.
    const SyncID placeholder(QStringLiteral("00000000-0000-0000-0000-000000000000"));
    FileContent withIds = record.content;
    bool given = false;
    const auto give = [&](QList<Thing>& things) {
        for (Thing& thing : things) {
            if (!thing.syncID) {
                thing.syncID = placeholder;
                given = true;
            }
        }
    };
    for (auto& day : withIds.week.days)
        give(day);
    give(withIds.things);
    for (EventuallyList& list : withIds.lists)
        give(list.things);
    if (!given)
        return std::nullopt;
    PlanLayout layout = record.layout;
    const QString text = file->render(withIds, &layout, nullptr);
    const qint64 written = text.size() * 3 > pemby::maxTextFileBytes ? text.toUtf8().size() : 0;
    if (written <= pemby::maxTextFileBytes)
        return std::nullopt;
    return QStringLiteral("it would be too large with the planner's sync ids (%1)")
        .arg(pemby::sizeOverLimit(written, pemby::maxTextFileBytes));
}

std::optional<QString> PlannerStore::tooLargeWithIds(const QString& name, const QString& text, qint64 bytes)
{
    if (bytes <= alwaysFitsWithIds)
        return std::nullopt;
    const auto file = fileNamed(name);
    if (!file)
        return std::nullopt;
    FileRecord record;
    record.content = file->decode(text, &record.layout);
    return tooLargeWithIds(name, bytes, record);
}

std::optional<PlannerStore::FileRecord> PlannerStore::take(const QString& name, Fetched fetched, const Decode& decode)
{
    const pemby::TextFile& file = fetched.file;
    if (fetched.linkedElsewhere)
        linked_.insert(name);
    else
        linked_.remove(name);
    if (file.notAFile)
        skipped_.insert(name);
    else
        skipped_.remove(name);
    if (file.state == pemby::TextFile::State::Unreadable) {
        unreadable_.insert(name, QStringLiteral("%1 can't be read (%2)").arg(name, file.error));
        // What was saved beside it in an earlier run is what the plan holds of it meanwhile.
        qCWarning(lcStore) << "skipping" << name << "which can't be read:" << file.error;
        return readCopy(name, decode);
    }
    unreadable_.remove(name);
    if (file.state != pemby::TextFile::State::Read)
        return std::nullopt;
    files_.insert(name, fetched.record);
    agree(name, fetched.record.content, fetched.modifiedNs);
    conflicts_.remove(name);
    return std::move(fetched.record);
}

void PlannerStore::agree(const QString& name, const FileContent& content, qint64 modifiedNs)
{
    agreed_.insert(name, Agreed{content, modifiedNs});
}

std::optional<PlannerStore::FileRecord> PlannerStore::read(const QString& name, const Decode& decode, bool onlyIfChanged,
                                                           pemby::TextFile::State* state)
{
    pemby::TextFile::State ignored;
    pemby::TextFile::State& now = state ? *state : ignored;
    if (!onlyIfChanged) {
        Fetched fetched = fetch(pathOf(name), decode);
        now = fetched.file.state;
        return take(name, std::move(fetched), decode);
    }
    // A look again: only a file that changed since it was read is decoded.
    const QString path = pathOf(name);
    const auto known = files_.find(name);
    const auto before = pemby::fileStamp(path);
    now = before ? pemby::TextFile::State::Read : pemby::TextFile::State::Missing;
    if (known != files_.end() && known->stamp && before == known->stamp)
        return std::nullopt;
    if (before && before->links > 1)
        linked_.insert(name);
    else
        linked_.remove(name);
    pemby::TextFile file = pemby::readTextFile(path);
    now = file.state;
    if (file.notAFile)
        skipped_.insert(name);
    else
        skipped_.remove(name);
    if (file.state == pemby::TextFile::State::Unreadable) {
        // Said when the file is looked for, not again at every minute's look; what the
        // plan holds of it stays meanwhile.
        unreadable_.insert(name, QStringLiteral("%1 can't be read (%2)").arg(name, file.error));
        return std::nullopt;
    }
    unreadable_.remove(name);
    if (file.state != pemby::TextFile::State::Read)
        return std::nullopt;
    const TextDigest digest = TextDigest::of(file.text);
    if (known != files_.end() && known->text == digest) {
        known->stamp = pemby::settledStamp(before, path);
        return std::nullopt;
    }
    FileRecord record;
    record.content = decode(file.text, &record.layout);
    if (const auto why = tooLargeWithIds(name, before ? before->size : file.text.size(), record)) {
        now = pemby::TextFile::State::Unreadable;
        unreadable_.insert(name, QStringLiteral("%1 can't be read (%2)").arg(name, *why));
        return std::nullopt;
    }
    record.text = digest;
    record.stamp = pemby::settledStamp(before, path);
    files_.insert(name, record);
    agree(name, record.content, before ? before->modifiedNs : 0);
    conflicts_.remove(name);
    return record;
}

void PlannerStore::loadBase(Planner& planner)
{
    beginRead();
    if (const auto record = read(Markdown::listsFileName(), listsContent, false))
        putLists(*record, planner);
    if (const auto record = read(Markdown::repeatsFileName(), rulesContent, false))
        putRepeats(*record, planner);
    takeInToolCopies({Markdown::listsFileName(), Markdown::repeatsFileName()}, planner);
    baseLoaded(planner);
}

void PlannerStore::putLists(const FileRecord& record, Planner& planner)
{
    planner.lists = record.content.lists;
    filesRead_.lists = true;
}

void PlannerStore::putRepeats(const FileRecord& record, Planner& planner)
{
    planner.repeats = record.content.rules;
    filesRead_.repeats = true;
}

void PlannerStore::baseLoaded(Planner& planner)
{
    planner.ensureLists();
    pendingLists_ = pendingRepeats_ = true;
    baseLoaded_ = true;
}

void PlannerStore::loadWeek(Day monday, Planner& planner)
{
    beginRead();
    if (loadedWeeks_.contains(monday))
        return;
    loadedWeeks_.insert(monday);
    pendingWeeks_.insert(monday);
    const QString name = Markdown::weekFileName(monday);
    const auto decode = [monday](QStringView text, PlanLayout* layout) { return weekContent(text, monday, layout); };
    std::optional<FileRecord> record;
    if (searchedWeeks_.remove(monday)) {
        // A search read it: the plan takes the very things the search showed, so a hit
        // chosen there is found on the board, unless the file changed since.
        Markdown::putWeek(monday, WeekContent{}, searched_);
        searchedChanged_ = true;
        record = read(name, decode, true);
        if (const auto known = files_.constFind(name); !record && known != files_.cend())
            record = *known;
    } else {
        record = read(name, decode, false);
    }
    if (record) {
        Markdown::putWeek(monday, record->content.week, planner);
        filesRead_.weeks.insert(monday);
    }
    takeInToolCopies({Markdown::weekFileName(monday)}, planner);
}

void PlannerStore::loadWeeks(Day first, Day last, Planner& planner)
{
    for (Day monday = first.monday(); !(last < monday);) {
        loadWeek(monday, planner);
        const Day next = monday.adding(7);
        // A day the calendar cannot move (out of range) would loop for ever.
        if (!(monday < next))
            break;
        monday = next;
    }
}

void PlannerStore::loadMonth(MonthKey month, Planner& planner)
{
    beginRead();
    if (loadedMonths_.contains(month))
        return;
    loadedMonths_.insert(month);
    pendingMonths_.insert(month);
    const QString name = Markdown::monthFileName(month);
    std::optional<FileRecord> record;
    if (searchedMonths_.remove(month)) {
        searched_.months.remove(month);
        searchedChanged_ = true;
        record = read(name, monthContent, true);
        if (const auto known = files_.constFind(name); !record && known != files_.cend())
            record = *known;
    } else {
        record = read(name, monthContent, false);
    }
    if (record) {
        planner.months.insert(month, record->content.things);
        filesRead_.months.insert(month);
    }
    takeInToolCopies({Markdown::monthFileName(month)}, planner);
}

void PlannerStore::loadEverything(Planner& planner)
{
    // What a search read is loaded as any week is; the rest is read below.
    for (const Day monday : sorted(searchedWeeks_))
        loadWeek(monday, planner);
    for (const MonthKey month : sorted(searchedMonths_))
        loadMonth(month, planner);
    readEveryFile(planner, false);
}

void PlannerStore::readForSearch(Planner& planner)
{
    readEveryFile(planner, true);
}

void PlannerStore::readEveryFile(Planner& planner, bool forSearch)
{
    beginRead();
    // Reading and decoding is most of a load, and each file's is its own: the threads
    // take the names one by one, tell which week or month each is, and read the files
    // not loaded before this load began. What they made goes into the plan here, each
    // file as soon as it is read, while they read on; a week or month is taken once,
    // from whichever of its names was read first (each reads its one canonical file).
    // What a thread fetched stays in its slot here: freeing a thread's memory on
    // another thread waits for that thread's allocator, which is busy reading on.
    // The lists and repeats files, when not loaded yet, are the first two jobs: the
    // lists file of a plan of years is the longest of all, and read alone before the
    // rest it would hold the whole load up.
    enum class Kind { None, Week, Month, Lists, Repeats };
    struct File {
        Kind kind = Kind::None;
        std::optional<Day> monday;
        std::optional<MonthKey> month;
        QString name;  // the name the store gives it, which it is read under
        Decode decode;
        std::optional<Fetched> fetched;
    };
    QStringList names;
    std::vector<File> files;
    // Read once: what a search read already is kept up to date by the re-reads.
    const QSet<Day> weeksBefore = loadedWeeks_ + searchedWeeks_;
    const QSet<MonthKey> monthsBefore = loadedMonths_ + searchedMonths_;
    const qsizetype base = baseLoaded_ ? 0 : 2;
    constexpr qsizetype filesPerThread = 4;
    pemby::inParallelOnceReady(
        [&] {
            names = planFileNames(folder_).value_or(QStringList());
            const qsizetype fileCount = base + names.size();
            files.resize(size_t(fileCount));
            // The store's records and the sets of weeks grow once, not at every doubling
            // on the way.
            files_.reserve(files_.size() + fileCount);
            if (forSearch) {
                searchedWeeks_.reserve(searchedWeeks_.size() + names.size());
            } else {
                loadedWeeks_.reserve(loadedWeeks_.size() + names.size());
                pendingWeeks_.reserve(pendingWeeks_.size() + names.size());
                filesRead_.weeks.reserve(filesRead_.weeks.size() + names.size());
            }
            return pemby::Prepared{fileCount, pemby::threadsFor(fileCount, filesPerThread), true};
        },
        [&](qsizetype i) {
            File& file = files[size_t(i)];
            if (i < base) {
                file.kind = i == 0 ? Kind::Lists : Kind::Repeats;
                file.name = i == 0 ? Markdown::listsFileName() : Markdown::repeatsFileName();
                file.decode = i == 0 ? listsContent : rulesContent;
            } else if (!whichFile(names.at(i - base), file.monday, file.month)) {
                return;
            } else if (file.monday) {
                if (weeksBefore.contains(*file.monday))
                    return;
                const Day day = *file.monday;
                file.kind = Kind::Week;
                // Read under the week's own name, as loading that week reads it.
                file.name = Markdown::weekFileName(day);
                file.decode = [day](QStringView text, PlanLayout* layout) { return weekContent(text, day, layout); };
            } else {
                if (monthsBefore.contains(*file.month))
                    return;
                file.kind = Kind::Month;
                file.name = Markdown::monthFileName(*file.month);
                file.decode = monthContent;
            }
            file.fetched.emplace(fetch(pathOf(file.name), file.decode));
        },
        [&](qsizetype i) {
            File& file = files[size_t(i)];
            if (!file.fetched)
                return;
            std::optional<Fetched> fetched = std::exchange(file.fetched, std::nullopt);
            if (file.kind == Kind::Week) {
                if (loadedWeeks_.contains(*file.monday) || searchedWeeks_.contains(*file.monday))
                    return;
                if (!forSearch) {
                    loadedWeeks_.insert(*file.monday);
                    pendingWeeks_.insert(*file.monday);
                }
            } else if (file.kind == Kind::Month) {
                if (loadedMonths_.contains(*file.month) || searchedMonths_.contains(*file.month))
                    return;
                if (!forSearch) {
                    loadedMonths_.insert(*file.month);
                    pendingMonths_.insert(*file.month);
                }
            }
            const auto record = take(file.name, std::move(*fetched), file.decode);
            if (!record)
                return;
            switch (file.kind) {
            case Kind::Week:
                if (forSearch) {
                    searchedWeeks_.insert(*file.monday);
                    Markdown::putWeek(*file.monday, record->content.week, searched_);
                    searchedChanged_ = true;
                    break;
                }
                Markdown::putWeek(*file.monday, record->content.week, planner);
                filesRead_.weeks.insert(*file.monday);
                break;
            case Kind::Month:
                if (forSearch) {
                    searchedMonths_.insert(*file.month);
                    searched_.months.insert(*file.month, record->content.things);
                    searchedChanged_ = true;
                    break;
                }
                planner.months.insert(*file.month, record->content.things);
                filesRead_.months.insert(*file.month);
                break;
            case Kind::Lists:
                putLists(*record, planner);
                break;
            case Kind::Repeats:
                putRepeats(*record, planner);
                break;
            case Kind::None:
                break;
            }
        });
    // A file with a sync tool's copy beside it is taken in with it; one of which only
    // copies are left is rebuilt from them. A search changes nothing: that waits for
    // the file to be loaded.
    if (!forSearch) {
        if (!toolCopiesKnown_)
            lookForToolCopies(true);
        takeInToolCopies(toolCopies_.keys(), planner);
    }
    if (base > 0)
        baseLoaded(planner);
}

bool PlannerStore::reloadIfChanged(Planner& planner)
{
    beginRead();
    const ChangeWatch::Changes changes = watch_.take();
    // What a save left unwritten because it changed on disk is read whatever was told.
    const QSet<QString> forced = std::exchange(changedOutside_, {});
    if (!changes.everything) {
        lookForToolCopies(false, changes.names);
        // Only what the kernel told of, and what it cannot tell of. A sync tool's copy
        // is a change of the file it is a copy of.
        QSet<QString> names = forced;
        for (const QString& name : changes.names) {
            names.insert(name);
            if (const auto original = pemby::syncToolCopyOf(name, u".md"))
                names.insert(*original);
        }
        for (const QString& name : std::as_const(linked_))
            names.insert(name);
        bool changed = false;
        for (const QString& name : std::as_const(names))
            changed = reloadFile(name, planner) || changed;
        return changed;
    }
    lookForToolCopies(true);
    bool changed = false;
    for (const Day monday : std::as_const(loadedWeeks_))
        changed = reloadFile(Markdown::weekFileName(monday), planner) || changed;
    for (const MonthKey month : std::as_const(loadedMonths_))
        changed = reloadFile(Markdown::monthFileName(month), planner) || changed;
    for (const Day monday : QSet<Day>(searchedWeeks_))
        reloadSearchedWeek(monday);
    for (const MonthKey month : QSet<MonthKey>(searchedMonths_))
        reloadSearchedMonth(month);
    changed = reloadFile(Markdown::listsFileName(), planner) || changed;
    changed = reloadFile(Markdown::repeatsFileName(), planner) || changed;
    return changed;
}

void PlannerStore::beginRead()
{
    if (std::exchange(replacedTaken_, false))
        replaced_.clear();
}

bool PlannerStore::reloadFile(const QString& name, Planner& planner)
{
    // A week or month read for a search only follows its file too, as it reads.
    std::optional<Day> monday;
    std::optional<MonthKey> month;
    if (name.endsWith(u".md") && whichFile(name, monday, month)) {
        if (monday && Markdown::weekFileName(*monday) == name && searchedWeeks_.contains(*monday))
            reloadSearchedWeek(*monday);
        if (month && Markdown::monthFileName(*month) == name && searchedMonths_.contains(*month))
            reloadSearchedMonth(*month);
    }
    const auto file = planFile(name);
    return file && takeIn(*file, planner);
}

std::optional<PlannerStore::PlanFile> PlannerStore::planFile(const QString& name) const
{
    auto file = fileNamed(name);
    if (!file)
        return std::nullopt;
    if (file->kind == PlanFile::Kind::Week && !loadedWeeks_.contains(file->monday))
        return std::nullopt;
    if (file->kind == PlanFile::Kind::Month && !loadedMonths_.contains(file->month))
        return std::nullopt;
    return file;
}

std::optional<PlannerStore::PlanFile> PlannerStore::fileNamed(const QString& name)
{
    PlanFile file;
    file.name = name;
    if (name == Markdown::listsFileName()) {
        file.kind = PlanFile::Kind::Lists;
        file.decode = listsContent;
        file.render = [](const FileContent& c, PlanLayout* layout, ThingLines* lines) {
            return Markdown::encodeLists(c.lists, layout, lines);
        };
        return file;
    }
    if (name == Markdown::repeatsFileName()) {
        file.kind = PlanFile::Kind::Rules;
        file.decode = rulesContent;
        file.render = [](const FileContent& c, PlanLayout* layout, ThingLines*) {
            return Markdown::encodeRepeats(c.rules, layout);
        };
        return file;
    }
    // A week's or a month's file, by the name the store gives it: any other spelling of
    // the same week is no file of the plan's.
    std::optional<Day> monday;
    std::optional<MonthKey> month;
    if (!name.endsWith(u".md") || !whichFile(name, monday, month))
        return std::nullopt;
    if (monday) {
        if (Markdown::weekFileName(*monday) != name)
            return std::nullopt;
        const Day day = *monday;
        file.kind = PlanFile::Kind::Week;
        file.monday = day;
        file.decode = [day](QStringView text, PlanLayout* layout) { return weekContent(text, day, layout); };
        file.render = [day](const FileContent& c, PlanLayout* layout, ThingLines* lines) {
            return Markdown::encodeWeek(day, c.week, layout, lines);
        };
        return file;
    }
    if (Markdown::monthFileName(*month) != name)
        return std::nullopt;
    const MonthKey key = *month;
    file.kind = PlanFile::Kind::Month;
    file.month = key;
    file.decode = monthContent;
    file.render = [key](const FileContent& c, PlanLayout* layout, ThingLines* lines) {
        return Markdown::encodeMonth(key, c.things, layout, lines);
    };
    return file;
}

void PlannerStore::reloadSearchedWeek(Day monday)
{
    const auto decode = [monday](QStringView text, PlanLayout* layout) { return weekContent(text, monday, layout); };
    if (const auto record = read(Markdown::weekFileName(monday), decode, true)) {
        Markdown::putWeek(monday, record->content.week, searched_);
        searchedChanged_ = true;
    }
}

void PlannerStore::reloadSearchedMonth(MonthKey month)
{
    if (const auto record = read(Markdown::monthFileName(month), monthContent, true)) {
        searched_.months.insert(month, record->content.things);
        searchedChanged_ = true;
    }
}

PlannerStore::FileContent PlannerStore::contentOf(const PlanFile& file, const Planner& planner) const
{
    FileContent content;
    switch (file.kind) {
    case PlanFile::Kind::Week:
        content.week = Markdown::weekOf(file.monday, planner);
        break;
    case PlanFile::Kind::Month:
        content.things = planner.months.value(file.month);
        break;
    case PlanFile::Kind::Lists:
        content.lists = planner.lists;
        break;
    case PlanFile::Kind::Rules:
        content.rules = planner.repeats;
        break;
    }
    return content;
}

void PlannerStore::putContent(const PlanFile& file, const FileContent& content, Planner& planner)
{
    switch (file.kind) {
    case PlanFile::Kind::Week:
        Markdown::putWeek(file.monday, content.week, planner);
        break;
    case PlanFile::Kind::Month:
        planner.months.insert(file.month, content.things);
        break;
    case PlanFile::Kind::Lists:
        planner.lists = withDefaultList(content.lists);
        break;
    case PlanFile::Kind::Rules:
        planner.repeats = content.rules;
        break;
    }
}

void PlannerStore::put(const PlanFile& file, const FileContent& content, Planner& planner)
{
    putContent(file, content, planner);
    switch (file.kind) {
    case PlanFile::Kind::Week:
        filesRead_.weeks.insert(file.monday);
        pendingWeeks_.insert(file.monday);
        break;
    case PlanFile::Kind::Month:
        filesRead_.months.insert(file.month);
        pendingMonths_.insert(file.month);
        break;
    case PlanFile::Kind::Lists:
        filesRead_.lists = true;
        pendingLists_ = true;
        break;
    case PlanFile::Kind::Rules:
        filesRead_.repeats = true;
        pendingRepeats_ = true;
        break;
    }
}

PlannerStore::FilesRead PlannerStore::carryInto(Planner& earlier, const Planner& now) const
{
    FilesRead merged;
    for (auto it = replaced_.cbegin(); it != replaced_.cend(); ++it) {
        const auto file = planFile(it.key());
        const auto record = files_.constFind(it.key());
        if (!file || record == files_.cend())
            continue;
        auto carried = merge(*file, it->has_value() ? &**it : nullptr, contentOf(*file, earlier), record->content,
                             planmerge::Newer::Ours);
        // A line written by hand has the id the plan gave it here too.
        QHash<QUuid, CompactOptional<SyncID>> given;
        forEachThingIn(contentOf(*file, now), [&](const QString&, const Thing& thing) {
            if (thing.syncID)
                given.insert(thing.id, thing.syncID);
        });
        const auto give = [&](QList<Thing>& things) {
            for (Thing& thing : things) {
                if (!thing.syncID)
                    thing.syncID = given.value(thing.id);
            }
        };
        for (auto& day : carried.content.week.days)
            give(day);
        give(carried.content.things);
        for (EventuallyList& list : carried.content.lists)
            give(list.things);
        putContent(*file, carried.content, earlier);
        switch (file->kind) {
        case PlanFile::Kind::Week:
            merged.weeks.insert(file->monday);
            break;
        case PlanFile::Kind::Month:
            merged.months.insert(file->month);
            break;
        case PlanFile::Kind::Lists:
            merged.lists = true;
            break;
        case PlanFile::Kind::Rules:
            merged.repeats = true;
            break;
        }
    }
    return merged;
}

planmerge::Merged<PlannerStore::FileContent> PlannerStore::merge(const PlanFile& file, const FileContent* base,
                                                                 const FileContent& ours, const FileContent& theirs,
                                                                 planmerge::Newer newer)
{
    planmerge::Merged<FileContent> out;
    const auto take = [&](auto merged, auto FileContent::*field) {
        out.content.*field = std::move(merged.content);
        out.lost = std::move(merged.lost);
        out.theirIds = std::move(merged.theirIds);
    };
    switch (file.kind) {
    case PlanFile::Kind::Week:
        take(planmerge::week(base ? &base->week : nullptr, ours.week, theirs.week, newer), &FileContent::week);
        break;
    case PlanFile::Kind::Month:
        take(planmerge::things(base ? &base->things : nullptr, ours.things, theirs.things, newer), &FileContent::things);
        break;
    case PlanFile::Kind::Lists:
        take(planmerge::lists(base ? &base->lists : nullptr, ours.lists, theirs.lists, newer), &FileContent::lists);
        out.content.lists = withDefaultList(out.content.lists);
        break;
    case PlanFile::Kind::Rules:
        take(planmerge::rules(base ? &base->rules : nullptr, ours.rules, theirs.rules, newer), &FileContent::rules);
        break;
    }
    return out;
}

namespace {

// A file's record with its things under the ids a merge gave them.
void giveIds(QList<Thing>& things, const QHash<QUuid, QUuid>& ids)
{
    for (Thing& thing : things) {
        if (const auto id = ids.constFind(thing.id); id != ids.cend())
            thing.id = *id;
    }
}

template <class Content>
Content withoutSyncIDs(Content content)
{
    const auto strip = [](QList<Thing>& things) {
        for (Thing& thing : things)
            thing.syncID.reset();
    };
    for (auto& day : content.week.days)
        strip(day);
    strip(content.things);
    for (EventuallyList& list : content.lists)
        strip(list.things);
    return content;
}

} // namespace

bool PlannerStore::takeIn(const PlanFile& file, Planner& planner)
{
    const QString& name = file.name;
    const auto known = files_.constFind(name);
    const std::optional<FileRecord> base = known != files_.cend() ? std::optional(*known) : std::nullopt;
    const std::optional<Agreed> agreed = agreed_.contains(name) ? std::optional(agreed_.value(name)) : std::nullopt;
    beginRead();
    pemby::TextFile::State state = pemby::TextFile::State::Missing;
    const std::optional<FileRecord> now = read(name, file.decode, true, &state);
    // Beside a file that can't be read nothing is merged: nothing could be written.
    const QStringList copies =
        state == pemby::TextFile::State::Unreadable ? QStringList() : toolCopies_.value(name);
    if (!now && copies.isEmpty())
        return false;

    // Theirs: the file as it is now, and what the tools' copies of it hold. They came
    // apart from the version this device last read, where it read one: each side's
    // changes since are taken, as with any outside change. A version older than that
    // one (a restart read the other side's version) did not come from it, nor does
    // anything where the planner never read the file: then they are put together as
    // versions without a base, what one of them lacks is kept, and where they differ
    // the newer one wins.
    std::optional<FileContent> theirs;
    PlanLayout layout;
    qint64 newest = std::numeric_limits<qint64>::min();
    qint64 oldest = std::numeric_limits<qint64>::max();
    if (now) {
        theirs = now->content;
        layout = now->layout;
    } else if (state == pemby::TextFile::State::Read && base) {
        theirs = base->content;
        layout = base->layout;
    }
    if (theirs) {
        if (const auto stamp = pemby::fileStamp(pathOf(name)))
            newest = oldest = stamp->modifiedNs;
    }
    struct Copy {
        QString name;
        FileContent content;
        PlanLayout layout;
        qint64 modified = 0;
    };
    QList<Copy> found;
    for (const QString& copy : copies) {
        std::optional<pemby::FileStamp> stamp;
        const pemby::TextFile text = pemby::readTextFile(pathOf(copy), stamp);
        if (text.state != pemby::TextFile::State::Read) {
            qCWarning(lcStore) << "can't take in" << copy << text.error;
            continue;
        }
        Copy c{copy, {}, {}, stamp ? stamp->modifiedNs : 0};
        c.content = file.decode(text.text, &c.layout);
        found.append(std::move(c));
    }
    std::stable_sort(found.begin(), found.end(), [](const Copy& a, const Copy& b) { return a.modified < b.modified; });
    QStringList taken;
    for (const Copy& copy : std::as_const(found)) {
        taken.append(copy.name);
        if (!theirs) {
            theirs = copy.content;
            layout = copy.layout;
            newest = oldest = copy.modified;
            continue;
        }
        const auto newer = copy.modified > newest ? planmerge::Newer::Theirs : planmerge::Newer::Ours;
        oldest = std::min(oldest, copy.modified);
        const FileContent* common = agreed && agreed->modifiedNs <= oldest ? &agreed->content : nullptr;
        auto combined = merge(file, common, *theirs, copy.content, newer);
        PlanLayout copyLayout = copy.layout;
        if (!combined.lost.theirs.isEmpty())
            keepOtherVersion(name, file.render(copy.content, &copyLayout, nullptr), combined.lost.theirs, copy.name);
        if (!combined.lost.ours.isEmpty()) {
            PlanLayout ownLayout = layout;
            keepOtherVersion(name, file.render(*theirs, &ownLayout, nullptr), combined.lost.ours, copy.name);
        }
        theirs = std::move(combined.content);
        newest = std::max(newest, copy.modified);
    }
    if (!theirs)
        return false;

    // Then as any outside change: merged with the plan's version against the base.
    auto merged = merge(file, base ? &base->content : nullptr, contentOf(file, planner), *theirs, planmerge::Newer::Ours);
    if (!merged.lost.theirs.isEmpty()) {
        PlanLayout theirLayout = layout;
        keepOtherVersion(name, file.render(*theirs, &theirLayout, nullptr), merged.lost.theirs, QString());
    }

    if (!replaced_.contains(name))
        replaced_.insert(name, base ? std::optional(base->content) : std::nullopt);

    // The record is the file on disk as read, its things under the ids the plan gives
    // them, so that what the merge left as it was needs no write. A file that is gone
    // has none: the merged version is written afresh.
    std::optional<FileRecord> record = now;
    if (!record && state == pemby::TextFile::State::Read)
        record = base;
    if (record) {
        FileContent& content = record->content;
        for (auto& day : content.week.days)
            giveIds(day, merged.theirIds);
        giveIds(content.things, merged.theirIds);
        for (EventuallyList& list : content.lists)
            giveIds(list.things, merged.theirIds);
        for (LayoutSection& section : record->layout.sections) {
            for (LayoutLine& line : section.lines) {
                if (const auto id = merged.theirIds.constFind(line.unit); id != merged.theirIds.cend())
                    line.unit = *id;
            }
        }
        files_.insert(name, *record);
    } else {
        files_.remove(name);
    }
    put(file, merged.content, planner);
    // While a tool's copies stand beside it, the file is one side's version: they are
    // merged against the same common one at every look until they go, which adds
    // nothing twice.
    if (!copies.isEmpty()) {
        if (agreed)
            agreed_.insert(name, *agreed);
        else
            agreed_.remove(name);
    }
    // A file that holds what the plan now holds but the ids given to lines written by
    // hand is left as it is: those follow with the next save of the planner's own.
    if (!taken.isEmpty() || !record || withoutSyncIDs(record->content) != withoutSyncIDs(merged.content))
        writeWanted_ = true;

    if (!taken.isEmpty()) {
        // Gone once the file holds what they held; until then they are taken in again
        // at every look, which adds nothing twice.
        if (record && record->content == merged.content)
            trashCopies(name, taken);
        else
            trashWhenWritten_.insert(name, taken);
    }
    return true;
}

void PlannerStore::keepOtherVersion(const QString& name, const QString& text, const QStringList& titles,
                                    const QString& against)
{
    QStringList quoted;
    for (const QString& title : titles.first(std::min<qsizetype>(titles.size(), 3)))
        quoted.append(u'"' + title + u'"');
    QString what = quoted.join(QStringLiteral(", "));
    if (titles.size() > 3)
        what += QStringLiteral(" and %1 more").arg(titles.size() - 3);
    const QString copyName = freeConflictName(name);
    Status kept = pemby::makeFolder(folder_);
    if (kept)
        kept = writeCopy(copyName, name, text);
    if (!kept) {
        qCWarning(lcStore) << "can't keep the other version of" << name << kept.errorText();
        notices_.append(Notice{QStringLiteral("%1 was changed elsewhere too, and its other version of %2 couldn't be kept (%3)")
                                   .arg(name, what, kept.errorText()),
                               QString()});
        return;
    }
    qCInfo(lcStore) << "merged" << name << "and kept the other version in" << copyName;
    const QString said = against.isEmpty()
        ? QStringLiteral("%1 was changed elsewhere too: %2 kept as you had it, the other version is in %3")
              .arg(name, what, copyName)
        : QStringLiteral("%1 and %2 differed: %3 kept as the newer has it, the other version is in %4")
              .arg(name, against, what, copyName);
    notices_.append(Notice{said, copyName});
}

void PlannerStore::trashCopies(const QString& name, const QStringList& copies)
{
    QStringList trashed;
    for (const QString& copy : copies) {
        const QString path = pathOf(copy);
        const Status gone = trash_ ? trash_(path) : pemby::moveToTrash(path);
        if (!gone) {
            qCWarning(lcStore) << "can't move" << copy << "to the trash:" << gone.errorText();
            notices_.append(Notice{QStringLiteral("merged %1 into %2, but couldn't move it to the trash (%3)")
                                       .arg(copy, name, gone.errorText()),
                                   QString()});
            continue;
        }
        trashed.append(copy);
    }
    QStringList& left = toolCopies_[name];
    for (const QString& copy : std::as_const(trashed))
        left.removeAll(copy);
    if (left.isEmpty()) {
        toolCopies_.remove(name);
        // The file holds what every version held, as the other devices' will once it
        // reaches them: the version they have in common from here on.
        if (const auto known = files_.constFind(name); known != files_.cend() && !trashed.isEmpty()) {
            const auto stamp = pemby::fileStamp(pathOf(name));
            agree(name, known->content, stamp ? stamp->modifiedNs : 0);
        }
    }
    if (trashed.isEmpty())
        return;
    qCInfo(lcStore) << "merged" << trashed << "into" << name << "and moved them to the trash";
    notices_.append(Notice{trashed.size() == 1
                               ? QStringLiteral("merged %1 into %2 and moved it to the trash").arg(trashed.first(), name)
                               : QStringLiteral("merged %1 copies of %2 into it and moved them to the trash")
                                     .arg(trashed.size())
                                     .arg(name),
                           QString()});
}

void PlannerStore::lookForToolCopies(bool everything, const QSet<QString>& names)
{
    if (everything || !toolCopiesKnown_) {
        toolCopies_.clear();
        DIR* const dir = ::opendir(QFile::encodeName(folder_).constData());
        if (!dir)
            return;
        toolCopiesKnown_ = true;
        const auto closing = qScopeGuard([dir] { ::closedir(dir); });
        while (const dirent* entry = ::readdir(dir)) {
            const QString name = QFile::decodeName(entry->d_name);
            if (const auto original = pemby::syncToolCopyOf(name, u".md"))
                toolCopies_[*original].append(name);
        }
        for (QStringList& copies : toolCopies_)
            copies.sort();
        return;
    }
    for (const QString& name : names) {
        const auto original = pemby::syncToolCopyOf(name, u".md");
        if (!original)
            continue;
        QStringList& copies = toolCopies_[*original];
        copies.removeAll(name);
        if (pemby::entryExists(pathOf(name))) {
            copies.append(name);
            copies.sort();
        }
        if (copies.isEmpty())
            toolCopies_.remove(*original);
    }
}

void PlannerStore::takeInToolCopies(const QStringList& names, Planner& planner)
{
    if (!toolCopiesKnown_)
        lookForToolCopies(true);
    for (const QString& name : names) {
        if (toolCopies_.contains(name)) {
            // What the load just read is one of the versions apart, not what they came from.
            agreed_.remove(name);
            reloadFile(name, planner);
        }
    }
}


void PlannerStore::rememberLeavers(const QString& name, const FileContent& before, const FileContent& after)
{
    QSet<SyncID> staying;
    forEachThingIn(after, [&](const QString&, const Thing& thing) {
        if (thing.syncID)
            staying.insert(*thing.syncID);
    });
    forEachThingIn(before, [&](const QString& place, const Thing& thing) {
        if (!thing.syncID || staying.contains(*thing.syncID))
            return;
        QList<Leaver>& left = leavers_[*thing.syncID];
        left.removeIf([&](const Leaver& l) { return l.file == name; });
        left.append(Leaver{name, place, thing});
    });
    // Back in the file, a thing is no leaver of it.
    for (const SyncID& id : std::as_const(staying)) {
        const auto it = leavers_.find(id);
        if (it == leavers_.end())
            continue;
        it->removeIf([&](const Leaver& l) { return l.file == name; });
        if (it->isEmpty())
            leavers_.erase(it);
    }
}

std::pair<QString, QString> PlannerStore::fileOf(const Planner& plan, const Place& place)
{
    switch (place.kind()) {
    case Place::Kind::Day: {
        const Day day = *place.day();
        return {Markdown::weekFileName(day.monday()), QString::number(day.monday().daysUntil(day))};
    }
    case Place::Kind::List:
        return {Markdown::listsFileName(), plan.lists.value(place.listIndex()).name};
    case Place::Kind::Month:
        return {Markdown::monthFileName(place.month()), QString()};
    }
    return {};
}

PlannerStore::Duplicate PlannerStore::duplicate(const Planner& plan, const Place& firstPlace, const Thing& first,
                                                const Place& secondPlace, const Thing& second) const
{
    if (!first.syncID || !(first.syncID == second.syncID))
        return Duplicate::Two;
    const SyncID& id = *first.syncID;
    const auto [firstFile, firstKey] = fileOf(plan, firstPlace);
    const auto [secondFile, secondKey] = fileOf(plan, secondPlace);
    // Copied within one file: two things.
    if (firstFile == secondFile)
        return Duplicate::Two;

    // A line this planner took out of where it stands again came back with an old
    // version of that file.
    const auto left = [&](const QString& file, const QString& key, const Thing& thing) {
        const QList<Leaver> leavers = leavers_.value(id);
        return std::any_of(leavers.cbegin(), leavers.cend(), [&](const Leaver& l) {
            return l.file == file && l.place == key && sameButId(l.thing, thing);
        });
    };
    const bool firstLeft = left(firstFile, firstKey, first);
    const bool secondLeft = left(secondFile, secondKey, second);
    if (firstLeft != secondLeft)
        return firstLeft ? Duplicate::FirstIsStale : Duplicate::SecondIsStale;

    // Else the one its file held as it is before this read is stale.
    struct Base {
        bool known = false;
        bool unchanged = false;
    };
    const auto baseOf = [&](const QString& file, const QString& key, const Thing& thing) {
        std::optional<FileContent> content;
        if (const auto replaced = replaced_.constFind(file); replaced != replaced_.cend())
            content = *replaced;
        else if (const auto record = files_.constFind(file); record != files_.cend())
            content = record->content;
        Base base;
        base.known = content.has_value();
        if (content) {
            forEachThingIn(*content, [&](const QString& place, const Thing& was) {
                if (place == key && was.syncID == thing.syncID && sameButId(was, thing))
                    base.unchanged = true;
            });
        }
        return base;
    };
    const Base firstBase = baseOf(firstFile, firstKey, first);
    const Base secondBase = baseOf(secondFile, secondKey, second);
    if (firstBase.unchanged != secondBase.unchanged)
        return firstBase.unchanged ? Duplicate::FirstIsStale : Duplicate::SecondIsStale;
    if (firstBase.known && secondBase.known)
        return Duplicate::Two;
    // Nothing known of one of the files: the copy in the file written last stands.
    const auto firstStamp = pemby::fileStamp(pathOf(firstFile));
    const auto secondStamp = pemby::fileStamp(pathOf(secondFile));
    if (!firstStamp || !secondStamp || firstStamp->modifiedNs == secondStamp->modifiedNs)
        return Duplicate::Two;
    return firstStamp->modifiedNs < secondStamp->modifiedNs ? Duplicate::FirstIsStale : Duplicate::SecondIsStale;
}

std::optional<QString> PlannerStore::unreadableWeek(Day monday) const
{
    const auto why = unreadable_.constFind(Markdown::weekFileName(monday));
    if (why == unreadable_.cend())
        return std::nullopt;
    return *why;
}

// ---- Saving ------------------------------------------------------------------------

Status PlannerStore::save(const Planner& planner, OutsideChange outside)
{
    // A file can hold something else than the plan says only where the plan differs
    // from the plan of the last save, or where a file was read or left unwritten since.
    // Copies of a plan share what they did not change, so finding those parts costs a
    // step per month of the days, not a look at every file.
    QSet<Day> weeks = std::exchange(pendingWeeks_, {});
    QSet<MonthKey> months = std::exchange(pendingMonths_, {});
    const auto touchWeek = [&](Day monday) {
        if (loadedWeeks_.contains(monday))
            weeks.insert(monday);
    };
    for (const Day day : planner.days.changedDays(saved_.days))
        touchWeek(day.monday());
    forEachDifference(planner.appliedRepeats, saved_.appliedRepeats, touchWeek);
    forEachDifference(planner.months, saved_.months, [&](MonthKey month) {
        if (loadedMonths_.contains(month))
            months.insert(month);
    });
    const bool lists = std::exchange(pendingLists_, false) || !(planner.lists == saved_.lists);
    const bool rules = std::exchange(pendingRepeats_, false) || !(planner.repeats == saved_.repeats);
    saved_ = planner;

    // Every file is rendered first. One that would be too large to read back is not
    // written, and named; every other file is, so that one large file never keeps the
    // rest of the plan from disk.
    QList<Failure> failures;
    QList<Prepared> prepared;
    for (const Day monday : sorted(weeks)) {
        if (!saveWeek(monday, planner, failures, prepared))
            pendingWeeks_.insert(monday);
    }
    for (const MonthKey month : sorted(months)) {
        if (!saveMonth(month, planner, failures, prepared))
            pendingMonths_.insert(month);
    }
    if (lists && !saveLists(planner, failures, prepared))
        pendingLists_ = true;
    if (rules && !saveRepeats(planner, failures, prepared))
        pendingRepeats_ = true;
    if (!prepared.isEmpty()) {
        rendered_.clear();
        for (Prepared& p : prepared)
            rendered_.insert(p.name, std::move(p.lines));
    }
    // One failed write must not keep the others from being written: every file is
    // tried, and the ones that failed are looked at again next time.
    QHash<QString, Written> wrote;
    for (Prepared& p : prepared) {
        bool deferred = false;
        if (const Status status = write(p.name, p.text, std::move(p.record), wrote, outside, deferred); !status) {
            failures.append(Failure{p.name, status.errorText()});
            p.again();
        } else if (deferred) {
            p.again();
        }
    }
    if (!wrote.isEmpty())
        written_ = std::move(wrote);

    if (failures.isEmpty())
        return {};
    // A failure all files share (the folder) is said once; others name their file.
    QStringList others;
    for (qsizetype i = 1; i < failures.size(); ++i) {
        if (failures[i].text != failures.first().text)
            others.append(failures[i].name);
    }
    return Error{failureText(failures.first().text, others)};
}

bool PlannerStore::saveWeek(Day monday, const Planner& planner, QList<Failure>& failures, QList<Prepared>& prepared)
{
    FileContent content;
    content.week = Markdown::weekOf(monday, planner);
    const bool hasContent = std::any_of(content.week.days.cbegin(), content.week.days.cend(),
                                        [](const QList<Thing>& things) { return !things.isEmpty(); })
        || !content.week.applied.value_or(QSet<QString>()).isEmpty();
    const auto render = [monday](const FileContent& c, PlanLayout* layout, ThingLines* lines) {
        return Markdown::encodeWeek(monday, c.week, layout, lines);
    };
    return store(Markdown::weekFileName(monday), content, hasContent, render, failures, prepared,
                 [this, monday] { pendingWeeks_.insert(monday); });
}

bool PlannerStore::saveMonth(MonthKey month, const Planner& planner, QList<Failure>& failures, QList<Prepared>& prepared)
{
    FileContent content;
    content.things = planner.months.value(month);
    const auto render = [month](const FileContent& c, PlanLayout* layout, ThingLines* lines) {
        return Markdown::encodeMonth(month, c.things, layout, lines);
    };
    return store(Markdown::monthFileName(month), content, !content.things.isEmpty(), render, failures, prepared,
                 [this, month] { pendingMonths_.insert(month); });
}

bool PlannerStore::saveLists(const Planner& planner, QList<Failure>& failures, QList<Prepared>& prepared)
{
    FileContent content;
    content.lists = planner.lists;
    const bool anyThing = std::any_of(planner.lists.cbegin(), planner.lists.cend(),
                                      [](const EventuallyList& l) { return !l.things.isEmpty(); });
    const bool defaultNames = planner.lists.size() == 1 && planner.lists.first().name == u"eventually";
    const auto render = [](const FileContent& c, PlanLayout* layout, ThingLines* lines) {
        return Markdown::encodeLists(c.lists, layout, lines);
    };
    return store(Markdown::listsFileName(), content, anyThing || !defaultNames, render, failures, prepared,
                 [this] { pendingLists_ = true; });
}

bool PlannerStore::saveRepeats(const Planner& planner, QList<Failure>& failures, QList<Prepared>& prepared)
{
    FileContent content;
    content.rules = planner.repeats;
    const auto render = [](const FileContent& c, PlanLayout* layout, ThingLines*) {
        return Markdown::encodeRepeats(c.rules, layout);
    };
    return store(Markdown::repeatsFileName(), content, !content.rules.isEmpty(), render, failures, prepared,
                 [this] { pendingRepeats_ = true; });
}

bool PlannerStore::store(const QString& name, const FileContent& content, bool hasContent, const Render& render,
                         QList<Failure>& failures, QList<Prepared>& prepared, std::function<void()> again)
{
    // A file is written only when what it holds changed: an untouched file stays as it
    // is, whatever a rendering of it would look like. A new file is made only for
    // something to hold.
    const auto known = files_.constFind(name);
    // A file kept beside in a copy is the copy's to follow, emptied or not.
    const bool inCopy = conflicts_.contains(name);
    if (known != files_.cend() ? known->content == content : !hasContent && !inCopy) {
        // The file holds what sync tools' copies merged into the plan held.
        if (known != files_.cend() && trashWhenWritten_.contains(name))
            trashCopies(name, trashWhenWritten_.take(name));
        return true;
    }
    FileRecord record;
    record.content = content;
    // While the plan's version lives in a copy, it is written in the copy's form.
    if (const auto conflict = conflicts_.constFind(name); conflict != conflicts_.cend() && conflict->layout)
        record.layout = *conflict->layout;
    else if (known != files_.cend())
        record.layout = known->layout;
    // Taken out, so that it is brought up to date where it stands instead of copied.
    ThingLines lines = rendered_.take(name);
    const QString text = render(content, &record.layout, &lines);
    // A file past what reading takes would never come back: it is not written, and
    // what the folder holds stays as it is.
    if (const qint64 bytes = text.size() * 3 > pemby::maxTextFileBytes ? text.toUtf8().size() : 0;
        bytes > pemby::maxTextFileBytes) {
        qCWarning(lcStore) << "not writing" << name << "past the size reading takes:" << bytes;
        failures.append(Failure{name, QStringLiteral("%1 would be too large (%2), so the change isn't saved")
                                          .arg(name, pemby::sizeOverLimit(bytes, pemby::maxTextFileBytes))});
        return false;
    }
    prepared.append(Prepared{name, text, std::move(record), std::move(again), std::move(lines)});
    return true;
}

Status PlannerStore::write(const QString& name, const QString& text, FileRecord record, QHash<QString, Written>& wrote,
                           OutsideChange outside, bool& deferred)
{
    const auto known = files_.constFind(name);
    const bool isKnown = known != files_.cend();
    const TextDigest digest = TextDigest::of(text);
    if (isKnown && known->text == digest) {
        record.text = known->text;
        record.stamp = known->stamp;
        files_.insert(name, std::move(record));
        return {};
    }

    // Sync clients and editors rewrite files behind our back: compare with the disk
    // before writing, so that their version is never lost. A file that holds the very
    // bytes our last write put there, with nothing read from it since that said
    // otherwise, is as we left it. What was looked at is what the write expects to
    // replace: a save of theirs landing after this look is seen by the write itself.
    const QString path = pathOf(name);
    const auto last = written_.constFind(name);
    const QByteArray bytes = text.toUtf8();
    // Once more when a save of theirs landed during the write, which looks again.
    for (int attempt = 0;; ++attempt) {
        pemby::Expected expected = pemby::Expected::nothing();
        bool looked = false;
        std::optional<pemby::FileStamp> stamp;
        if (isKnown && last != written_.cend() && last->text == known->text) {
            const Result<QByteArray> disk = pemby::readBytes(path, pemby::maxTextFileBytes, pemby::Links::Refuse, stamp);
            if (disk && stamp && *disk == last->bytes) {
                expected = pemby::Expected::file(*stamp, *disk);
                looked = true;
            }
        }
        if (!looked) {
            QByteArray diskBytes;
            const pemby::TextFile disk = pemby::readTextFile(path, stamp, diskBytes);
            switch (disk.state) {
            case pemby::TextFile::State::Unreadable:
                return keptUnreadable(name, disk.error, text, record.layout);
            case pemby::TextFile::State::Read: {
                // Not read before, and no file the plan could write back.
                if (!isKnown) {
                    if (const auto why = tooLargeWithIds(name, disk.text, diskBytes.size()))
                        return keptUnreadable(name, *why, text, record.layout);
                }
                const TextDigest onDisk = TextDigest::of(disk.text);
                if (!(isKnown && known->text == onDisk)) {
                    if (onDisk == digest) {
                        record.text = digest;  // someone else wrote just what we meant to
                        files_.insert(name, std::move(record));
                        conflicts_.remove(name);
                        return {};
                    }
                    unreadable_.remove(name);
                    return changedOnDisk(name, disk.text, text, record.layout, outside, deferred);
                }
                // Read from the open file, so always there: without it the write
                // expects nothing and so replaces nothing.
                if (stamp)
                    expected = pemby::Expected::file(*stamp, std::move(diskBytes));
                break;
            }
            case pemby::TextFile::State::Missing:
                break;
            }
        }
        unreadable_.remove(name);

        if (const Status made = pemby::makeFolder(folder_); !made) {
            qCWarning(lcStore) << made.errorText();
            return made;
        }
        const pemby::WriteResult result = pemby::writeFileAtomic(path, bytes, expected);
        switch (result.outcome) {
        case pemby::WriteResult::Outcome::Written:
            break;
        case pemby::WriteResult::Outcome::ReadOnly:
            // The user keeps this file as it is: the plan's version goes beside it.
            qCInfo(lcStore) << "not writing" << name << "which is read-only";
            return keepBoth(name, pemby::readTextFile(path).text, text, QStringLiteral("%1 is read-only").arg(name),
                            record.layout);
        case pemby::WriteResult::Outcome::ChangedOutside:
            qCInfo(lcStore) << name << "changed on disk while it was written:" << result.error;
            if (outside == OutsideChange::TakeIn)
                return changedOnDisk(name, std::nullopt, text, record.layout, outside, deferred);
            if (attempt == 0)
                continue;
            return keepBoth(name, pemby::readTextFile(path).text, text,
                            QStringLiteral("%1 was changed elsewhere").arg(name), record.layout);
        case pemby::WriteResult::Outcome::Failed:
            qCWarning(lcStore) << "can't write" << name << result.error;
            return Error{QStringLiteral("couldn't write %1 (%2)").arg(name, result.error)};
        }
        break;
    }
    record.text = digest;
    if (isKnown)
        rememberLeavers(name, known->content, record.content);
    files_.insert(name, std::move(record));
    conflicts_.remove(name);
    wrote.insert(name, Written{bytes, digest});
    if (const QStringList copies = trashWhenWritten_.take(name); !copies.isEmpty())
        trashCopies(name, copies);
    return {};
}

Status PlannerStore::keptUnreadable(const QString& name, const QString& error, const QString& ours,
                                    const PlanLayout& layout)
{
    qCWarning(lcStore) << "not overwriting" << name << "which can't be read:" << error;
    const QString why = QStringLiteral("%1 can't be read (%2)").arg(name, error);
    unreadable_.insert(name, why);
    return keepBoth(name, std::nullopt, ours, why, layout);
}

Status PlannerStore::changedOnDisk(const QString& name, const std::optional<QString>& onDisk, const QString& ours,
                                   const PlanLayout& layout, OutsideChange outside, bool& deferred)
{
    if (outside == OutsideChange::TakeIn) {
        // Read and merged at the next look, whatever the kernel tells of it.
        qCInfo(lcStore) << name << "changed on disk; taking it in before writing";
        changedOutside_.insert(name);
        if (const auto it = files_.find(name); it != files_.end())
            it->stamp.reset();
        deferred = true;
        return {};
    }
    return keepBoth(name, onDisk ? *onDisk : pemby::readTextFile(pathOf(name)).text, ours,
                    QStringLiteral("%1 was changed elsewhere").arg(name), layout);
}

namespace {

// The line that ties a copy to the unreadable file it was kept beside, as that file
// was: the next run finds the copy again by it, for as long as the file stays so.
QString copyMark(const QString& name, const QString& state)
{
    return QStringLiteral("<!-- your version of %1, which couldn't be read (%2) -->").arg(name, state);
}

// The copy's text is the file's, with its mark under the first line.
QString withMark(const QString& text, const QString& mark)
{
    const qsizetype end = text.indexOf(u'\n');
    if (end < 0)
        return text + u'\n' + mark + u'\n';
    return text.first(end + 1) + mark + u'\n' + text.sliced(end + 1);
}

std::optional<QString> withoutMark(const QString& text, const QString& mark)
{
    const qsizetype first = text.indexOf(u'\n');
    if (first < 0 || !QStringView(text).sliced(first + 1).startsWith(mark + u'\n'))
        return std::nullopt;
    return text.first(first + 1) + text.sliced(first + 1 + mark.size() + 1);
}

} // namespace

QString PlannerStore::unreadableState(const QString& name) const
{
    // By its bytes where they can be had: a sync client may touch the time alone.
    if (const Result<QByteArray> bytes = pemby::readBytes(pathOf(name), pemby::maxTextFileBytes)) {
        return QStringLiteral("%1 bytes, SHA-256 %2")
            .arg(bytes.value().size())
            .arg(QString::fromLatin1(QCryptographicHash::hash(bytes.value(), QCryptographicHash::Sha256).toHex()));
    }
    struct stat info {};
    if (::lstat(QFile::encodeName(pathOf(name)).constData(), &info) != 0)
        return QStringLiteral("gone");
    return QStringLiteral("%1 bytes, modified %2.%3")
        .arg(qint64(info.st_size))
        .arg(qint64(info.st_mtim.tv_sec))
        .arg(qint64(info.st_mtim.tv_nsec), 9, 10, QLatin1Char('0'));
}

std::optional<PlannerStore::FileRecord> PlannerStore::readCopy(const QString& name, const Decode& decode)
{
    const QString base = name.endsWith(u".md") ? name.chopped(3) : name;
    const QString state = unreadableState(name);
    const QString mark = copyMark(name, state);
    QStringList copies = QDir(folder_).entryList({base + QStringLiteral(" (conflict *).md")}, QDir::Files, QDir::Name);
    // The newest first: its name carries the time it was made.
    for (auto copy = copies.crbegin(); copy != copies.crend(); ++copy) {
        pemby::TextFile file = pemby::readTextFile(pathOf(*copy));
        if (file.state != pemby::TextFile::State::Read)
            continue;
        const auto text = withoutMark(file.text, mark);
        if (!text)
            continue;
        FileRecord record;
        record.content = decode(*text, &record.layout);
        record.text = TextDigest::of(*text);
        conflicts_.insert(name, Conflict{std::nullopt, state, *text, *copy, record.layout});
        qCWarning(lcStore) << "reading" << name << "from" << *copy << "while it can't be read";
        return record;
    }
    return std::nullopt;
}

Status PlannerStore::keepBoth(const QString& name, const std::optional<QString>& outside, const QString& ours,
                              const QString& why, const PlanLayout& layout)
{
    const auto reported = [&](const QString& copyName) {
        return Error{why + QStringLiteral("; your version is in ") + copyName};
    };
    // One outside version gets one copy, which follows every edit made until that
    // version is read back, also in later runs; a further outside change gets a copy of
    // its own.
    const QString state = outside ? QString() : unreadableState(name);
    const auto earlier = conflicts_.find(name);
    const bool sameOutside = earlier != conflicts_.end()
        && (outside && earlier->outside ? sameText(*outside, *earlier->outside)
                                        : !outside && !earlier->outside && state == earlier->unreadable);
    const QString copyName = sameOutside ? earlier->copyName : freeConflictName(name);
    if (sameOutside && earlier->ours == ours)
        return reported(copyName);

    if (const Status made = pemby::makeFolder(folder_); !made)
        return made;
    const QString copyText = outside ? ours : withMark(ours, copyMark(name, state));
    if (const Status status = writeCopy(copyName, name, copyText); !status) {
        qCWarning(lcStore) << "can't write the conflict copy of" << name << status.errorText();
        return Error{why + QStringLiteral(", and your version couldn't be saved beside it (%1)").arg(status.errorText())};
    }
    qCWarning(lcStore) << name << "kept as it is on disk; this plan's version is in" << copyName;
    conflicts_.insert(name, Conflict{outside, state, ours, copyName, layout});
    return reported(copyName);
}

// A copy is no more readable than the file it is a copy of: a private week file
// stays private in its conflict copy.
Status PlannerStore::writeCopy(const QString& copyName, const QString& of, const QString& text) const
{
    const pemby::WriteResult written =
        pemby::writeFileAtomic(pathOf(copyName), text.toUtf8(), pemby::Expected::anything(), pemby::copyMode(pathOf(of)));
    if (!written)
        return Error{written.error};
    return {};
}

// "2024-W05 (conflict 2024-03-01 101530).md": the date's dashes give the name more
// than two dash-separated pieces, so no loader takes it for a week or a month file.
QString PlannerStore::freeConflictName(const QString& name) const
{
    const QString base = name.endsWith(u".md") ? name.chopped(3) : name;
    const QString stamp = (now_ ? now_() : QDateTime::currentDateTime()).toString(u"yyyy-MM-dd HHmmss");
    for (int n = 1;; ++n) {
        const QString suffix = n == 1 ? QString() : u' ' + QString::number(n);
        const QString candidate = base + QStringLiteral(" (conflict ") + stamp + suffix + QStringLiteral(").md");
        // A dangling link takes a name as much as a file does.
        if (!pemby::entryExists(pathOf(candidate)))
            return candidate;
    }
}

