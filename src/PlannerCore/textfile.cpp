#include "textfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pemby {

QString normalizeLineEnds(QString text)
{
    if (!text.contains(u'\r'))
        return text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

std::optional<QString> decodeUtf8Strict(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // A CR in the text is a CR byte in the bytes, which are half as many to look through.
    if (!bytes.contains('\r'))
        return text;
    return normalizeLineEnds(std::move(text));
}

namespace {

enum class Opened { Read, Missing, Failed };

struct RawRead {
    Opened state = Opened::Failed;
    QByteArray bytes;
    QString error;
    bool notAFile = false;
    std::optional<FileStamp> stamp;  // of the entry opened, or else of the name
};

FileStamp stampOf(const struct stat& entry)
{
    FileStamp stamp;
    stamp.size = qint64(entry.st_size);
    stamp.modifiedNs = qint64(entry.st_mtim.tv_sec) * 1'000'000'000 + entry.st_mtim.tv_nsec;
    stamp.changedNs = qint64(entry.st_ctim.tv_sec) * 1'000'000'000 + entry.st_ctim.tv_nsec;
    stamp.inode = quint64(entry.st_ino);
    stamp.device = quint64(entry.st_dev);
    stamp.links = quint64(entry.st_nlink);
    return stamp;
}

QString sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024)
        return QString::number(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB");
    if (bytes >= 1024)
        return QString::number(bytes / 1024) + QStringLiteral(" KB");
    return QString::number(bytes) + QStringLiteral(" bytes");
}

} // namespace

// "9.0 MB, more than 8.0 MB"; in bytes where the rounded figures would read the same.
QString sizeOverLimit(qint64 bytes, qint64 cap)
{
    QString size = sizeText(bytes);
    QString limit = sizeText(cap);
    if (size == limit) {
        size = QString::number(bytes) + QStringLiteral(" bytes");
        limit = QString::number(cap) + QStringLiteral(" bytes");
    }
    return size + QStringLiteral(", more than ") + limit;
}

namespace {

// A FIFO or a device named like one of our files must neither block the read (opening
// a FIFO waits for a writer) nor feed it without end (/dev/zero): open without waiting,
// then take only a regular file of a bounded size.
RawRead readRegularFile(const QString& path, qint64 cap, Links links)
{
    RawRead out;
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (links == Links::Refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) {
        const int why = errno;
        struct stat entry {};
        const bool exists = why != ENOENT && why != ENOTDIR && ::lstat(QFile::encodeName(path).constData(), &entry) == 0;
        if (exists)
            out.stamp = stampOf(entry);
        if (why == ELOOP && links == Links::Refuse && exists && S_ISLNK(entry.st_mode)) {
            out.error = QStringLiteral("it is a symbolic link");
            out.notAFile = true;
        } else if (why == ENOENT || why == ENOTDIR) {
            out.state = Opened::Missing;
        } else {
            out.error = qt_error_string(why);
        }
        return out;
    }
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        out.error = qt_error_string(errno);
        return out;
    }
    out.stamp = stampOf(info);
    if (!S_ISREG(info.st_mode)) {
        out.error = S_ISDIR(info.st_mode) ? QStringLiteral("it is a folder") : QStringLiteral("it is not a regular file");
        out.notAFile = true;
        return out;
    }
    if (info.st_size > cap) {
        out.error = QStringLiteral("it is too large (%1)").arg(sizeOverLimit(info.st_size, cap));
        return out;
    }
    // Read what is there, and one byte more to see a file that grew past the cap.
    QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qsizetype have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have > cap) {
                out.error = QStringLiteral("it is too large (more than %1)").arg(sizeText(cap));
                return out;
            }
            bytes.resize(std::min<qint64>(cap + 1, qint64(have) * 2 + 4096));
        }
        const ssize_t n = ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            out.error = qt_error_string(errno);
            return out;
        }
        if (n == 0)
            break;
        have += n;
    }
    if (have > cap) {
        out.error = QStringLiteral("it is too large (more than %1)").arg(sizeText(cap));
        return out;
    }
    bytes.truncate(have);
    out.state = Opened::Read;
    out.bytes = std::move(bytes);
    return out;
}

} // namespace

TextFile readTextFile(const QString& path, qint64 cap, Links links)
{
    std::optional<FileStamp> stamp;
    return readTextFile(path, stamp, cap, links);
}

TextFile readTextFile(const QString& path, std::optional<FileStamp>& stamp, qint64 cap, Links links)
{
    QByteArray bytes;
    return readTextFile(path, stamp, bytes, cap, links);
}

