#include "core/network/http_client.h"

#include "core/config/private_files.h"
#include "core/network/body_file_writes.h"
#include "core/state/app_scope.h"
#include "core/state/next_signal.h"
#include "core/utils/bulk_memory.h"
#include "core/utils/redact.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMetaEnum>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroSignal>

#include <algorithm>
#include <memory>
#include <vector>

namespace morvet {

namespace {

using Kind = HttpError::Kind;

// Bodies above this size are decoded on a worker thread: a panel's full
// catalogue can be tens of megabytes and must not stall the UI thread.
constexpr qsizetype kWorkerDecodeThreshold = 256 * 1024;

// A Content-Length above this is not trusted for reserving the body buffer.
constexpr qint64 kMaxReserve = 256LL * 1024 * 1024;
constexpr qint64 kReadBufferBytes = 2LL * 1024 * 1024;

// The property of a running reply that names its HttpRequest::owner.
constexpr const char *kOwnerProperty = "morvetOwner";

// ---------------------------------------------------------------------------
// JSON decoding (pure, safe on any thread)

struct Decoded {
    enum class State { Empty, Json, NotJson };
    State state = State::Empty;
    QJsonValue value;
    QString error;
};

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool startsLikeScalar(char c) {
    return c == '"' || c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' || c == 'n';
}

Decoded notJson(const QString &why) { return {Decoded::State::NotJson, {}, why}; }

Decoded decodeJson(const QByteArray &body) {
    qsizetype start = body.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (start < body.size() && isJsonSpace(body.at(start)))
        ++start;
    if (start == body.size())
        return {};
    const char first = body.at(start);
    // A view of the body from its first significant byte: no copy.
    const QByteArray view = QByteArray::fromRawData(body.constData() + start, body.size() - start);
    QJsonParseError parseError;

    if (first == '{' || first == '[') {
        const QJsonDocument doc = QJsonDocument::fromJson(view, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            return notJson(QStringLiteral("%1 at offset %2").arg(parseError.errorString()).arg(start + parseError.offset));
        return {Decoded::State::Json, doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()), {}};
    }
    if (startsLikeScalar(first)) {
        // QJsonDocument only reads objects and arrays: read a top-level
        // scalar ("Blocked", 42, true, null) as the only item of a list.
        // Scalars are small, so the copy costs nothing.
        QByteArray wrapped;
        wrapped.reserve(view.size() + 2);
        wrapped.append('[').append(view).append(']');
        const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &parseError);
        if (parseError.error == QJsonParseError::NoError && doc.isArray() && doc.array().size() == 1)
            return {Decoded::State::Json, doc.array().at(0), {}};
        return notJson(QStringLiteral("not a single JSON value"));
    }
    return notJson(QStringLiteral("does not start like JSON"));
}

// application/json, text/json, application/x-json, application/<x>+json
bool isLabelledJson(const QByteArray &contentType) {
    const QByteArray mime = contentType.split(';').value(0).trimmed().toLower();
    const qsizetype slash = mime.indexOf('/');
    if (slash < 0)
        return false;
    const QByteArray subtype = mime.mid(slash + 1);
    return subtype == "json" || subtype == "x-json" || subtype.endsWith("+json");
}

// ---------------------------------------------------------------------------
// Addresses and messages

QUrl withQuery(QUrl url, const QList<std::pair<QString, QString>> &query) {
    if (query.isEmpty())
        return url;
    QString encoded = url.query(QUrl::FullyEncoded);
    for (const auto &[key, value] : query) {
        if (!encoded.isEmpty())
            encoded += QLatin1Char('&');
        encoded += QString::fromLatin1(QUrl::toPercentEncoding(key));
        encoded += QLatin1Char('=');
        encoded += QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    url.setQuery(encoded);
    return url;
}

QString safeAddress(const QUrl &url) { return url.toString(QUrl::RemoveUserInfo | QUrl::FullyEncoded); }

// "<kind> (<detail>) for GET <address>"; HttpError redacts the whole text.
QString describe(Kind kind, const QString &detail, const QUrl &url) {
    return QStringLiteral("%1 (%2) for GET %3").arg(HttpError::kindName(kind), detail, safeAddress(url));
}

// Qt's error texts may hold the whole address, credentials included: cut
// out every spelling of it (the message names the address once, redacted).
QString scrubbedErrorText(QString text, const QList<QUrl> &urls) {
    for (const QUrl &url : urls) {
        for (const QString &spelling : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString(),
                                        url.toString(QUrl::RemoveUserInfo), safeAddress(url)}) {
            if (!spelling.isEmpty())
                text.replace(spelling, QStringLiteral("<address>"));
        }
    }
    return text;
}

// The decoded body into the response: a body labelled JSON that is not
// fails (BadBody); any other body that is not JSON is kept as text.
void takeDecoded(HttpResponse &response, Decoded decoded) {
    switch (decoded.state) {
    case Decoded::State::Json:
        response.json = std::move(decoded.value);
        break;
    case Decoded::State::Empty:
        break;
    case Decoded::State::NotJson:
        if (isLabelledJson(response.contentType)) {
            const QString detail =
                QStringLiteral("labelled %1 but %2").arg(QString::fromLatin1(response.contentType), decoded.error);
            const QUrl url = response.url;
            throw HttpError(Kind::BadBody, describe(Kind::BadBody, detail, url), std::move(response));
        }
        break;
    }
}

QString networkErrorName(QNetworkReply::NetworkError error) {
    const char *key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return key ? QString::fromLatin1(key) : QString::number(int(error));
}

// The body length the server announced, or -1 when there is none to hold
// the body to (no header, a compressed body, a status that has no body).
qint64 announcedLength(const QNetworkReply &reply) {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status == 204 || status == 304)
        return -1;
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return -1;
    bool ok = false;
    const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    return ok ? length : -1;
}

