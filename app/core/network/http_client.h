#pragma once

#include "core/utils/app_error.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUrl>

#include <QCoroTask>

#include <array>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

namespace morvet {

enum class ResponseType {
    Json,     // decode the body as JSON when it is JSON (whatever its label says)
    PlainText // keep the body as text, never decode
};

enum class StatusRule {
    Success2xx, // only 200-299 is a reply; anything else fails the request
    Below500    // every status below 500 is a reply
};

struct HttpRequest {
    QUrl url;
    // Appended to the address's query in this order, each key and value
    // percent-encoded (every character but A-Z a-z 0-9 - . _ ~), so values
    // with "#", "?", "/", "%", "&" or "+" reach the server unchanged.
    QList<std::pair<QString, QString>> query;
    // Unset: the client's defaults. Zero or less: no limit of that kind.
    std::optional<int> connectTimeoutMs;
    std::optional<int> sendTimeoutMs;
    std::optional<int> receiveTimeoutMs;
    // The whole request, redirects and body included, ends within the
    // client's deadline: deadlineMs, or bulkDeadlineMs for a big list (a
    // catalogue list, a playlist, a guide). A server that sends a byte now
    // and then never ends it otherwise, since each piece restarts the
    // receive time-out.
    bool bulk = false;
    // Whom the request is for (a source's identifier), so that
    // HttpClient::cancelOwner() can end it; empty: no one.
    QString owner;
    ResponseType responseType = ResponseType::Json;
    StatusRule statusRule = StatusRule::Success2xx;
    // Extra headers; one with the name of a default header replaces it.
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Set: the body goes to this file as it arrives instead of into memory,
    // for bodies that can be hundreds of megabytes (a programme guide). The
    // file is created or emptied (owner-only, its folder made when missing)
    // and written on a worker; when get() returns or throws, every write has
    // ended and the file is the caller's to read and remove. The response's
    // body then stays empty (bodyBytes gives the size) and is never decoded.
    QString bodyFile;
    // The request ends as soon as the status and headers of the final reply
    // (after redirects) are in; its body is not read. For asking a stream's
    // server whether it serves the stream at all: that body may never end.
    bool headersOnly = false;
};

struct HttpResponse {
    int statusCode = 0;
    QUrl url; // the final address (after redirects)
    QByteArray contentType;
    QByteArray body;
    qint64 bodyBytes = 0; // the body's size, also when it went to a file
    // The decoded body: set when the request asked for JSON and the body is
    // JSON (an object, a list or a scalar); unset for an empty body, for a
    // body that is not JSON and for plain-text requests.
    std::optional<QJsonValue> json;

    QString text() const { return QString::fromUtf8(body); }
};

// A request failed. The message says which way (kind, status, address) and
// never holds credentials: it is passed through redact().
class HttpError : public AppError {
public:
    enum class Kind {
        ConnectTimeout, // no connection (TCP and TLS) and request sent in time
        SendTimeout,    // a request body was not sent in time
        ReceiveTimeout, // the server stayed silent too long while answering
        Deadline,       // the whole request took longer than its deadline
        Connection,     // refused, reset, DNS, TLS, unsupported scheme, a body cut short, ...
        TooManyRedirects, // the redirects went on (a loop) past Qt's limit
        BadStatus,      // the status rule refused the reply
        BadBody,        // JSON was required and the body is not JSON
        Cancelled       // the client went, or the request's owner was cancelled
    };

    HttpError(Kind kind, const QString &message, std::optional<HttpResponse> response = std::nullopt);

    Kind kind() const { return m_kind; }
    // The reply, when one arrived (BadStatus, BadBody).
    const std::optional<HttpResponse> &response() const { return m_response; }
    int statusCode() const { return m_response ? m_response->statusCode : 0; }

    static QString kindName(Kind kind);

private:
    Kind m_kind;
    std::optional<HttpResponse> m_response;
};

struct HttpClientDefaults {
    // Until the connection (TCP, and TLS for https) is up and the request
    // has been sent. A request waiting for a free connection to its host
    // gets the full time again once its own connection starts.
    int connectTimeoutMs = 15'000;
    // For uploading a request body. The client only sends GET requests,
    // which have none, so this limit never comes into play today; it is kept
    // so that the defaults and overrides read like every other client's.
    int sendTimeoutMs = 15'000;
    // The longest silence while waiting for and reading the reply: every
    // piece of headers or body that arrives starts it again.
    int receiveTimeoutMs = 30'000;
    // The longest a whole request may take, from its start to its last byte
    // (HttpRequest::bulk: a big list; slow real panels finish far sooner).
    int deadlineMs = 120'000;
    int bulkDeadlineMs = 600'000;
    // User-Agent, Accept and "Connection: close" (no idle keep-alive).
    QList<std::pair<QByteArray, QByteArray>> headers;

    static HttpClientDefaults standard();
};

// The one HTTP client of the application. GET only, http and https only;
// runs on the UI thread's event loop; JSON bodies above 256 KiB are decoded
// on a worker thread. HTTP/2 is off, redirects are followed unless they lead
// from https to http. The client never retries (Qt's HTTP layer itself may
// send an idempotent request once more when the server closes the connection
// before answering it).
//
// A reply counts as JSON by its body, not by its label: many panels send
// JSON as text/html. A body labelled JSON (application/json, ...+json) that
// does not decode fails with BadBody; any other body that does not decode is
// kept as text.
class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(HttpClientDefaults defaults = HttpClientDefaults::standard(), QObject *parent = nullptr);
    // Requests still running fail with Cancelled.
    ~HttpClient() override;

    // The requests of the owner (a source being deleted) that are running
    // fail with Cancelled at once (from the event loop).
    void cancelOwner(const QString &owner);
    // cancelOwner(), and every later request of the owner fails with
    // Cancelled before anything is sent: the owner is gone for good (a
    // deleted source).
    void retireOwner(const QString &owner);

    const HttpClientDefaults &defaults() const { return m_defaults; }

    QCoro::Task<HttpResponse> get(HttpRequest request);

    // get() that also requires a JSON body: fails with BadBody otherwise.
    QCoro::Task<QJsonValue> getJson(HttpRequest request);

    // What get() does with the body of a reply when JSON was asked for, for
    // a body fetched as text: sets `json` when the body is JSON, throws
    // HttpError (BadBody) when it is labelled JSON but is not. Blocking work
    // for a big body: call it off the UI thread.
    static void decodeBody(HttpResponse &response);
    // For a body asked for as JSON that is known not to be JSON (why says
    // where it goes wrong), without decoding it: throws HttpError (BadBody)
    // when it is labelled JSON, as get() would; returns otherwise.
    static void rejectNotJson(const HttpResponse &response, const QString &why);

private:
    // The replies under way, of every manager.
    QList<QNetworkReply *> replies() const;

    HttpClientDefaults m_defaults;
    std::array<QNetworkAccessManager *, 4> m_managers{};
    std::size_t m_nextManager = 0;
    QSet<QString> m_retired;
};

// The shared client, kept for the whole run.
HttpClient &httpClient();

// Completes when the reply has finished (at once when it already has), with
// or without an error, or when it was deleted unfinished (hold it in a
// QPointer to tell). The way every request of the program is awaited.
QCoro::Task<> replyFinished(QNetworkReply *reply);

} // namespace morvet
