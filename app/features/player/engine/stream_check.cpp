/*
 * Asks a stream's server for its HTTP status and sorts the answer into a verdict, from which the
 * translation key of a reason follows. A status goes through forStatus whether the client returns
 * it in a response or throws it as a BadStatus error. Failures without a status are told apart in
 * checkStream, and just one of them, a request that got no answer, counts as Unreachable.
 */
#include "features/player/engine/stream_check.h"

#include "core/l10n/locale_notifier.h"
#include "core/network/http_client.h"
#include "core/utils/log.h"
#include "core/utils/redact.h"
#include "features/player/engine/stream_address.h"

#include <QUrl>

namespace morvet {

namespace {

// A server that answers at all does so within these.
constexpr int kConnectMs = 8000;
constexpr int kReceiveMs = 8000;

void logCheck(const QString &text) { log::tagged(QStringLiteral("Player"), QStringLiteral("stream check: ") + text); }

} // namespace

StreamCheck StreamCheck::forStatus(int status) {
    StreamCheck check;
    check.status = status;
    if (status == 401 || status == 403)
        check.verdict = Verdict::Refused;
    else if (status == 404 || status == 410)
        check.verdict = Verdict::Gone;
    else if (status >= 500 && status <= 599)
        check.verdict = Verdict::ServerError;
    // Other statuses keep the verdict None but still carry their number: 206, the usual answer to
    // a range request, gives None with status 206.
    return check;
}

QString StreamCheck::reasonKey() const {
    // There is no default case, so a compiler that checks enum switches can point out a verdict
    // added later without a reason.
    switch (verdict) {
    case Verdict::Refused:
        return QString::fromLatin1(trKey("player.reason.refused"));
    case Verdict::Gone:
        return QString::fromLatin1(trKey("player.reason.gone"));
    case Verdict::ServerError:
        return QString::fromLatin1(trKey("player.reason.serverError"));
    case Verdict::Unreachable:
        return QString::fromLatin1(trKey("player.reason.unreachable"));
    case Verdict::None:
        break;
    }
    return {};
}

// url is taken by value so the coroutine has its own copy after the await; client is only
// referenced and must live until the task ends.
QCoro::Task<StreamCheck> checkStream(HttpClient &client, QString url) {
    const QUrl address(url.trimmed());
    const QString scheme = address.scheme().toLower();
    // udp and rtp streams can be played but have no HTTP status to ask for, so they return None
    // with status 0 and send nothing.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        co_return StreamCheck{};

    HttpRequest request;
    request.url = address;
    request.responseType = ResponseType::PlainText;
    request.statusRule = StatusRule::Below500;
    request.connectTimeoutMs = kConnectMs;
    request.receiveTimeoutMs = kReceiveMs;
    request.headersOnly = true;
    request.headers = {{"User-Agent", kStreamUserAgent}, {"Accept", "*/*"}, {"Range", "bytes=0-0"}};
    StreamCheck check;
    try {
        QCoro::Task<HttpResponse> asking = client.get(std::move(request));
        const HttpResponse response = co_await asking;
        check = StreamCheck::forStatus(response.statusCode);
    } catch (const HttpError &e) {
        if (e.kind() == HttpError::Kind::BadStatus) {
            check = StreamCheck::forStatus(e.statusCode());
        } else if (e.kind() == HttpError::Kind::Cancelled) {
            // Returns None without a log line, as a cancelled request says nothing about the
            // server.
            co_return check; // the program is ending
        } else {
            check.verdict = StreamCheck::Verdict::Unreachable;
            logCheck(QStringLiteral("no answer: ") + e.message());
            co_return check;
        }
    } catch (const AppError &e) {
        logCheck(QStringLiteral("failed: ") + e.message());
        // The verdict stays None, so isFinal() is false and this failure does not rule out another
        // attempt.
        co_return check;
    }
    logCheck(QStringLiteral("HTTP ") + QString::number(check.status) + QStringLiteral(" for ") + redact(url));
    co_return check;
}

} // namespace morvet