// The errors Qt raises for a reply whose status is 4xx or 5xx: the reply
// did arrive, so the status rule decides, not the transport.
bool isStatusError(QNetworkReply::NetworkError error) {
    const int code = int(error);
    return (code >= 201 && code <= 299) || error == QNetworkReply::ProtocolInvalidOperationError ||
           (code >= 401 && code <= 499);
}

bool accepts(StatusRule rule, int status) {
    switch (rule) {
    case StatusRule::Success2xx:
        return status >= 200 && status <= 299;
    case StatusRule::Below500:
        return status < 500;
    }
    return false;
}

// One thread for every body file: the writes of a file run in order. It
// lives for the run; the exit road waits for it (bodyFileWritesDone()).
QThreadPool *bodyFileWriter() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool();
        p->setMaxThreadCount(1);
        return p;
    }();
    return pool;
}

// ---------------------------------------------------------------------------
// A body written to a file as it arrives (HttpRequest::bodyFile)
//
// The UI thread only copies what has arrived into a buffer of kChunk bytes;
// one writer thread writes the full buffers in order and hands them back for
// reuse, so a body of any size touches a few megabytes of memory and the UI
// thread never waits for the disk.
class BodyFile {
public:
    static constexpr qsizetype kChunk = 1 << 20;

    explicit BodyFile(const QString &path) : m_shared(std::make_shared<Shared>(path)) {}
    BodyFile(const BodyFile &) = delete;
    BodyFile &operator=(const BodyFile &) = delete;

    // Takes everything the device has ready.
    void take(QIODevice &device) {
        for (;;) {
            const qint64 available = device.bytesAvailable();
            if (available <= 0)
                return;
            if (!m_filling)
                m_filling = m_shared->spare();
            const qsizetype old = m_filling->size();
            const qsizetype n = qsizetype(std::min<qint64>(available, kChunk - old));
            m_filling->resize(old + n);
            const qint64 got = device.read(m_filling->data() + old, n);
            m_filling->resize(old + qsizetype(std::max<qint64>(got, 0)));
            if (got <= 0)
                return;
            m_size += got;
            if (m_filling->size() == kChunk)
                send();
        }
    }

    qint64 size() const { return m_size; }