TextFile readTextFile(const QString& path, std::optional<FileStamp>& stamp, QByteArray& bytes, qint64 cap, Links links)
{
    TextFile result;
    RawRead raw = readRegularFile(path, cap, links);
    stamp = raw.stamp;
    const auto keepBytes = qScopeGuard([&] { bytes = std::move(raw.bytes); });
    switch (raw.state) {
    case Opened::Missing:
        return result;
    case Opened::Failed:
        result.state = TextFile::State::Unreadable;
        result.error = std::move(raw.error);
        result.notAFile = raw.notAFile;
        return result;
    case Opened::Read:
        break;
    }
    auto text = decodeUtf8Strict(raw.bytes);
    if (!text) {
        result.state = TextFile::State::Unreadable;
        result.error = QStringLiteral("not valid UTF-8 text");
        return result;
    }
    result.state = TextFile::State::Read;
    result.text = std::move(*text);
    return result;
}

Result<QByteArray> readBytes(const QString& path, qint64 cap, Links links)
{
    std::optional<FileStamp> stamp;
    return readBytes(path, cap, links, stamp);
}

Result<QByteArray> readBytes(const QString& path, qint64 cap, Links links, std::optional<FileStamp>& stamp)
{
    RawRead raw = readRegularFile(path, cap, links);
    stamp = raw.stamp;
    switch (raw.state) {
    case Opened::Missing:
        return Error{QStringLiteral("%1 is missing").arg(QFileInfo(path).fileName())};
    case Opened::Failed:
        return Error{QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), raw.error)};
    case Opened::Read:
        break;
    }
    return std::move(raw.bytes);
}

Status makeFolder(const QString& path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (error && !QFileInfo(path).isDir())
        return Error{QStringLiteral("couldn't create the folder %1 (%2)")
                         .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(error.message()))};
    return {};
}

QString skippedEntriesText(const QStringList& names)
{
    if (names.isEmpty())
        return {};
    constexpr qsizetype named = 3;
    QString list;
    if (names.size() == 1) {
        list = names.first();
    } else if (names.size() <= named) {
        list = names.first(names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
    } else {
        list = names.first(named).join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(names.size() - named);
    }
    return QStringLiteral("skipped ") + list
        + (names.size() == 1 ? QStringLiteral(": not a regular file.") : QStringLiteral(": not regular files."));
}

bool entryExists(const QString& path)
{
    struct stat entry {};
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0;
}

bool isRealFolder(const QString& path)
{
    struct stat entry {};
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0 && S_ISDIR(entry.st_mode);
}

std::optional<FileStamp> fileStamp(const QString& path)
{
    struct stat entry {};
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0)
        return std::nullopt;
    return stampOf(entry);
}

std::optional<FileStamp> settledStamp(const std::optional<FileStamp>& before, const QString& path)
{
    if (!before || fileStamp(path) != before)
        return std::nullopt;
    return settledStamp(before);
}

std::optional<FileStamp> settledStamp(const std::optional<FileStamp>& before)
{
    constexpr qint64 settledNs = 3'000'000'000;
    if (!before)
        return std::nullopt;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 nowNs = qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    if (nowNs - std::max(before->modifiedNs, before->changedNs) < settledNs)
        return std::nullopt;
    return before;
}

namespace {

const QLatin1StringView temporaryPrefix(".pemby-");
const QLatin1StringView temporarySuffix(".tmp");
constexpr qsizetype temporaryRandom = 10;

QString temporaryName()
{
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = temporaryPrefix;
    for (qsizetype i = 0; i < temporaryRandom; ++i)
        name += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))]);
    return name + temporarySuffix;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

bool isAtomicWriteTemporary(const QString& name)
{
    if (name.size() != temporaryPrefix.size() + temporaryRandom + temporarySuffix.size()
        || !name.startsWith(temporaryPrefix) || !name.endsWith(temporarySuffix))
        return false;
    const QStringView random = QStringView(name).sliced(temporaryPrefix.size(), temporaryRandom);
    return std::all_of(random.begin(), random.end(),
                       [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); });
}

namespace {

std::mutex hookMutex;
std::function<void(WriteStep, const QString&, const QString&)> writeStepHookFn;

// The umask, read where the kernel tells it without changing it: setting it back and
// forth would let a file made meanwhile on another thread take the wrong mode.
mode_t currentUmask()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
        ::close(fd);
        if (n > 0) {
            buffer[n] = '\0';
            if (const char* line = std::strstr(buffer, "\nUmask:"))
                return mode_t(std::strtoul(line + 7, nullptr, 8)) & 0777;
        }
    }
    static std::mutex umaskMutex;
    const std::lock_guard lock(umaskMutex);
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return mask;
}

