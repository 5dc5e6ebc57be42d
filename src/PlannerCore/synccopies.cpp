#include "synccopies.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace pemby {

std::optional<QString> syncToolCopyOf(QStringView name, QStringView suffix)
{
    const QString end = QRegularExpression::escape(suffix.toString());
    // The original's name, then what the tool put before the suffix, or after it.
    static const QString beforeSuffix[] = {
        // Syncthing: the time and the short id of the device that made the change.
        QStringLiteral(R"(^(.+)\.sync-conflict-\d{8}-\d{6}-[A-Z0-9]+%1$)"),
        // A note in brackets that names a conflict: "(conflicted copy …)", "(Sam's
        // conflicted copy …)", "(conflict …)", "(conflict_on_…)".
        QStringLiteral(R"(^(.+) \(([^()]*[^()\w])?conflict(ed)?([ _][^()]*)?\)%1$)"),
        // ownCloud's older form.
        QStringLiteral(R"(^(.+)_conflict-\d{8}-\d{6}%1$)"),
    };
    static const QString afterSuffix[] = {
        // rclone bisync: the copy of each side, the original gone.
        QStringLiteral(R"(^(.+%1)\.\.path[12]$)"),
        QStringLiteral(R"(^(.+%1)\.conflict\d+$)"),
    };
    // Ours: a date, the time to the second, and a number when one second made more.
    static const QRegularExpression own(QStringLiteral(R"( \(conflict \d{4}-\d{2}-\d{2} \d{6}( \d+)?\)$)"));

    // Most names are no copy's: those are told without a pattern.
    if (!name.contains(u"conflict", Qt::CaseInsensitive) && !name.contains(u"..path"))
        return std::nullopt;
    const QString text = name.toString();
    for (const QString& pattern : beforeSuffix) {
        const QRegularExpression re(pattern.arg(end), QRegularExpression::CaseInsensitiveOption);
        if (const auto match = re.match(text); match.hasMatch()) {
            const QString stem = text.chopped(suffix.size());
            if (own.match(stem).hasMatch())
                return std::nullopt;
            return match.captured(1) + suffix.toString();
        }
    }
    for (const QString& pattern : afterSuffix) {
        const QRegularExpression re(pattern.arg(end));
        if (const auto match = re.match(text); match.hasMatch())
            return match.captured(1);
    }
    return std::nullopt;
}

Status moveToTrash(const QString& path)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // The home trash lives in the data folder; without that folder Qt would fall back
    // to the working directory.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data))
        return Error{QStringLiteral("there is no trash folder")};
#endif
    QFile file(path);
    if (!file.moveToTrash())
        return Error{file.errorString()};
    return {};
}

} // namespace pemby