    // Writes what is left and closes the file once every write has ended;
    // gives the reason the file could not be written, or an empty text.
    QCoro::Task<QString> close() {
        send();
        QFuture<QString> closing = QtConcurrent::run(writer(), [shared = m_shared] { return shared->close(); });
        co_return co_await closing;
    }

private:
    struct Shared {
        explicit Shared(const QString &path) : file(path) {}

        std::optional<QByteArray> spare() {
            {
                QMutexLocker lock(&mutex);
                if (!spares.empty()) {
                    QByteArray buffer = std::move(spares.back());
                    spares.pop_back();
                    return buffer;
                }
            }
            QByteArray buffer;
            buffer.reserve(kChunk);
            return buffer;
        }
        // On the writer thread, as every function below.
        void write(QByteArray &buffer) {
            if (failure.isEmpty() && (file.isOpen() || open()) && file.write(buffer) != buffer.size())
                failure = file.errorString();
            buffer.resize(0); // keeps its room for the next piece
            QMutexLocker lock(&mutex);
            spares.push_back(std::move(buffer));
        }
        bool open() {
            if (!PrivateFiles::makeFolders(QFileInfo(file.fileName()).absolutePath())) {
                failure = QStringLiteral("cannot make its folder");
                return false;
            }
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, PrivateFiles::kFilePermissions)) {
                failure = file.errorString();
                return false;
            }
            return true;
        }
        QString close() {
            if (failure.isEmpty() && !file.isOpen())
                open(); // an empty body still leaves an empty file
            if (file.isOpen() && !file.flush() && failure.isEmpty())
                failure = file.errorString();
            file.close();
            return failure.isEmpty() ? QString()
                                     : QStringLiteral("cannot write the reply to %1: %2").arg(file.fileName(), failure);
        }

        QMutex mutex;
        std::vector<QByteArray> spares; // under mutex
        QFile file;
        QString failure;
    };

    static QThreadPool *writer() { return bodyFileWriter(); }

    void send() {
        if (!m_filling || m_filling->isEmpty())
            return;
        (void)QtConcurrent::run(writer(), [shared = m_shared, buffer = std::move(*m_filling)]() mutable {
            shared->write(buffer);
        });
        m_filling.reset();
    }

    std::shared_ptr<Shared> m_shared;
    std::optional<QByteArray> m_filling;
    qint64 m_size = 0;
};

// ---------------------------------------------------------------------------
// Time-outs and body collection of one reply
//
// connect: from the start (and again when the socket starts connecting,
//   after a wait for a free connection, or for a redirect's next hop) until
//   the request has been sent, which for https includes the TLS handshake.
// receive: from then on, the longest silence: every header or body piece
//   that arrives starts it again.
// send: only for request bodies; GET has none, so it is never armed.
// deadline: the whole request, from its start, whatever arrives meanwhile.
class ReplyWatch {
public:
    struct Limits {
        int connectMs = 0;
        int receiveMs = 0;
        int deadlineMs = 0;
    };
    // bodyFile: where the body goes instead of memory (null: memory);
    // headersOnly: the reply is ended once its final headers are in.
    ReplyWatch(QNetworkReply *reply, Limits limits, BodyFile *bodyFile, bool headersOnly = false)
        : m_reply(reply), m_connectMs(limits.connectMs), m_receiveMs(limits.receiveMs),
          m_deadlineMs(limits.deadlineMs), m_bodyFile(bodyFile), m_headersOnly(headersOnly) {
        m_connectTimer.setSingleShot(true);
        m_receiveTimer.setSingleShot(true);
        m_deadlineTimer.setSingleShot(true);
        QObject::connect(&m_connectTimer, &QTimer::timeout, &m_context, [this] { expire(Kind::ConnectTimeout); });
        QObject::connect(&m_receiveTimer, &QTimer::timeout, &m_context, [this] { expire(Kind::ReceiveTimeout); });
        QObject::connect(&m_deadlineTimer, &QTimer::timeout, &m_context, [this] { expire(Kind::Deadline); });
        if (m_deadlineMs > 0)
            m_deadlineTimer.start(m_deadlineMs);
        QObject::connect(reply, &QNetworkReply::socketStartedConnecting, &m_context, [this] {
            if (!m_sent)
                armConnect();
        });
        QObject::connect(reply, &QNetworkReply::requestSent, &m_context, [this] { markSent(); });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_context, [this] {
            heardFromServer();
            if (m_headersOnly)
                takeHeadersAndEnd();
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, &m_context, [this] { heardFromServer(); });
        QObject::connect(reply, &QIODevice::readyRead, &m_context, [this] {
            heardFromServer();
            collect();
        });
        QObject::connect(reply, &QNetworkReply::redirected, &m_context, [this] {
            m_sent = false;
            m_receiveTimer.stop();
            armConnect();
        });
        armConnect();
    }

