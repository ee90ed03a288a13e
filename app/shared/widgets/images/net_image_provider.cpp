/*
 * Answers QML image requests in stages: decoded images in memory, then remembered failures, then
 * the file on disk, then the network. requestImageResponse settles the first two on the calling
 * thread and hands the rest to the loader, whose coroutines resume on its own thread while
 * decoding and file writes run on the QtConcurrent pool. A Job links one response to its load and
 * takes only its first result; a Fetch is one download shared by the Jobs waiting for the same
 * address. The cache is reached from several threads and guards its memory state with one mutex,
 * while the table of running fetches has no lock because only the loader's thread uses it.
 */
#include "shared/widgets/images/net_image_provider.h"

#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/config/private_files.h"
#include "core/network/http_client.h"
#include "core/state/turn_queue.h"
#include "core/utils/detached.h"
#include "core/utils/redact.h"
#include "shared/widgets/images/image_effects.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRecursiveMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QQuickTextureFactory>
#include <QSaveFile>
#include <QThread>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

namespace morvet {

// ---------------------------------------------------------------- cache

NetImageCache::NetImageCache(QString diskDir) : m_diskDir(std::move(diskDir)) {}

NetImageCache &NetImageCache::instance() {
    static NetImageCache cache;
    return cache;
}

QString NetImageCache::diskDir() const { return m_diskDir.isEmpty() ? AppPaths::imageCacheDir() : m_diskDir; }

// Evicts at once, so a lowered limit already holds when the call returns instead of at the next
// memoryPut.
void NetImageCache::setLimits(int maxImages, qint64 maxBytes) {
    QMutexLocker lock(&m_mutex);
    m_maxImages = maxImages;
    m_maxBytes = maxBytes;
    evictLocked();
}

int NetImageCache::maxImages() const {
    QMutexLocker lock(&m_mutex);
    return m_maxImages;
}

qint64 NetImageCache::maxBytes() const {
    QMutexLocker lock(&m_mutex);
    return m_maxBytes;
}

std::optional<QImage> NetImageCache::memoryGet(const QString &key) {
    QMutexLocker lock(&m_mutex);
    auto it = m_index.find(key);
    if (it == m_index.end())
        return std::nullopt;
    // A hit becomes the most recent entry. splice relinks the list node without copying it and
    // keeps iterators valid, so the one stored in m_index needs no update.
    m_lru.splice(m_lru.begin(), m_lru, *it);
    return m_lru.front().second;
}

void NetImageCache::memoryPut(const QString &key, const QImage &image) {
    QMutexLocker lock(&m_mutex);
    auto it = m_index.find(key);
    if (it != m_index.end()) {
        // The old image's size comes off before its node is erased, or a replaced key would be
        // counted twice: swapping a 40 kB image for a 60 kB one must raise m_bytes by 20 kB, not
        // 60.
        m_bytes -= (*it)->second.sizeInBytes();
        m_lru.erase(*it);
        m_index.erase(it);
    }
    m_lru.emplace_front(key, image);
    m_index.insert(key, m_lru.begin());
    m_bytes += image.sizeInBytes();
    evictLocked();
}

// The caller must hold m_mutex, which is not recursive and so cannot be taken again here. Entries
// go from the back, the least recently used, until both limits hold: with a limit of 100 bytes,
// adding 50 to a stored 60 gives 110, so the 60 is dropped. A single image larger than m_maxBytes
// is dropped right after it was put.
void NetImageCache::evictLocked() {
    while (!m_lru.empty() && (static_cast<int>(m_lru.size()) > m_maxImages || m_bytes > m_maxBytes)) {
        // The size and the key are read from the last node, so both lines have to come before
        // pop_back destroys it.
        m_bytes -= m_lru.back().second.sizeInBytes();
        m_index.remove(m_lru.back().first);
        m_lru.pop_back();
    }
}

int NetImageCache::memoryCount() const {
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_lru.size());
}