// Swaps or moves `from` onto `to` as `flags` say; EINVAL where the system cannot.
int renameWith(const char* from, const char* to, unsigned flags)
{
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
    Q_UNUSED(flags);
    errno = EINVAL;
    return -1;
#endif
}

#if defined(__linux__) && defined(RENAME_EXCHANGE)
constexpr unsigned swapNames = RENAME_EXCHANGE;
constexpr unsigned onlyIfFree = RENAME_NOREPLACE;
#else
constexpr unsigned swapNames = 1;
constexpr unsigned onlyIfFree = 2;
#endif

bool isReadOnly(const struct stat& entry)
{
    return S_ISREG(entry.st_mode) && (entry.st_mode & S_IWUSR) == 0;
}

// Why what is at the name (none: nothing) is not what the caller expected; none when it is.
std::optional<QString> unexpected(const struct stat* entry, const Expected& expected)
{
    switch (expected.kind) {
    case Expected::Kind::Anything:
        return std::nullopt;
    case Expected::Kind::Nothing:
        if (entry)
            return QStringLiteral("another file was made at its name meanwhile");
        return std::nullopt;
    case Expected::Kind::File:
        break;
    }
    if (!entry)
        return QStringLiteral("it was removed meanwhile");
    // The number of names is no change of the text; a link made or removed moves the
    // change time anyway.
    FileStamp now = stampOf(*entry);
    now.links = expected.stamp.links;
    if (!S_ISREG(entry->st_mode) || now != expected.stamp)
        return QStringLiteral("it was changed on disk since it was read");
    return std::nullopt;
}

// Whether the file that a swap took out of the name (now at `temporary`) is the one
// expected. Its change time moved with the swap, so the rest of its stamp tells; and
// where a write since the last look could have kept the modification time (the stamp
// is as young as a tick of the file system's clock), so do its bytes, when known.
bool isExpectedFile(const QByteArray& temporary, const Expected& expected)
{
    struct stat entry {};
    if (::lstat(temporary.constData(), &entry) != 0 || !S_ISREG(entry.st_mode))
        return false;
    const FileStamp now = stampOf(entry);
    if (now.inode != expected.stamp.inode || now.device != expected.stamp.device || now.size != expected.stamp.size
        || now.modifiedNs != expected.stamp.modifiedNs)
        return false;
    if (!expected.bytes)
        return true;
    constexpr qint64 tickNs = 3'000'000'000;
    struct timespec clock {};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    const qint64 nowNs = qint64(clock.tv_sec) * 1'000'000'000 + clock.tv_nsec;
    if (nowNs - expected.stamp.modifiedNs >= tickNs)
        return true;
    const RawRead raw = readRegularFile(QFile::decodeName(temporary), qint64(expected.bytes->size()), Links::Refuse);
    return raw.state == Opened::Read && raw.bytes == *expected.bytes;
}

} // namespace

void setWriteStepHook(std::function<void(WriteStep step, const QString& path, const QString& temporary)> hook)
{
    const std::lock_guard lock(hookMutex);
    writeStepHookFn = std::move(hook);
}

std::optional<unsigned> copyMode(const QString& original)
{
    struct stat entry {};
    if (::lstat(QFile::encodeName(original).constData(), &entry) != 0 || !S_ISREG(entry.st_mode))
        return std::nullopt;
    return unsigned(entry.st_mode & 0777) | S_IRUSR | S_IWUSR;
}

