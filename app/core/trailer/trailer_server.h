#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <QCoroTask>

#include <memory>

class QHttpServerRequest;
class QHttpServerResponder;

namespace morvet {

// A tiny page server on 127.0.0.1 that wraps the YouTube player for the
// trailer dialog's web view. Started once at start-up and kept for the run.
// It answers only "/trailer/<11-character id>" and only requests addressed to
// its own Host ("127.0.0.1:<port>"); everything else is 404 with no body.
class TrailerServer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    Q_PROPERTY(int port READ port NOTIFY runningChanged)
public:
    static TrailerServer &instance();
    static TrailerServer *create(QQmlEngine *, QJSEngine *);

    explicit TrailerServer(QObject *parent = nullptr);
    ~TrailerServer() override;

    // Binds 127.0.0.1 on a port the system chooses and logs
    // "[TrailerServer] listening on http://127.0.0.1:<port>". Does nothing
    // when already bound. Throws AppError when the bind fails.
    QCoro::Task<> start();

    bool isRunning() const;
    // The bound port, 0 when not running.
    int port() const;

    // "http://127.0.0.1:<port>/trailer/<key>"; empty when key is not a video
    // id (11 characters of A-Z, a-z, 0-9, "_" and "-").
    Q_INVOKABLE QString urlFor(const QString &key) const;

    static bool isVideoId(const QString &key);
    static QByteArray buildHtml(const QString &videoId);

Q_SIGNALS:
    void runningChanged();

private:
    class Server;
    void handle(const QHttpServerRequest &request, QHttpServerResponder &responder) const;

    std::unique_ptr<Server> m_server;
};

} // namespace morvet