qint64 NetImageCache::memoryBytes() const {
    QMutexLocker lock(&m_mutex);
    return m_bytes;
}

// The digest turns an address of any length and characters into a file name of 64 hex digits. Size
// and style are not part of it: the file holds the downloaded bytes, and each size and style is
// decoded from them.
QString NetImageCache::diskPathFor(const QString &address) const {
    const QByteArray digest = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(diskDir()).filePath(QString::fromLatin1(digest));
}

int NetImageCache::diskCount() const {
    return static_cast<int>(QDir(diskDir()).entryList(QDir::Files | QDir::NoDotAndDotDot).size());
}

std::optional<QString> NetImageCache::failureOf(const QString &address) {
    QMutexLocker lock(&m_mutex);
    const auto it = m_failures.find(address);
    if (it == m_failures.end())
        return std::nullopt;
    // An expired entry is removed by the lookup that finds it, which lets the address be requested
    // again. A deadline of Forever never expires.
    if (it->retry.hasExpired()) {
        m_failures.erase(it);
        return std::nullopt;
    }
    return it->text;
}

// A newer failure replaces the older one together with its deadline.
void NetImageCache::rememberFailure(const QString &address, const QString &failure,
                                    std::optional<qint64> retryAfterMs) {
    QMutexLocker lock(&m_mutex);
    m_failures.insert(address, Failure{failure, retryAfterMs ? QDeadlineTimer(*retryAfterMs)
                                                             : QDeadlineTimer(QDeadlineTimer::Forever)});
}

void NetImageCache::forgetFailures() {
    QMutexLocker lock(&m_mutex);
    m_failures.clear();
}

void NetImageCache::clear() {
    {
        // The lock covers only the memory part, so lookups on other threads do not wait while the
        // files are being removed.
        QMutexLocker lock(&m_mutex);
        m_lru.clear();
        m_index.clear();
        m_bytes = 0;
        m_failures.clear();
    }
    QDir dir(diskDir());
    for (const QString &name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot))
        dir.remove(name);
}

// ---------------------------------------------------------------- one load

namespace {

class NetImageResponse;

// What one load shares between the response (pixmap reader thread) and the
// loader (UI thread).
struct Job {
    QString address;
    ImageStyle style;
    QSize requested;
    // Style prefix, address and requested size together, since the cached image is already scaled
    // and styled.
    QString memoryKey;
    QRecursiveMutex mutex; // finished() may call back into the response
    NetImageResponse *response = nullptr; // null once the response is gone
    // Atomic because cancel() sets it without taking the mutex while the loader's thread may be
    // reading it.
    std::atomic<bool> cancelled{false};
    // Set by the first complete(); later results are ignored.
    bool done = false;
    QImage image;
    QString error;

    void complete(const QImage &result, const QString &failure);
};

class NetImageResponse final : public QQuickImageResponse {
public:
    explicit NetImageResponse(std::shared_ptr<Job> job) : m_job(std::move(job)) {
        QMutexLocker lock(&m_job->mutex);
        m_job->response = this;
    }
    ~NetImageResponse() override {
        // Waits for a complete() that is emitting on another thread. Once the pointer is null, a
        // load that ends later still stores its result in the Job but signals nobody.
        QMutexLocker lock(&m_job->mutex);
        m_job->response = nullptr;
    }

    QQuickTextureFactory *textureFactory() const override {
        QMutexLocker lock(&m_job->mutex);
        return QQuickTextureFactory::textureFactoryForImage(m_job->image);
    }
    QString errorString() const override {
        QMutexLocker lock(&m_job->mutex);
        return m_job->error;
    }
    // The engine no longer waits for the picture, but it deletes a response
    // only once the response has finished, so a cancelled one finishes now
    // (the load itself stops at its next step).
    void cancel() override {
        m_job->cancelled = true;
        m_job->complete({}, QStringLiteral("cancelled"));
    }

