#pragma once

#include "core/utils/app_error.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QUrl>

#include <QCoroTask>

#include <optional>
#include <utility>

class QNetworkAccessManager;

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
    // Appended to the address's query in this order, each part percent-encoded.
    QList<std::pair<QString, QString>> query;
    // Unset: the client's defaults.
    std::optional<int> connectTimeoutMs;
    std::optional<int> sendTimeoutMs;
    std::optional<int> receiveTimeoutMs;
    ResponseType responseType = ResponseType::Json;
    StatusRule statusRule = StatusRule::Success2xx;
    // Extra headers; one with the name of a default header replaces it.
    QList<std::pair<QByteArray, QByteArray>> headers;
};

struct HttpResponse {
    int statusCode = 0;
    QUrl url; // the final address (after redirects)
    QByteArray contentType;
    QByteArray body;
    // The decoded body: set when the request asked for JSON and the body is
    // JSON (an object, a list or a scalar); unset for an empty body, for a
    // body that is not JSON and for plain-text requests.
    std::optional<QJsonValue> json;

    QString text() const { return QString::fromUtf8(body); }
};

// A request failed. The message says which way and never holds credentials.
class HttpError : public AppError {
public:
    enum class Kind {
        ConnectTimeout,
        SendTimeout,
        ReceiveTimeout,
        Connection, // refused, reset, DNS, TLS, ...
        BadStatus,  // the status rule refused the reply
        BadBody,    // JSON was required and the body is not JSON
        Cancelled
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
    int connectTimeoutMs = 15'000;
    int sendTimeoutMs = 15'000;
    int receiveTimeoutMs = 30'000;
    // User-Agent, Accept and "Connection: close" (no idle keep-alive).
    QList<std::pair<QByteArray, QByteArray>> headers;

    static HttpClientDefaults standard();
};

// The one HTTP client of the application. GET only; runs on the UI thread's
// event loop; large JSON bodies are decoded on a worker thread. The client
// never retries.
class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(HttpClientDefaults defaults = HttpClientDefaults::standard(), QObject *parent = nullptr);
    ~HttpClient() override;

    const HttpClientDefaults &defaults() const { return m_defaults; }

    QCoro::Task<HttpResponse> get(HttpRequest request);

    // get() that also requires a JSON body: fails with BadBody otherwise.
    QCoro::Task<QJsonValue> getJson(HttpRequest request);

private:
    HttpClientDefaults m_defaults;
    QNetworkAccessManager *m_manager;
};

// The shared client, kept for the whole run.
HttpClient &dioProvider();

} // namespace morvet
