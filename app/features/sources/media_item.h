#pragma once

#include "features/sources/media_kind.h"

#include <QDateTime>
#include <QAtomicInt>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>
#include <utility>

namespace morvet {

// One channel, movie or series of one source. An immutable record behind a
// shared pointer: copies are cheap and refer to the same record, and two
// items compare equal only when they are the same record (there is no value
// equality). A change makes a new record (copyWith).
//
// Optional texts are null QStrings when absent; the empty text is a value of
// its own (an M3U attribute written as "" is present and empty).
//
// A record whose last copy goes on the UI thread is freed on a worker: a
// catalogue holds a few hundred thousand of them, and the screen that drops
// the last list of an old catalogue would otherwise spend a long moment
// freeing their texts.
class MediaItem {
public:
    struct Fields {
        QString id; // left null: makeId(sourceId, streamId, kind)
        QString sourceId;
        QString streamId;
        QString name;
        QString logoUrl;
        QString backdropUrl;
        QString streamUrl; // empty for a series
        QString categoryId;
        QString categoryName;
        MediaKind kind = MediaKind::Live;
        QString plot;
        std::optional<int> year;
        std::optional<double> rating;
        QString epgChannelId;
        QDateTime addedAt; // invalid when absent
    };

    // The fields a copy may replace; an unset or null value keeps the
    // current one, so these can be set but never cleared here.
    struct Changes {
        std::optional<QString> logoUrl;
        std::optional<QString> backdropUrl;
        std::optional<QString> categoryName;
    };

    MediaItem(); // an empty record (isNull())
    explicit MediaItem(Fields fields);
    MediaItem(const MediaItem &other) noexcept : d(other.d) { d->ref.ref(); }
    MediaItem(MediaItem &&other) noexcept : d(std::exchange(other.d, nullptr)) {}
    MediaItem &operator=(const MediaItem &other) noexcept {
        MediaItem copy(other);
        std::swap(d, copy.d);
        return *this;
    }
    MediaItem &operator=(MediaItem &&other) noexcept {
        MediaItem taken(std::move(other));
        std::swap(d, taken.d);
        return *this;
    }
    ~MediaItem() {
        if (d && !d->ref.deref())
            release(d);
    }

    // The content identifier: "<sourceId>|<streamId>", and for a series
    // "<sourceId>|series:<streamId>" (a panel numbers its streams and its
    // series apart, so channel 30 and series 30 are two items). Nothing is
    // escaped.
    static QString makeId(const QString &sourceId, const QString &streamId, MediaKind kind);
    // What stands before a series' stream id in its identifier.
    static constexpr QLatin1StringView kSeriesMark{"series:"};

    bool isNull() const;

    const QString &id() const { return d->f.id; }
    const QString &sourceId() const { return d->f.sourceId; }
    const QString &streamId() const { return d->f.streamId; }
    const QString &name() const { return d->f.name; }
    const QString &logoUrl() const { return d->f.logoUrl; }
    const QString &backdropUrl() const { return d->f.backdropUrl; }
    const QString &streamUrl() const { return d->f.streamUrl; }
    const QString &categoryId() const { return d->f.categoryId; }
    const QString &categoryName() const { return d->f.categoryName; }
    MediaKind kind() const { return d->f.kind; }
    const QString &plot() const { return d->f.plot; }
    std::optional<int> year() const { return d->f.year; }
    std::optional<double> rating() const { return d->f.rating; }
    const QString &epgChannelId() const { return d->f.epgChannelId; }
    const QDateTime &addedAt() const { return d->f.addedAt; }
    const Fields &fields() const { return d->f; }

    // The name without a leading upper-case code of 2 to 5 letters and a
    // colon ("TR: Kanal D" -> "Kanal D"), else the name unchanged.
    QString displayName() const;

    MediaItem copyWith(const Changes &changes) const;

    // Identity: the same record.
    friend bool operator==(const MediaItem &a, const MediaItem &b) { return a.d == b.d; }
    friend bool operator!=(const MediaItem &a, const MediaItem &b) { return a.d != b.d; }

private:
    struct Data {
        explicit Data(Fields fields) : f(std::move(fields)) {}
        mutable QAtomicInt ref{1};
        const Fields f;
    };
    // Frees a record nothing refers to any more (on a worker when called on
    // the UI thread).
    static void release(const Data *data);

    const Data *d; // null only in a moved-from record
};

// A catalogue list. Implicitly shared: passing or holding one copies nothing.
using MediaItemList = QList<MediaItem>;

} // namespace morvet

Q_DECLARE_METATYPE(morvet::MediaItem)