    void emitFinished() { Q_EMIT finished(); }

private:
    std::shared_ptr<Job> m_job;
};

// The first call wins: when a load ends after cancel(), its image is discarded and the error stays
// "cancelled". The result is stored before finished() goes out, because the receiver may read
// textureFactory() or errorString() straight from the signal, on this thread and under this same
// lock.
void Job::complete(const QImage &result, const QString &failure) {
    QMutexLocker lock(&mutex);
    if (done)
        return;
    done = true;
    image = result;
    error = redact(failure);
    // Under the lock the response cannot be destroyed; finished() may be
    // emitted from any thread.
    if (response)
        response->emitFinished();
}

// Runs on pool threads and touches nothing but its arguments. Bytes that cannot be decoded give a
// null image, which callers take as failure.
QImage decode(const QByteArray &bytes, const QSize &requested, const ImageStyle &style) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const bool cover = style.cover && requested.width() > 0 && requested.height() > 0;
    const QSize original = reader.size();
    // The larger of the two ratios makes both sides reach the box. A 1000x1500 image for a 200x200
    // box gives max(0.2, 0.133) = 0.2, so it is read at 200x300 and coverCrop cuts it to 200x200.
    // Rounding up keeps a side from ending a pixel short. From a scale of 1 on, the image is read
    // at full size and coverCrop does the scaling.
    if (cover && original.isValid() && !original.isEmpty()) {
        // Decode just large enough to cover the box, then crop.
        const double scale = std::max(double(requested.width()) / original.width(),
                                      double(requested.height()) / original.height());
        if (scale < 1.0)
            reader.setScaledSize(QSize(std::max(1, static_cast<int>(std::ceil(original.width() * scale))),
                                       std::max(1, static_cast<int>(std::ceil(original.height() * scale)))));
    } else {
        // Also taken for a cover request when the format does not tell its size in advance: the
        // image is then read at its own size and still cropped below.
        const QSize target = NetImageProvider::decodeSize(original, requested);
        if (target.isValid() && target != original)
            reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull() || style.isPlain())
        return image;
    if (cover)
        image = coverCrop(image, requested);
    // Blur comes after the crop, so it works on the final pixels, and before the rounding, so the
    // cut corners stay sharp.
    image = blurImage(image, style.blur);
    return roundCorners(image, style.radius);
}

QString keyFor(const QString &address, const QSize &requested) {
    // arg() applies to the literal alone, before the address is joined on, so percent sequences in
    // the address are left as they are. A request for width 200 only may end in "|200x-1".
    return address + QStringLiteral("|%1x%2").arg(requested.width()).arg(requested.height());
}

} // namespace

// Runs the loads on the UI thread: disk first, then the network.
//
// Qt 6.4 opens at most six HTTP/1 connections per host for one network
// manager (the number is fixed until Qt 6.5), and a page asks for all its
// posters at once: with a server some tens of milliseconds away the posters
// of a first screen came in four times slower than over 24 connections
// (bench/connections_per_host_bench). So the requests take turns over four
// managers. A server speaking HTTP/2 gets one connection per manager.
//
// A list that scrolls makes and drops its delegates all the time, and each
// new one asks for its image again: the loads of one address wait for the
// one request that runs, and an address that failed is not asked again (see
// NetImageCache::failureOf).
class NetImageProvider::Loader : public QObject {
public:
    static constexpr int kManagers = 4;

    explicit Loader(NetImageCache &cache) : m_cache(cache) {
        for (QNetworkAccessManager *&manager : m_managers) {
            // Being children of the loader, the managers move with it in moveToThread and are
            // deleted with it, which also ends their requests.
            manager = new QNetworkAccessManager(this);
            manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        }
    }

    void start(std::shared_ptr<Job> job) { run(std::move(job)); }

    // Atomic because networkRequests() may read it from another thread.
    std::atomic<int> requests{0};

private:
    // One request for an address, shared by every load that waits for it.
    struct Fetch {
        Completion done;
        QByteArray bytes; // an image, stored on disk
        QString failure;  // else why not
    };