    // The reply has finished: stop the clocks and take what is left.
    void finish() {
        m_connectTimer.stop();
        m_receiveTimer.stop();
        m_deadlineTimer.stop();
        if (m_reply)
            collect();
    }

    std::optional<Kind> expired() const { return m_expired; }
    // The headers of a headersOnly request came in and the reply was ended.
    bool headersIn() const { return m_headersIn; }
    int limitMs(Kind kind) const {
        return kind == Kind::ConnectTimeout ? m_connectMs : kind == Kind::Deadline ? m_deadlineMs : m_receiveMs;
    }
    QByteArray takeBody() { return std::move(m_body); }

private:
    void armConnect() {
        if (m_connectMs > 0)
            m_connectTimer.start(m_connectMs);
    }
    void markSent() {
        m_sent = true;
        m_connectTimer.stop();
        if (m_receiveMs > 0)
            m_receiveTimer.start(m_receiveMs);
    }
    void heardFromServer() {
        if (!m_sent)
            markSent(); // whatever the server sends proves the request went out
        else if (m_receiveMs > 0)
            m_receiveTimer.start(m_receiveMs);
    }
    void expire(Kind kind) {
        if (m_expired || !m_reply)
            return;
        m_expired = kind;
        m_connectTimer.stop();
        m_receiveTimer.stop();
        m_deadlineTimer.stop();
        // Aborting finishes the reply, which resumes the awaiting request
        // and ends this watch: do it from the event loop, not from inside
        // this timer's own signal.
        QMetaObject::invokeMethod(m_reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    }
    void takeHeadersAndEnd() {
        if (m_headersIn || m_expired || !m_reply)
            return;
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // No status yet, or a redirect that is being followed: not the final reply.
        if (status == 0 || (status >= 300 && status < 400 && m_reply->hasRawHeader("Location")))
            return;
        m_headersIn = true;
        m_connectTimer.stop();
        m_receiveTimer.stop();
        m_deadlineTimer.stop();
        // From the event loop, as in expire(). A reply Qt has failed by then
        // (a 401 it found no credentials for) ends by itself; aborting it
        // would fail it twice.
        QMetaObject::invokeMethod(
            m_reply.data(),
            [reply = m_reply] {
                if (reply && !reply->isFinished() && reply->error() == QNetworkReply::NoError)
                    reply->abort();
            },
            Qt::QueuedConnection);
    }
    // Reads what has arrived straight into the body, so a big body is copied
    // once, and reserves the announced size up front instead of regrowing
    // (in 2 MB pages where the system offers them: the first touch of each
    // 4 KB page would cost the UI thread a fault).
    void collect() {
        if (m_headersOnly)
            return;
        if (m_bodyFile) {
            m_bodyFile->take(*m_reply);
            return;
        }
        const qint64 available = m_reply->bytesAvailable();
        if (available <= 0)
            return;
        if (m_body.isEmpty()) {
            const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (announced > available && announced <= kMaxReserve) {
                m_body.reserve(qsizetype(announced));
                adviseHugePages(m_body.data(), size_t(m_body.capacity()));
            }
        }
        const qsizetype old = m_body.size();
        m_body.resize(old + qsizetype(available));
        const qint64 got = m_reply->read(m_body.data() + old, available);
        m_body.resize(old + qsizetype(std::max<qint64>(got, 0)));
    }

    QPointer<QNetworkReply> m_reply;
    int m_connectMs;
    int m_receiveMs;
    int m_deadlineMs;
    bool m_sent = false;
    std::optional<Kind> m_expired;
    BodyFile *m_bodyFile;
    bool m_headersOnly;
    bool m_headersIn = false;
    QByteArray m_body;
    QTimer m_connectTimer;
    QTimer m_receiveTimer;
    QTimer m_deadlineTimer;
    QObject m_context; // owns the connections above; declared last, so it goes first
};

} // namespace

