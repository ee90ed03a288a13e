#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>

class QLocalServer;
class QLockFile;

namespace morvet {

// One Morvet per data folder. The first start takes a lock file in the data
// folder ("<slug>.lock", which the system frees when the process ends however
// it ends) and listens on a local socket named after that folder, readable by
// its user only. A later start on the same folder finds the lock taken, asks
// the running one over the socket to bring its window to the front, and ends;
// so two copies never write one database.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        First,      // this start holds the folder (or no lock can be had there at all)
        HandedOver, // another start holds it and brings its window to the front
        Unreachable // another start holds it and does not answer
    };

    // How long a later start tries to reach the first one: it may have the
    // lock and not listen yet.
    static constexpr qint64 kReachMs = 5'000;
    static constexpr qint64 kRetryMs = 100;

    explicit SingleInstance(QString dataDir, QString slug, QObject *parent = nullptr);
    // Stops listening and frees the lock.
    ~SingleInstance() override;

    QCoro::Task<Claim> claim();

    // The socket of a data folder: in the user's runtime folder (else the
    // temporary folder), named by a digest of the folder's path.
    static QString socketPath(const QString &dataDir);
    QString lockPath() const;

Q_SIGNALS:
    // A later start asked for the window (the first instance only).
    void raiseRequested();

private:
    void listen();
    QCoro::Task<bool> askToRaise();

    QString m_dataDir;
    QString m_slug;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

// Brings the program's visible windows to the front (out of the minimised
// state) and asks the window system to activate them.
void raiseVisibleWindows();

} // namespace morvet
