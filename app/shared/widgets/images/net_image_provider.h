#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QQmlEngine>
#include <QQuickAsyncImageProvider>
#include <QString>

#include <QCoroTask>

#include <list>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace morvet {

// The decoded images kept in memory (least recently used go first when either
// limit is passed) and the downloaded files kept on disk. Thread-safe.
class NetImageCache {
public:
    static constexpr int kDefaultMaxImages = 3000;
    static constexpr qint64 kDefaultMaxBytes = 314572800;

    // An empty diskDir means AppPaths::imageCacheDir() ("<cache
    // folder>/<slug>/images"), resolved at each disk use (after the
    // configuration has been read). Its folders and files are owner-only.
    explicit NetImageCache(QString diskDir = {});

    // The process-wide cache.
    static NetImageCache &instance();

    void setLimits(int maxImages, qint64 maxBytes);
    int maxImages() const;
    qint64 maxBytes() const;

    std::optional<QImage> memoryGet(const QString &key);
    void memoryPut(const QString &key, const QImage &image);
    int memoryCount() const;
    qint64 memoryBytes() const;

    QString diskDir() const;
    QString diskPathFor(const QString &address) const;
    int diskCount() const;

    // The addresses that failed: one that answered with a refusal or with
    // something that is no image is not asked again for the run (until the
    // caches are cleared); one that could not be reached (a time-out, a
    // refused or dropped connection) not for kRetryAfterMs. A failure noted
    // without retryAfterMs is kept for the run.
    static constexpr qint64 kRetryAfterMs = 30'000;
    std::optional<QString> failureOf(const QString &address);
    void rememberFailure(const QString &address, const QString &failure, std::optional<qint64> retryAfterMs = {});
    void forgetFailures();

    // Empties both caches and forgets the failures.
    void clear();

private:
    void evictLocked();

    struct Failure {
        QString text;
        QDeadlineTimer retry; // forever for the run
    };

    mutable QMutex m_mutex;
    const QString m_diskDir;
    int m_maxImages = kDefaultMaxImages;
    qint64 m_maxBytes = kDefaultMaxBytes;
    qint64 m_bytes = 0;
    std::list<std::pair<QString, QImage>> m_lru; // most recent first
    QHash<QString, std::list<std::pair<QString, QImage>>::iterator> m_index;
    QHash<QString, Failure> m_failures;
};

// "image://net/<address>": posters, logos and backdrops. Loads asynchronously,
// http and https only, decodes no larger than the size asked for, and keeps
// what it loaded in the memory and disk caches. Loads of one address share
// one request while it runs (each decodes at its own size), and an address
// that failed is answered from the cache's memory of failures.
class NetImageProvider final : public QQuickAsyncImageProvider {
public:
    static inline const QString kProviderId = QStringLiteral("net");

    explicit NetImageProvider(NetImageCache &cache = NetImageCache::instance());
    ~NetImageProvider() override;

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    // How many network requests it has sent (for tests and diagnostics).
    int networkRequests() const;

    // The address behind an image id (ids may be percent-encoded).
    static QString addressOf(const QString &id);
    static bool isAllowedAddress(const QString &address);
    // The size an image of originalSize is decoded at for requestedSize.
    static QSize decodeSize(const QSize &originalSize, const QSize &requestedSize);

private:
    class Loader;
    NetImageCache &m_cache;
    Loader *m_loader; // lives on the UI thread
};

// The image source helpers for QML: `source: ImageCache.source(item.logo)`.
class ImageCacheBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ImageCache)
    QML_SINGLETON
public:
    using QObject::QObject;
    // "image://net/" + the percent-encoded address; empty for an empty address.
    Q_INVOKABLE static QString source(const QString &address);
    // The image cropped to cover a box of the display size, decoded at
    // decodeSize(...) (decodeWidth wide, or the display width when 0), with
    // rounded corners and a blur given in display pixels. Empty for an empty
    // address or before the box has a size.
    Q_INVOKABLE static QString styled(const QString &address, double displayWidth, double displayHeight,
                                      int decodeWidth, double radius, double blur);
    // The size to decode at for that box (invalid while it has no size).
    Q_INVOKABLE static QSize decodeSize(double displayWidth, double displayHeight, int decodeWidth);
    // Empties the memory and the disk cache.
    Q_INVOKABLE static void clear();
};

} // namespace morvet