// ---------------------------------------------------------------------------

HttpError::HttpError(Kind kind, const QString &message, std::optional<HttpResponse> response)
    : AppError(redact(message)), m_kind(kind), m_response(std::move(response)) {}

QString HttpError::kindName(Kind kind) {
    switch (kind) {
    case Kind::ConnectTimeout:
        return QStringLiteral("connect time-out");
    case Kind::SendTimeout:
        return QStringLiteral("send time-out");
    case Kind::ReceiveTimeout:
        return QStringLiteral("receive time-out");
    case Kind::Deadline:
        return QStringLiteral("deadline time-out");
    case Kind::Connection:
        return QStringLiteral("connection failed");
    case Kind::TooManyRedirects:
        return QStringLiteral("too many redirects");
    case Kind::BadStatus:
        return QStringLiteral("bad status");
    case Kind::BadBody:
        return QStringLiteral("bad body");
    case Kind::Cancelled:
        return QStringLiteral("cancelled");
    }
    return QStringLiteral("failed");
}

HttpClientDefaults HttpClientDefaults::standard() {
    HttpClientDefaults defaults;
    defaults.headers = {
        {"User-Agent", "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
                       "Chrome/120.0.0.0 Safari/537.36"},
        {"Accept", "application/json, text/javascript, text/plain, */*;q=0.8"},
        // Every connection is closed once its reply is in: none is kept idle.
        {"Connection", "close"},
    };
    return defaults;
}

HttpClient::HttpClient(HttpClientDefaults defaults, QObject *parent) : QObject(parent), m_defaults(std::move(defaults)) {
    // Qt 6.4 opens at most 6 HTTP/1 connections per host and port for one
    // manager (the number became configurable only in Qt 6.5); requests are
    // dealt over several managers in turn, so up to 24 run at once to one
    // host (a burst of TMDB look-ups for a first screen). The managers share
    // one cookie jar, as a single manager would keep it.
    QNetworkCookieJar *cookies = nullptr;
    for (QNetworkAccessManager *&manager : m_managers) {
        manager = new QNetworkAccessManager(this);
        manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        manager->setAutoDeleteReplies(false);
        if (!cookies) {
            cookies = manager->cookieJar();
        } else {
            manager->setCookieJar(cookies);
            cookies->setParent(m_managers.front()); // still owned by the first
        }
    }
}

QList<QNetworkReply *> HttpClient::replies() const {
    QList<QNetworkReply *> all;
    for (QNetworkAccessManager *manager : m_managers)
        all += manager->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    return all;
}

HttpClient::~HttpClient() {
    // Finish every running request as Cancelled. An awaiting request
    // resumes from the event loop later (also one whose reply has just
    // finished), and only while its reply exists: so every reply must
    // outlive the managers. Each is left to its request, which deletes it.
    for (QNetworkReply *reply : replies()) {
        reply->setParent(nullptr);
        if (!reply->isFinished())
            reply->abort();
    }
}

void HttpClient::cancelOwner(const QString &owner) {
    if (owner.isEmpty())
        return;
    for (QNetworkReply *reply : replies()) {
        if (reply->isFinished() || reply->property(kOwnerProperty).toString() != owner)
            continue;
        // From the event loop: the caller may be in the middle of the very
        // work whose request this ends.
        QMetaObject::invokeMethod(
            reply,
            [reply = QPointer<QNetworkReply>(reply)] {
                if (reply && !reply->isFinished())
                    reply->abort();
            },
            Qt::QueuedConnection);
    }
}

