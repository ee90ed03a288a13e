#include "core/platform/single_instance.h"

#include "core/config/private_files.h"
#include "core/state/scheduler.h"
#include "core/utils/log.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QWindow>

#include <QCoroLocalSocket>

#include <chrono>

namespace morvet {

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
const QByteArray kDone = QByteArrayLiteral("ok\n");
constexpr std::chrono::milliseconds kAnswerTimeout{5'000};

} // namespace

SingleInstance::SingleInstance(QString dataDir, QString slug, QObject *parent)
    : QObject(parent), m_dataDir(std::move(dataDir)), m_slug(std::move(slug)) {}

SingleInstance::~SingleInstance() {
    if (m_server)
        m_server->close(); // removes the socket file
    m_server.reset();
    m_lock.reset(); // unlocks and removes the lock file
}

QString SingleInstance::socketPath(const QString &dataDir) {
    const QString canonical = QFileInfo(dataDir).absoluteFilePath();
    const QByteArray digest = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    // The user's own runtime folder when the session has one (QStandardPaths
    // would make one in the temporary folder, with a warning).
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("morvet-") + QString::fromLatin1(digest) + QStringLiteral(".socket"));
}

QString SingleInstance::lockPath() const { return QDir(m_dataDir).filePath(m_slug + QStringLiteral(".lock")); }

QCoro::Task<SingleInstance::Claim> SingleInstance::claim() {
    if (m_dataDir.isEmpty() || !PrivateFiles::makeFolders(m_dataDir)) {
        log::app(QStringLiteral("single instance: no data folder to hold; this start goes on alone"));
        co_return Claim::First;
    }
    auto lock = std::make_unique<QLockFile>(lockPath());
    // A lock is stale only when its process has gone, never by its age: the
    // first Morvet may run for weeks.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        PrivateFiles::restrict(lockPath());
        m_lock = std::move(lock);
        listen();
        co_return Claim::First;
    }
    if (lock->error() != QLockFile::LockFailedError) {
        // A folder where no lock can be made (read-only): nothing to share
        // it with either.
        log::app(QStringLiteral("single instance: cannot make the lock %1; this start goes on alone").arg(lockPath()));
        co_return Claim::First;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    lock->getLockInfo(&pid, &host, &application);
    auto asking = askToRaise();
    const bool raised = co_await asking;
    if (raised) {
        log::app(QStringLiteral("another Morvet (process %1) runs on %2; its window is brought to the front")
                     .arg(pid)
                     .arg(m_dataDir));
        co_return Claim::HandedOver;
    }
    log::app(QStringLiteral("another Morvet (process %1 on %2) holds %3 and does not answer; this start ends")
                 .arg(pid)
                 .arg(host, lockPath()));
    co_return Claim::Unreachable;
}

void SingleInstance::listen() {
    const QString path = socketPath(m_dataDir);
    // The lock is held, so a socket left at the path belongs to a start that
    // has ended.
    QLocalServer::removeServer(path);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        log::app(QStringLiteral("single instance: cannot listen on %1: %2").arg(path, m_server->errorString()));
        m_server.reset();
        return;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                const QByteArray line = socket->readLine(64);
                if (line == kRaise) {
                    log::app(QStringLiteral("another start on this data folder asked for the window"));
                    Q_EMIT raiseRequested();
                    socket->write(kDone);
                    socket->flush();
                }
                socket->disconnectFromServer();
            });
        }
    });
}

QCoro::Task<bool> SingleInstance::askToRaise() {
    const QPointer<SingleInstance> self(this);
    const QString path = socketPath(m_dataDir);
    QDeadlineTimer deadline(kReachMs);
    while (self && !deadline.hasExpired()) {
        QLocalSocket socket;
        // The awaitable wrapper lives as long as the operations it started.
        auto awaitable = qCoro(socket);
        auto connecting = awaitable.connectToServer(path, QIODevice::ReadWrite, kAnswerTimeout);
        const bool connected = co_await connecting;
        if (connected) {
            auto sending = awaitable.write(kRaise);
            co_await sending;
            auto reading = awaitable.readLine(64, kAnswerTimeout);
            const QByteArray answer = co_await reading;
            co_return answer == kDone;
        }
        // Not listening yet (the first start is between its lock and its
        // socket), or gone.
        auto pause = appScheduler().sleep(kRetryMs);
        co_await pause;
    }
    co_return false;
}

void raiseVisibleWindows() {
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible())
            continue;
        if (window->windowStates() & Qt::WindowMinimized)
            window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->raise();
        window->requestActivate();
    }
}

} // namespace morvet
