#include "core/network/json_list.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cstring>

namespace morvet {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char *skipBlanks(const char *p, const char *end) {
    while (p < end && isBlank(*p))
        ++p;
    return p;
}

// Past the closing quote of the string that opens at p; null when the text
// ends first.
const char *stringEnd(const char *p, const char *end) {
    for (++p; p < end;) {
        const char *quote = static_cast<const char *>(std::memchr(p, '"', size_t(end - p)));
        if (!quote)
            return nullptr;
        // Escaped when an odd number of backslashes stands before it.
        const char *back = quote;
        while (back > p && back[-1] == '\\')
            --back;
        if ((quote - back) % 2 == 0)
            return quote + 1;
        p = quote + 1;
    }
    return nullptr;
}

// Past the value that starts at p; null when the text ends first or has no
// value there. Brackets are only counted (which one closes which is checked
// when the element is decoded), strings skipped whole.
const char *valueEnd(const char *p, const char *end) {
    if (*p == '"')
        return stringEnd(p, end);
    if (*p == '{' || *p == '[') {
        int depth = 0;
        while (p < end) {
            const char c = *p;
            if (c == '"') {
                p = stringEnd(p, end);
                if (!p)
                    return nullptr;
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return p + 1;
            }
            ++p;
        }
        return nullptr;
    }
    // A number or a word, up to what ends an element.
    const char *q = p;
    while (q < end && !isBlank(*q) && *q != ',' && *q != ']')
        ++q;
    return q == p ? nullptr : q;
}

} // namespace

std::optional<JsonList> JsonList::split(QByteArray body) {
    const char *begin = body.constData();
    const char *end = begin + body.size();
    const char *p = begin;
    if (body.startsWith("\xEF\xBB\xBF"))
        p += 3;
    p = skipBlanks(p, end);
    if (p == end || *p != '[')
        return std::nullopt;
    p = skipBlanks(p + 1, end);
    JsonList list;
    if (p < end && *p == ']') {
        ++p;
    } else {
        for (;;) {
            p = skipBlanks(p, end);
            if (p == end)
                return std::nullopt;
            const char *valueStop = valueEnd(p, end);
            if (!valueStop)
                return std::nullopt;
            list.m_spans.emplace_back(p - begin, valueStop - p);
            p = skipBlanks(valueStop, end);
            if (p == end)
                return std::nullopt;
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p != ']')
                return std::nullopt;
            ++p;
            break;
        }
    }
    if (skipBlanks(p, end) != end)
        return std::nullopt;
    list.m_body = std::move(body);
    return list;
}

QJsonValue JsonList::at(qsizetype i) const {
    if (m_decoded)
        return m_decoded->at(i);
    const auto [offset, length] = m_spans[size_t(i)];
    const char *text = m_body.constData() + offset;
    QJsonParseError error;
    if (*text == '{' || *text == '[') {
        // A view of the body: nothing is copied.
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(text, length), &error);
        if (error.error == QJsonParseError::NoError)
            return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    } else {
        // A scalar reads only as the item of a list (and is short).
        QByteArray wrapped;
        wrapped.reserve(length + 2);
        wrapped.append('[').append(text, length).append(']');
        const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
        if (error.error == QJsonParseError::NoError && doc.isArray() && doc.array().size() == 1)
            return doc.array().at(0);
    }
    throw JsonListError(QStringLiteral("Element %1 of the list is not JSON").arg(i));
}

} // namespace morvet