void HttpClient::retireOwner(const QString &owner) {
    if (owner.isEmpty())
        return;
    m_retired.insert(owner);
    cancelOwner(owner);
}

QCoro::Task<HttpResponse> HttpClient::get(HttpRequest request) {
    const QUrl url = withQuery(request.url, request.query);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        throw HttpError(Kind::Connection, describe(Kind::Connection, QStringLiteral("only http and https addresses are fetched"), url));
    if (!request.owner.isEmpty() && m_retired.contains(request.owner))
        throw HttpError(Kind::Cancelled, describe(Kind::Cancelled, QStringLiteral("the request's owner is gone"), url));

    QNetworkRequest netRequest(url);
    // HTTP/1.1 only, so that "Connection: close" means what it says.
    netRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // No idle keep-alive: Qt keeps a connection open for reuse even when we
    // asked for "Connection: close" and the server kept it; an expiry of zero
    // closes it as soon as its last reply is in.
    netRequest.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute, 0);
    for (const auto &[name, value] : m_defaults.headers)
        netRequest.setRawHeader(name, value);
    for (const auto &[name, value] : request.headers)
        netRequest.setRawHeader(name, value); // replaces a default of the same name

    const int connectMs = request.connectTimeoutMs.value_or(m_defaults.connectTimeoutMs);
    const int receiveMs = request.receiveTimeoutMs.value_or(m_defaults.receiveTimeoutMs);
    const int deadlineMs = request.bulk ? m_defaults.bulkDeadlineMs : m_defaults.deadlineMs;

    QPointer<QNetworkReply> reply = m_managers[m_nextManager++ % m_managers.size()]->get(netRequest);
    if (!request.owner.isEmpty())
        reply->setProperty(kOwnerProperty, request.owner);
    // The network thread stops reading ahead once this much waits here, so
    // a big body arrives in pieces that the UI thread copies in a moment
    // each, however late it comes to them.
    reply->setReadBufferSize(kReadBufferBytes);
    const auto release = qScopeGuard([&reply] {
        if (reply)
            reply->deleteLater();
    });
    std::unique_ptr<BodyFile> bodyFile = request.bodyFile.isEmpty() ? nullptr : std::make_unique<BodyFile>(request.bodyFile);
    ReplyWatch watch(reply, {connectMs, receiveMs, deadlineMs}, bodyFile.get(), request.headersOnly);
    auto finishing = replyFinished(reply.data());
    co_await finishing;
    // From here on nothing touches the client: its destructor may be what
    // finished the reply.
    watch.finish();
    // Every write ends before the request does, whatever its outcome, so
    // the caller may remove the file at once.
    QString bodyFileFailure;
    if (bodyFile) {
        auto closing = bodyFile->close();
        bodyFileFailure = co_await closing;
    }

    if (const auto expired = watch.expired()) {
        const QString detail =
            *expired == Kind::ConnectTimeout ? QStringLiteral("no connection within %1 ms").arg(watch.limitMs(*expired))
            : *expired == Kind::Deadline     ? QStringLiteral("not done within %1 ms").arg(watch.limitMs(*expired))
                                             : QStringLiteral("no data for %1 ms").arg(watch.limitMs(*expired));
        throw HttpError(*expired, describe(*expired, detail, url));
    }

    // A reply deleted unfinished (its manager went) was never answered.
    if (!reply)
        throw HttpError(Kind::Cancelled, describe(Kind::Cancelled, QStringLiteral("the request was dropped"), url));
    // A headersOnly request that got its headers was ended on purpose.
    const QNetworkReply::NetworkError error = watch.headersIn() ? QNetworkReply::NoError : reply->error();
    const QUrl finalUrl = reply->url();
    if (error != QNetworkReply::NoError && !isStatusError(error)) {
        if (error == QNetworkReply::OperationCanceledError)
            throw HttpError(Kind::Cancelled, describe(Kind::Cancelled, QStringLiteral("the request was cancelled"), url));
        if (error == QNetworkReply::TooManyRedirectsError)
            throw HttpError(Kind::TooManyRedirects,
                            describe(Kind::TooManyRedirects, QStringLiteral("the redirects did not end"), url));
        const QString detail = networkErrorName(error) + QStringLiteral(": ") +
                               scrubbedErrorText(reply->errorString(), {url, finalUrl});
        throw HttpError(Kind::Connection, describe(Kind::Connection, detail, finalUrl));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw HttpError(Kind::Connection, describe(Kind::Connection, QStringLiteral("no HTTP status in the reply"), finalUrl));

    HttpResponse response;
    response.statusCode = status.toInt();
    response.url = finalUrl;
    response.contentType = reply->rawHeader("Content-Type");
    response.body = watch.takeBody();
    response.bodyBytes = bodyFile ? bodyFile->size() : response.body.size();
    if (!bodyFileFailure.isEmpty())
        throw AppError(bodyFileFailure);

    if (!accepts(request.statusRule, response.statusCode)) {
        const QString detail = QStringLiteral("HTTP %1").arg(response.statusCode);
        throw HttpError(Kind::BadStatus, describe(Kind::BadStatus, detail, finalUrl), std::move(response));
    }
    // Qt may finish a reply whose server closed the connection before the
    // announced length as if it were whole (when its read buffer was full,
    // for one). A body cut short is a failed transfer, never a short list or
    // guide. (A compressed body is measured after decoding, and Qt drops its
    // length header then.)
    if (const qint64 announced = announcedLength(*reply);
        !request.headersOnly && announced >= 0 && response.bodyBytes < announced) {
        const QString detail = QStringLiteral("the reply ended after %1 of %2 bytes").arg(response.bodyBytes).arg(announced);
        throw HttpError(Kind::Connection, describe(Kind::Connection, detail, finalUrl));
    }

    if (request.responseType == ResponseType::Json && !response.body.isEmpty()) {
        Decoded decoded;
        if (response.body.size() > kWorkerDecodeThreshold) {
            // The lambda shares the body's buffer; nothing is copied. (The
            // future is a named object: GCC 12 destroys lambda captures in a
            // co_await expression twice.)
            QFuture<Decoded> decoding = QtConcurrent::run([body = response.body] { return decodeJson(body); });
            decoded = co_await decoding;
        } else {
            decoded = decodeJson(response.body);
        }
        takeDecoded(response, std::move(decoded));
    }
    co_return response;
}