    // Every wait may end after the loader went (the provider's end deletes
    // it with its requests): nothing of it is touched then.
    QCoro::Task<> run(std::shared_ptr<Job> job) {
        // Taken before the first wait; it turns null when the loader is deleted, which is how the
        // code after a wait knows whether members may still be used.
        const QPointer<Loader> self(this);
        if (job->cancelled) {
            job->complete({}, QStringLiteral("cancelled"));
            co_return;
        }
        const QString path = m_cache.diskPathFor(job->address);
        const QSize requested = job->requested;
        const ImageStyle style = job->style;
        // The worker gets copies and never the loader, which may be gone before the read ends. A
        // missing file and one that does not decode both give a null image and count as a miss.
        auto reading = QtConcurrent::run([path, requested, style] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return QImage();
            return decode(file.readAll(), requested, style);
        });
        const QImage fromDisk = co_await reading;
        if (!self) {
            job->complete({}, QStringLiteral("cancelled"));
            co_return;
        }
        if (!fromDisk.isNull()) {
            m_cache.memoryPut(job->memoryKey, fromDisk);
            job->complete(fromDisk, {});
            co_return;
        }
        // Asked a second time because a request for the address may have failed while this job was
        // queued or reading the disk.
        if (const std::optional<QString> failed = m_cache.failureOf(job->address)) {
            job->complete({}, *failed);
            co_return;
        }

        // There is no wait between the lookup and the insert, so two jobs for one address cannot
        // both start a request. The entry goes in before fetchInto runs, since fetchInto removes
        // it when it ends.
        std::shared_ptr<Fetch> fetch = m_fetches.value(job->address);
        if (!fetch) {
            fetch = std::make_shared<Fetch>();
            m_fetches.insert(job->address, fetch);
            runDetached(fetchInto(fetch, job->address, path));
        }
        const QFuture<void> fetched = fetch->done.future();
        co_await fetched;
        // The local shared_ptr keeps the Fetch alive, so this part works even when the loader is
        // gone; members are touched again only after the check of self below.
        if (!fetch->failure.isEmpty()) {
            job->complete({}, fetch->failure);
            co_return;
        }
        const QByteArray bytes = fetch->bytes;
        auto decoding = QtConcurrent::run([bytes, requested, style] { return decode(bytes, requested, style); });
        const QImage image = co_await decoding;
        if (!self) {
            job->complete({}, QStringLiteral("cancelled"));
            co_return;
        }
        // fetchInto only asks whether the format can be read, so the full decode may still fail
        // here.
        if (image.isNull()) {
            job->complete({}, QStringLiteral("not an image: ") + job->address);
            co_return;
        }
        m_cache.memoryPut(job->memoryKey, image);
        job->complete(image, {});
    }

    // The request of one address; the bytes of an image go to the disk
    // cache, a failure into the cache's memory of failures.
    QCoro::Task<> fetchInto(std::shared_ptr<Fetch> fetch, QString address, QString path) {
        QNetworkRequest request{QUrl(address)};
        // The limit is on time without any bytes moving, not on the whole download, so a slow
        // transfer that keeps going is not cut off.
        request.setTransferTimeout(30'000);
        ++requests;
        const QPointer<Loader> self(this);
        // Requests go to managers 0, 1, 2, 3 and then 0 again. The unsigned counter may wrap, and
        // as its range is a multiple of four the turn order survives that.
        const QPointer<QNetworkReply> reply = m_managers[m_nextManager++ % kManagers]->get(request);
        auto finishing = replyFinished(reply.data());
        co_await finishing;
        if (!self || !reply) {
            // The loader went, and its managers with the request.
            fetch->failure = QStringLiteral("cancelled");
            fetch->done.finish();
            co_return;
        }
        // Deletion waits for the event loop, so the reply can be read up to the next wait. That is
        // why its bytes are taken before the file is stored.
        reply->deleteLater();
        const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Without an HTTP status this is 0, which falls outside 200 to 299 and so counts as a
        // failure.
        const int status = statusValue.toInt();
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
            fetch->failure = redact(QStringLiteral("image request failed (%1): %2").arg(status).arg(reply->errorString()));
            // A server that answered is not asked again; one that could not
            // be reached is, after a while.
            m_cache.rememberFailure(address, fetch->failure,
                                    statusValue.isValid() ? std::nullopt
                                                          : std::optional<qint64>(NetImageCache::kRetryAfterMs));
        } else {
            const QByteArray bytes = reply->readAll();
            const QString diskDir = m_cache.diskDir();
            auto storing = QtConcurrent::run([bytes, path, diskDir] {
                QBuffer buffer;
                buffer.setData(bytes);
                buffer.open(QIODevice::ReadOnly);
                // Checked before anything is written, so an error page sent with status 200 does
                // not end up as a cache file.
                if (!QImageReader(&buffer).canRead())
                    return false;
                if (PrivateFiles::makeFolders(diskDir)) {
                    // QSaveFile writes to a temporary file and puts it in place on commit, so a
                    // reader never sees half an image; without commit the data is dropped. A
                    // failed write does not fail the load, as the bytes in memory are still used.
                    QSaveFile file(path);
                    if (file.open(QIODevice::WriteOnly)) {
                        file.setPermissions(PrivateFiles::kFilePermissions);
                        if (file.write(bytes) == bytes.size())
                            file.commit();
                    }
                }
                return true;
            });
            const bool isImage = co_await storing;
            if (!self) {
                fetch->failure = QStringLiteral("cancelled");
                fetch->done.finish();
                co_return;
            }
            if (isImage) {
                fetch->bytes = bytes;
            } else {
                fetch->failure = redact(QStringLiteral("not an image: ") + address);
                m_cache.rememberFailure(address, fetch->failure);
            }
        }
        // The entry goes before the waiters are released, and only if it is still this Fetch.
        // Bytes or failure must be set before finish(), because the waiters read them as soon as
        // they resume.
        if (m_fetches.value(address) == fetch)
            m_fetches.remove(address);
        fetch->done.finish();
    }

    NetImageCache &m_cache;
    std::array<QNetworkAccessManager *, kManagers> m_managers{};
    unsigned m_nextManager = 0;
    QHash<QString, std::shared_ptr<Fetch>> m_fetches; // by address
};

