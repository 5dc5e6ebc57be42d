#include "recoveryfile.h"

#include "privatefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes all of `bytes` to a file made for them alone; the system's error, or 0. A
// file left half written is removed, so no half of a text passes for all of it.
int writeNew(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    // The umask may take bits away, never add them; this makes it exactly private.
    int error = ::fchmod(fd, 0600) == 0 ? 0 : errno;
    for (qsizetype at = 0; error == 0 && at < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            error = errno;
        else
            at += written;
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        ::unlink(name.constData());
    return error;
}

} // namespace

namespace RecoveryFile {

QString render(const QList<UnsavedText>& pieces, const QDateTime& when)
{
    QString text = QStringLiteral("Pemby Planner couldn't save this when it quit on %1.\n"
                                  "Each part says where it belongs; copy what you want to keep back there.\n")
                       .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    for (const UnsavedText& piece : pieces) {
        text += QStringLiteral("\n==== ") + piece.what + QStringLiteral("\n     in ")
            + QDir::toNativeSeparators(piece.path) + QStringLiteral("\n\n") + piece.text;
        if (!piece.text.endsWith(u'\n'))
            text += u'\n';
    }
    return text;
}

Result<QString> write(const QString& folder, const QList<UnsavedText>& pieces, const QDateTime& when)
{
    const QString clean = QDir::cleanPath(folder);
    // makePrivateFolder makes only the last folder; the data folder above it may be new.
    QDir().mkpath(QFileInfo(clean).path());
    const QString into = pemby::makePrivateFolder(clean);
    const QByteArray bytes = render(pieces, when).toUtf8();
    const QString stem = QStringLiteral("unsaved ") + when.toString(QStringLiteral("yyyy-MM-dd HHmmss"));
    // Two quits within a second, or a clock set back, never write over an earlier file.
    for (int n = 1; n <= 100; ++n) {
        const QString path = QDir(into).filePath(stem + (n == 1 ? QString() : QStringLiteral(" ") + QString::number(n))
                                                 + QStringLiteral(".txt"));
        const int error = writeNew(path, bytes);
        if (error == 0)
            return path;
        if (error != EEXIST)
            return Error{QStringLiteral("couldn't write %1 (%2)").arg(QDir::toNativeSeparators(path), systemError(error))};
    }
    return Error{QStringLiteral("couldn't find a free name in %1").arg(QDir::toNativeSeparators(into))};
}

} // namespace RecoveryFile
