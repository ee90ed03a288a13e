#include "core/utils/redact.h"

#include <QRegularExpression>

namespace morvet {

namespace {

const QString kMask = QStringLiteral("***");

// scheme://user[:password]@host  ->  scheme://***@host
const QRegularExpression &userInfoPattern() {
    static const QRegularExpression re(QStringLiteral(R"(([a-zA-Z][a-zA-Z0-9+.\-]*://)[^/\s@?#]+@)"));
    return re;
}

// /live/<user>/<password>/  (also /movie/ and /series/)
const QRegularExpression &streamPathPattern() {
    static const QRegularExpression re(
        QStringLiteral(R"(/(live|movie|series)/[^/\s?#]+/[^/\s?#]+/)"));
    return re;
}

// username=..., password=..., api_key=... in a query or a form body
const QRegularExpression &queryPattern() {
    static const QRegularExpression re(
        QStringLiteral(R"(((?:^|[?&;\s"'(])(?:username|password|api_key)=)[^&\s#"')]*)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

QString redact(const QString &text) {
    if (text.isEmpty())
        return text;
    QString out = text;
    out.replace(userInfoPattern(), QStringLiteral("\\1") + kMask + QLatin1Char('@'));
    out.replace(streamPathPattern(), QStringLiteral("/\\1/") + kMask + QLatin1Char('/') + kMask + QLatin1Char('/'));
    out.replace(queryPattern(), QStringLiteral("\\1") + kMask);
    return out;
}

} // namespace morvet