void HttpClient::decodeBody(HttpResponse &response) {
    if (!response.body.isEmpty())
        takeDecoded(response, decodeJson(response.body));
}

void HttpClient::rejectNotJson(const HttpResponse &response, const QString &why) {
    if (!isLabelledJson(response.contentType))
        return;
    const QString detail = QStringLiteral("labelled %1 but %2").arg(QString::fromLatin1(response.contentType), why);
    throw HttpError(Kind::BadBody, describe(Kind::BadBody, detail, response.url), response);
}

QCoro::Task<QJsonValue> HttpClient::getJson(HttpRequest request) {
    request.responseType = ResponseType::Json;
    auto fetching = get(std::move(request));
    HttpResponse response = co_await fetching;
    if (!response.json) {
        const QString detail =
            response.body.isEmpty()
                ? QStringLiteral("the body is empty")
                : QStringLiteral("the body is not JSON (%1)")
                      .arg(response.contentType.isEmpty() ? QStringLiteral("no content type")
                                                          : QString::fromLatin1(response.contentType));
        const QUrl url = response.url;
        throw HttpError(Kind::BadBody, describe(Kind::BadBody, detail, url), std::move(response));
    }
    co_return *std::move(response.json);
}

QFuture<void> bodyFileWritesDone() {
    // Waited for on a worker: the UI thread never blocks on the disk.
    return QtConcurrent::run([] { bodyFileWriter()->waitForDone(); });
}

QCoro::Task<> replyFinished(QNetworkReply *reply) {
    if (!reply->isFinished()) {
        auto finishing = nextSignal(reply, &QNetworkReply::finished);
        co_await finishing;
    }
}

HttpClient &httpClient() {
    return AppScope::current().service<HttpClient>([] { return std::make_unique<HttpClient>(); });
}

} // namespace morvet
