#pragma once

#include "core/utils/app_error.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>

#include <optional>
#include <utility>
#include <vector>

namespace morvet {

// An element of a JsonList whose text is not JSON.
class JsonListError : public AppError {
public:
    using AppError::AppError;
};

// The elements of a JSON list, each decoded only when it is read. A panel's
// list of 100,000 movies is a 35 MB text that decodes whole into some 175 MB
// of JSON values; read element by element, only the text and one element
// per reading thread are held. Reading elements is safe from several
// threads at once.
class JsonList {
public:
    JsonList() = default;
    // A list decoded whole already (converts, so readers of a JsonList take
    // a decoded array too).
    JsonList(QJsonArray decoded) : m_decoded(std::move(decoded)) {} // NOLINT(google-explicit-constructor)

    // The list that is the whole body (after an optional UTF-8 byte order
    // mark and blanks, up to blanks at the end), split into its elements'
    // texts without decoding them; none when the body is anything else or
    // its text is cut short or out of shape, which a whole decoding then
    // tells apart. The body is shared, not copied.
    static std::optional<JsonList> split(QByteArray body);

    qsizetype size() const { return m_decoded ? m_decoded->size() : qsizetype(m_spans.size()); }
    bool isEmpty() const { return size() == 0; }

    // The element, decoded as a whole decoding of the list gives it. Throws
    // JsonListError when its text is not JSON (then neither is the body).
    QJsonValue at(qsizetype i) const;

private:
    QByteArray m_body;
    std::vector<std::pair<qsizetype, qsizetype>> m_spans; // offset and length of each element's text
    std::optional<QJsonArray> m_decoded;
};

} // namespace morvet
