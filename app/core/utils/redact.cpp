#include "core/utils/redact.h"

#include <QRegularExpression>

namespace morvet {

namespace {

// The patterns are made once and never destroyed: a line logged while the
// process ends (an exit handler, a static's destructor) would otherwise meet
// destroyed patterns, which match nothing, and go out unmasked.

const QString kMask = QStringLiteral("***");

// scheme://user[:password]@host  ->  scheme://***@host
const QRegularExpression &userInfoPattern() {
    static const QRegularExpression *re =
        new QRegularExpression(QStringLiteral(R"(([a-zA-Z][a-zA-Z0-9+.\-]*://)[^/\s@?#]+@)"));
    return *re;
}

// /live/<user>/<password>/  (also /movie/ and /series/)
const QRegularExpression &streamPathPattern() {
    static const QRegularExpression *re =
        new QRegularExpression(QStringLiteral(R"(/(live|movie|series)/[^/\s?#]+/[^/\s?#]+/)"));
    return *re;
}

// username=..., password=..., api_key=... in a query or a form body
const QRegularExpression &queryPattern() {
    static const QRegularExpression *re =
        new QRegularExpression(QStringLiteral(R"(((?:^|[?&;\s"'(])(?:username|password|api_key)=)[^&\s#"')]*)"),
                               QRegularExpression::CaseInsensitiveOption);
    return *re;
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
