/*
 * Finds, decodes and masks the passwords in an address by cutting its text at offsets, so the
 * characters around them are copied unchanged. splitAddress() marks the user info, path and query,
 * queryItems() cuts the query into items, and the lookup and the masking both build on these two.
 * Offsets are valid only for the very text that was split. The lookup prefers a query password to
 * one in the user info, while the masking covers both places.
 */
#include "features/sources/address_account.h"

#include <QUrl>

namespace morvet {

namespace {

bool isScheme(QStringView text) {
    // isLetter() accepts letters of every script, so the second bound narrows the first character
    // to ASCII.
    if (text.isEmpty() || !text.front().isLetter() || text.front().unicode() > 0x7F)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '+' ||
                        u == '-' || u == '.';
        if (!ok)
            return false;
    }
    return true;
}

bool isKey(QStringView key, QLatin1StringView name) { return key.compare(name, Qt::CaseInsensitive) == 0; }

// The user info's password: after its first ":" (empty when there is none).
std::pair<qsizetype, qsizetype> userInfoPassword(QStringView address, const AddressSpans &s) {
    if (!s.hasUserInfo)
        return {0, 0};
    const qsizetype colon = address.sliced(s.userInfoBegin, s.userInfoEnd - s.userInfoBegin).indexOf(u':');
    if (colon < 0)
        return {0, 0};
    return {s.userInfoBegin + colon + 1, s.userInfoEnd};
}

} // namespace

AddressSpans splitAddress(QStringView address) {
    AddressSpans s;
    const qsizetype size = address.size();
    qsizetype pos = 0;
    const qsizetype separator = address.indexOf(u"://");
    if (separator > 0 && isScheme(address.first(separator))) {
        const qsizetype authorityBegin = separator + 3;
        qsizetype authorityEnd = authorityBegin;
        while (authorityEnd < size && address[authorityEnd] != u'/' && address[authorityEnd] != u'?' &&
               address[authorityEnd] != u'#')
            ++authorityEnd;
        // The last "@" counts, so one written unescaped in a password stays in the user info:
        // "u:p@ss@host" splits into "u:p@ss" and "host".
        const qsizetype at = address.sliced(authorityBegin, authorityEnd - authorityBegin).lastIndexOf(u'@');
        if (at >= 0) {
            s.hasUserInfo = true;
            s.userInfoBegin = authorityBegin;
            s.userInfoEnd = authorityBegin + at;
        }
        pos = authorityEnd;
    }
    s.pathBegin = pos;
    while (pos < size && address[pos] != u'?' && address[pos] != u'#')
        ++pos;
    s.pathEnd = pos;
    // Without a query both ends sit at the end of the path. A "#" met first ends the path too, so
    // a "?" inside the fragment starts no query.
    s.queryBegin = s.queryEnd = pos;
    if (pos < size && address[pos] == u'?') {
        s.hasQuery = true;
        s.queryBegin = pos + 1;
        const qsizetype hash = address.indexOf(u'#', s.queryBegin);
        s.queryEnd = hash < 0 ? size : hash;
    }
    return s;
}

QList<QueryItem> queryItems(QStringView address, const AddressSpans &spans) {
    QList<QueryItem> items;
    if (!spans.hasQuery)
        return items;
    qsizetype begin = spans.queryBegin;
    // The bound is inclusive, so an empty query gives one empty item and "a=1&" gives "a=1" and an
    // empty one. The slice at queryEnd then has length zero, and the next begin lies past the end
    // and stops the loop.
    while (begin <= spans.queryEnd) {
        qsizetype end = address.sliced(begin, spans.queryEnd - begin).indexOf(u'&');
        end = end < 0 ? spans.queryEnd : begin + end;
        // Only the first "=" separates: "k=a=b" has the value "a=b".
        const qsizetype equals = address.sliced(begin, end - begin).indexOf(u'=');
        QueryItem item;
        item.keyBegin = begin;
        item.keyEnd = equals < 0 ? end : begin + equals;
        item.valueBegin = equals < 0 ? end : begin + equals + 1;
        item.valueEnd = end;
        items.append(item);
        begin = end + 1;
    }
    return items;
}

QString decodedPart(QStringView part) {
    // Only percent sequences are decoded; a "+" stays a plus sign.
    if (!part.contains(u'%'))
        return part.toString();
    return QUrl::fromPercentEncoding(part.toUtf8());
}

std::optional<AddressAccount> addressAccount(const QString &address) {
    const AddressSpans s = splitAddress(address);
    const QStringView text(address);
    QString username;
    QString password;
    bool haveUsername = false;
    for (const QueryItem &item : queryItems(text, s)) {
        const QStringView key = text.sliced(item.keyBegin, item.keyEnd - item.keyBegin);
        const QStringView value = text.sliced(item.valueBegin, item.valueEnd - item.valueBegin);
        // Empty passwords are passed over, so "password=&password=x" gives "x". A user name counts
        // even when empty, which is why it needs a flag of its own: "username=&username=u" gives
        // an empty name.
        if (password.isNull() && !value.isEmpty() && isKey(key, QLatin1StringView("password")))
            password = decodedPart(value);
        else if (!haveUsername && isKey(key, QLatin1StringView("username"))) {
            username = decodedPart(value);
            haveUsername = true;
        }
    }
    if (!password.isNull())
        return AddressAccount{username, password};

    const auto [begin, end] = userInfoPassword(text, s);
    // Covers missing user info, user info without a colon, and an empty password as in "u:@host".
    if (begin >= end)
        return std::nullopt;
    // begin is one past the colon, so begin - 1 ends the user name just before it.
    const QStringView user = text.sliced(s.userInfoBegin, begin - 1 - s.userInfoBegin);
    return AddressAccount{decodedPart(user), decodedPart(text.sliced(begin, end - begin))};
}

QString withHiddenPassword(const QString &address) {
    const AddressSpans s = splitAddress(address);
    const QStringView text(address);
    // The copying below needs ascending spans that do not overlap. The user info lies before the
    // query and the items come in order, so appending in this sequence is enough.
    QList<std::pair<qsizetype, qsizetype>> hidden; // in text order
    if (const auto userInfo = userInfoPassword(text, s); userInfo.first < userInfo.second)
        hidden.append(userInfo);
    for (const QueryItem &item : queryItems(text, s)) {
        if (item.valueBegin < item.valueEnd &&
            isKey(text.sliced(item.keyBegin, item.keyEnd - item.keyBegin), QLatin1StringView("password")))
            hidden.append({item.valueBegin, item.valueEnd});
    }
    if (hidden.isEmpty())
        return address;
    QString out;
    out.reserve(address.size());
    qsizetype pos = 0;
    for (const auto &[begin, end] : hidden) {
        out.append(text.sliced(pos, begin - pos)).append(kHiddenPassword);
        pos = end;
    }
    out.append(text.sliced(pos));
    return out;
}

bool hasHiddenPassword(const QString &address) {
    const std::optional<AddressAccount> account = addressAccount(address);
    // The mask holds no percent sign, so it comes through the decoding unchanged and can be
    // compared directly.
    return account && account->password == kHiddenPassword;
}

} // namespace morvet