// ---------------------------------------------------------------- provider

NetImageProvider::NetImageProvider(NetImageCache &cache) : m_cache(cache), m_loader(new Loader(cache)) {
    // A provider may be built on another thread, but the loader's network objects and coroutines
    // belong on the application's. The loader has no parent, since an object with one cannot be
    // moved.
    if (QCoreApplication::instance())
        m_loader->moveToThread(QCoreApplication::instance()->thread());
}

// The loader lives on another thread's event loop, perhaps, so it is deleted there, not here.
NetImageProvider::~NetImageProvider() { m_loader->deleteLater(); }

int NetImageProvider::networkRequests() const { return m_loader->requests.load(); }

QString NetImageProvider::addressOf(const QString &id) {
    if (id.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
        id.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        return id;
    return QUrl::fromPercentEncoding(id.toUtf8());
}

bool NetImageProvider::isAllowedAddress(const QString &address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}

// A side of zero or less sets no limit. The smaller ratio wins: 1000x1500 into 300x300 gives
// min(0.3, 0.2) = 0.2 and so 200x300. A very flat image keeps at least one pixel: 2000x3 at width
// 100 would round to a height of 0 and gets 1.
QSize NetImageProvider::decodeSize(const QSize &originalSize, const QSize &requestedSize) {
    if (!originalSize.isValid() || originalSize.isEmpty())
        return originalSize;
    const int rw = requestedSize.width() > 0 ? requestedSize.width() : 0;
    const int rh = requestedSize.height() > 0 ? requestedSize.height() : 0;
    if (rw == 0 && rh == 0)
        return originalSize;
    // Fit inside the requested box, keeping the aspect ratio; never enlarge.
    double scale = 1.0;
    if (rw > 0)
        scale = std::min(scale, double(rw) / originalSize.width());
    if (rh > 0)
        scale = std::min(scale, double(rh) / originalSize.height());
    if (scale >= 1.0)
        return originalSize;
    return QSize(std::max(1, qRound(originalSize.width() * scale)), std::max(1, qRound(originalSize.height() * scale)));
}

// Even an answer known at once is queued to the loader's thread, because finished() emitted before
// the response is returned would come before the caller could connect to it. Memory is asked
// before the failures, so an image still held there is shown although its address has failed
// since.
QQuickImageResponse *NetImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize) {
    auto job = std::make_shared<Job>();
    QString rest;
    job->style = ImageStyle::parse(id, &rest);
    job->address = addressOf(rest);
    job->requested = requestedSize;
    job->memoryKey = job->style.prefix() + keyFor(job->address, requestedSize);
    auto *response = new NetImageResponse(job);

    if (!isAllowedAddress(job->address)) {
        QMetaObject::invokeMethod(
            m_loader, [job] { job->complete({}, QStringLiteral("only http and https images are loaded: ") + job->address); },
            Qt::QueuedConnection);
        return response;
    }
    if (std::optional<QImage> cached = m_cache.memoryGet(job->memoryKey)) {
        const QImage image = *cached;
        QMetaObject::invokeMethod(m_loader, [job, image] { job->complete(image, {}); }, Qt::QueuedConnection);
        return response;
    }
    if (std::optional<QString> failed = m_cache.failureOf(job->address)) {
        const QString failure = *failed;
        QMetaObject::invokeMethod(m_loader, [job, failure] { job->complete({}, failure); }, Qt::QueuedConnection);
        return response;
    }
    Loader *loader = m_loader;
    QMetaObject::invokeMethod(loader, [loader, job] { loader->start(job); }, Qt::QueuedConnection);
    return response;
}

