#include "features/sources/media_item.h"

#include "features/sources/text_trim.h"

#include <QRegularExpression>

namespace morvet {

MediaItem::MediaItem() {
    // Shared by every empty record.
    static const QExplicitlySharedDataPointer<const Data> empty(new Data(Fields{}));
    d = empty;
}

MediaItem::MediaItem(Fields fields) {
    if (fields.id.isNull())
        fields.id = makeId(fields.sourceId, fields.streamId);
    d = QExplicitlySharedDataPointer<const Data>(new Data(std::move(fields)));
}

QString MediaItem::makeId(const QString &sourceId, const QString &streamId) {
    QString id;
    id.reserve(sourceId.size() + 1 + streamId.size());
    id.append(sourceId).append(u'|').append(streamId);
    return id;
}

bool MediaItem::isNull() const {
    return d->f.id.isNull() && d->f.sourceId.isNull() && d->f.streamId.isNull();
}

QString MediaItem::displayName() const {
    const QString &name = d->f.name;
    // Cheap test first: the pattern needs 2 to 5 upper-case letters in
    // front, then a colon or white space (any character beyond ASCII is
    // left to the pattern).
    qsizetype letters = 0;
    while (letters < name.size() && letters <= 5 && name[letters] >= u'A' && name[letters] <= u'Z')
        ++letters;
    if (letters < 2 || letters > 5 || letters >= name.size())
        return name;
    const auto asciiBlank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    const char16_t after = name[letters].unicode();
    if (after < 0x80 && after != u':' && !asciiBlank(after))
        return name;
    // The usual form, "TR: Kanal D" with ASCII blanks, without the pattern:
    // the rest starts with a visible ASCII character and holds no line
    // break or lone surrogate, so the pattern would take all of it.
    qsizetype at = letters;
    while (at < name.size() && asciiBlank(name[at].unicode()))
        ++at;
    if (at < name.size() && name[at] == u':') {
        ++at;
        while (at < name.size() && asciiBlank(name[at].unicode()))
            ++at;
        bool plain = at < name.size() && name[at].unicode() < 0x80;
        for (qsizetype i = at; plain && i < name.size(); ++i) {
            const char16_t c = name[i].unicode();
            plain = c != u'\n' && (c < 0xD800 || c > 0xDFFF);
        }
        if (plain)
            return trimmedView(QStringView(name).sliced(at)).toString();
    }
    static const QRegularExpression pattern(QStringLiteral("^([A-Z]{2,5})\\s*:\\s*(.+)$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return name;
    const QStringView rest = trimmedView(match.capturedView(2));
    return rest.isEmpty() ? name : rest.toString();
}

MediaItem MediaItem::copyWith(const Changes &changes) const {
    Fields f = d->f;
    if (changes.logoUrl && !changes.logoUrl->isNull())
        f.logoUrl = *changes.logoUrl;
    if (changes.backdropUrl && !changes.backdropUrl->isNull())
        f.backdropUrl = *changes.backdropUrl;
    if (changes.categoryName && !changes.categoryName->isNull())
        f.categoryName = *changes.categoryName;
    return MediaItem(std::move(f));
}

} // namespace morvet
