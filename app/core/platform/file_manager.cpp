/*
 * Shows files and folders through the desktop without waiting for it. showFile sends an
 * asynchronous D-Bus call and falls back to openFolder at once when there is no session bus, or
 * later when the reply is an error.
 */
#include "core/platform/file_manager.h"

#include "core/state/app_scope.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

namespace morvet {

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kInterface = QStringLiteral("org.freedesktop.FileManager1");

} // namespace

DesktopFileManager::DesktopFileManager(QObject *parent) : QObject(parent) {}

void DesktopFileManager::showFile(const QString &filePath) {
    const QString folder = QFileInfo(filePath).absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ShowItems"));
    // The encoded form turns a space in the name into %20. The second argument is the startup id,
    // new for each call.
    call << QStringList{QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded)}
         << QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The watcher is a child of this object, so the answer is dropped if this object goes first.
    // The folder is captured by value because showFile has returned by then.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, folder](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<> reply = *w;
        if (reply.isError())
            openFolder(folder); // no file manager service on this desktop
    });
}

void DesktopFileManager::openFolder(const QString &folderPath) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(folderPath));
}

FileManager &fileManager() {
    return AppScope::current().service<FileManager>([] { return std::make_unique<DesktopFileManager>(); });
}

} // namespace morvet