// ---------------------------------------------------------------- QML helpers

QString ImageCacheBridge::source(const QString &address) {
    if (address.trimmed().isEmpty())
        return {};
    return QStringLiteral("image://net/") + QString::fromLatin1(QUrl::toPercentEncoding(address.trimmed()));
}

QString ImageCacheBridge::styled(const QString &address, double displayWidth, double displayHeight, int decodeWidth,
                                 double radius, double blur) {
    // Radius and blur are scaled to decoded pixels so that they look right once the image is drawn
    // at display size: a 200x300 box with decodeWidth 400 is decoded at 400x600, scale 2, and a
    // radius of 8 becomes 16. The empty-size check also keeps the division away from a zero width.
    const QSize size = decodeSize(displayWidth, displayHeight, decodeWidth);
    if (address.trimmed().isEmpty() || size.isEmpty())
        return {};
    const double scale = size.width() / displayWidth;
    ImageStyle style;
    style.cover = true;
    style.radius = radius * scale;
    style.blur = blur * scale;
    return QStringLiteral("image://net/") + style.prefix() +
           QString::fromLatin1(QUrl::toPercentEncoding(address.trimmed()));
}

QSize ImageCacheBridge::decodeSize(double displayWidth, double displayHeight, int decodeWidth) {
    // Written as a negated comparison so that NaN is rejected too.
    if (!(displayWidth > 0) || !(displayHeight > 0))
        return {};
    const int width = decodeWidth > 0 ? decodeWidth : static_cast<int>(std::ceil(displayWidth));
    // The height follows the box's proportions from the width actually used: 120.5x80 with
    // decodeWidth 0 gives width 121 and a height of 80.33, rounded to 80.
    return {width, std::max(1, static_cast<int>(std::lround(width * displayHeight / displayWidth)))};
}

void ImageCacheBridge::clear() {
    // Removing the files may take a while: not on the UI thread.
    (void)QtConcurrent::run([] { NetImageCache::instance().clear(); });
}

} // namespace morvet