WriteResult writeFileAtomic(const QString& path, const QByteArray& bytes, const Expected& expected,
                            std::optional<unsigned> newMode)
{
    std::function<void(WriteStep, const QString&, const QString&)> hook;
    {
        const std::lock_guard lock(hookMutex);
        hook = writeStepHookFn;
    }
    const QString folder = QFileInfo(path).path();
    const QByteArray finalName = QFile::encodeName(path);
    const auto failed = [](int error) {
        return WriteResult{WriteResult::Outcome::Failed, qt_error_string(error), std::nullopt};
    };
    const auto refused = [](WriteResult::Outcome outcome, const QString& why) {
        return WriteResult{outcome, why, std::nullopt};
    };
    const auto readOnly = [&] { return refused(WriteResult::Outcome::ReadOnly, QStringLiteral("it is read-only")); };

    // An existing regular file keeps its permissions; a new one gets the usual ones.
    // A link's target is not looked at: the link itself is what gets replaced.
    struct stat existing {};
    const bool exists = ::lstat(finalName.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return refused(WriteResult::Outcome::Failed, QStringLiteral("it is a folder"));
    if (exists && isReadOnly(existing))
        return readOnly();
    if (const auto why = unexpected(exists ? &existing : nullptr, expected))
        return refused(WriteResult::Outcome::ChangedOutside, *why);
    const mode_t mode = exists && S_ISREG(existing.st_mode) ? existing.st_mode & 07777
                                                             : mode_t(newMode.value_or(0666 & ~currentUmask()) & 07777);

    // Made readable by its owner alone, then given its mode before a byte is in it:
    // the text of a private file is never readable under another name.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temporary = QFile::encodeName(folder + u'/' + temporaryName());
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return failed(errno);
    }
    if (fd < 0)
        return failed(EEXIST);
    const auto closing = qScopeGuard([&] { ::close(fd); });
    bool keepTemporary = false;
    const auto removing = qScopeGuard([&] {
        if (!keepTemporary)
            ::unlink(temporary.constData());
    });
    const auto step = [&](WriteStep done) {
        if (hook)
            hook(done, path, QFile::decodeName(temporary));
    };

    if (::fchmod(fd, mode) != 0)
        return failed(errno);
    step(WriteStep::Created);
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0)
        return failed(errno);
    step(WriteStep::Filled);

    // The last look: whatever was written at the name while the temporary file was
    // filled and synced (the longest step) is seen here.
    struct stat now {};
    const bool stillThere = ::lstat(finalName.constData(), &now) == 0;
    if (stillThere && isReadOnly(now))
        return readOnly();
    if (const auto why = unexpected(stillThere ? &now : nullptr, expected))
        return refused(WriteResult::Outcome::ChangedOutside, *why);
    step(WriteStep::Looked);

    const auto plainRename = [&]() -> std::optional<WriteResult> {
        if (::rename(temporary.constData(), finalName.constData()) != 0)
            return failed(errno);
        return std::nullopt;
    };
    switch (expected.kind) {
    case Expected::Kind::Anything:
        if (auto failure = plainRename())
            return *failure;
        break;
    case Expected::Kind::Nothing:
        if (renameWith(temporary.constData(), finalName.constData(), onlyIfFree) != 0) {
            if (errno == EEXIST)
                return refused(WriteResult::Outcome::ChangedOutside,
                               QStringLiteral("another file was made at its name meanwhile"));
            if (errno != EINVAL)
                return failed(errno);
            // A file system that cannot refuse a taken name: the last look stands.
            if (auto failure = plainRename())
                return *failure;
        }
        break;
    case Expected::Kind::File:
        if (renameWith(temporary.constData(), finalName.constData(), swapNames) != 0) {
            if (errno == ENOENT)
                return refused(WriteResult::Outcome::ChangedOutside, QStringLiteral("it was removed meanwhile"));
            if (errno != EINVAL)
                return failed(errno);
            // A file system that cannot swap two names: the last look stands.
            if (auto failure = plainRename())
                return *failure;
            break;
        }
        // The old file is at the temporary name now: when it is not the one read, a
        // write landed after the last look, and it goes back where it was.
        if (!isExpectedFile(temporary, expected)) {
            if (renameWith(temporary.constData(), finalName.constData(), swapNames) != 0
                && ::rename(temporary.constData(), finalName.constData()) != 0) {
                // Theirs stays at the temporary name rather than be removed.
                const int error = errno;
                keepTemporary = true;
                return failed(error);
            }
            // Ours is what came back, unless the name was replaced once more meanwhile:
            // then that is no file of ours to remove.
            struct stat back {};
            struct stat own {};
            if (::lstat(temporary.constData(), &back) == 0 && ::fstat(fd, &own) == 0
                && (back.st_ino != own.st_ino || back.st_dev != own.st_dev))
                keepTemporary = true;
            return refused(WriteResult::Outcome::ChangedOutside, QStringLiteral("it was changed on disk since it was read"));
        }
        break;
    }
    WriteResult out;
    struct stat written {};
    if (::fstat(fd, &written) == 0)
        out.stamp = stampOf(written);
    return out;
}

Status writeFileAtomic(const QString& path, const QByteArray& bytes)
{
    const WriteResult result = writeFileAtomic(path, bytes, Expected::anything());
    if (!result)
        return Error{result.error};
    return {};
}

QStringList removeStaleTemporaryFiles(const QString& folder, qint64 age)
{
    QStringList removed;
    const QDir dir(folder);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QString& name : dir.entryList({QStringLiteral(".pemby-*.tmp")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!isAtomicWriteTemporary(name))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat entry {};
        if (::lstat(path.constData(), &entry) != 0 || !S_ISREG(entry.st_mode) || now - qint64(entry.st_mtime) < age)
            continue;
        if (::unlink(path.constData()) == 0)
            removed.append(name);
    }
    return removed;
}

Status writeTextFileAtomic(const QString& path, const QString& text)
{
    return writeFileAtomic(path, text.toUtf8());
}

} // namespace pemby
