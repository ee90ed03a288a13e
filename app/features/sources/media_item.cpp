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
    // Cheap test first: the pattern needs an upper-case letter in front.
    if (name.size() < 3 || name[0] < u'A' || name[0] > u'Z')
        return name;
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
