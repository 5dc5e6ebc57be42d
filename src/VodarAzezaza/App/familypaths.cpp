/*
 * Builds the family's fixed places from the user's generic data folder, keeps one lazily opened
 * FamilyStore per process, and posts the family's argument-less change signal on D-Bus.
 */
#include "familypaths.h"

#include "familystore.h"
#include "logcategories.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDir>
#include <QStandardPaths>

QString FamilyPaths::familyFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Pemby"));
}

QString FamilyPaths::storePath()
{
    return QDir(familyFolder()).filePath(QStringLiteral("family.db"));
}

FamilyStore& FamilyPaths::store()
{
    // Constructed on the first call only, with thread-safe initialisation. Every later call
    // returns the same store, which lives until static destruction.
    static FamilyStore shared(storePath());
    return shared;
}

QString FamilyPaths::notesFolderURL()
{
    return QDir(familyFolder()).filePath(QStringLiteral("notes"));
}

bool FamilyPaths::post(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(changeNotification.path),
                                                     QString::fromLatin1(changeNotification.interface),
                                                     QString::fromLatin1(changeNotification.member));
    if (bus.send(signal))
        return true;
    // A connected bus that refuses the message is logged, and the call answers false.
    qCWarning(lcFamily) << "couldn't post the change notification:" << bus.lastError().message();
    return false;
}
