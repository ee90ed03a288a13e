#pragma once

#include <QString>

#include <QCoroTask>

namespace morvet {

class HttpClient;

// What a stream's server says when it is asked for the stream once, after
// libmpv could not open it or a live stream broke off: libmpv itself only
// reports "loading failed".
struct StreamCheck {
    enum class Verdict {
        None,        // the server answered otherwise, or could not be asked (not http)
        Refused,     // 401, 403: the provider refused access
        Gone,        // 404, 410: the stream is no longer on the server
        ServerError, // 5xx
        Unreachable, // no answer at all
    };

    Verdict verdict = Verdict::None;
    int status = 0; // the HTTP status; 0 without one

    static StreamCheck forStatus(int status);

    // A refusal or a stream that is gone: opening it again would only repeat
    // the answer, so no reconnect or reopen runs.
    bool isFinal() const { return verdict == Verdict::Refused || verdict == Verdict::Gone; }
    // The translation key of the reason the status card names; empty for None.
    QString reasonKey() const;

    bool operator==(const StreamCheck &) const = default;
};

// Asks url once through client, as libmpv asks for it (the same User-Agent,
// a one-byte range request), and reads only the status: the body of a live
// stream never ends. Logs one line with the status or the failure, the
// address passed through redact(). Never throws.
QCoro::Task<StreamCheck> checkStream(HttpClient &client, QString url);

} // namespace morvet
