#include "features/player/capture/download_service.h"

#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/state/scheduler.h"
#include "core/state/turn_queue.h"
#include "core/utils/log.h"
#include "features/player/capture/download_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <exception>

#include <unistd.h>

namespace morvet {

// What cancel() reaches: the flag, the reply of the attempt under way and the
// pause before a resume; and the download's end, once its partial file is
// gone or in place.
struct DownloadService::Run {
    bool cancelled = false;
    QPointer<QNetworkReply> reply;
    std::shared_ptr<Completion> pause;
    Completion ended;
};

namespace {

// The network thread stops reading ahead once this much waits for us, so a
// slow disk holds the server back instead of filling the memory.
constexpr qint64 kReadBufferBytes = 1024 * 1024;

void logDownload(const QString &text) { log::tagged(QStringLiteral("Download"), text); }

// The file's writes, one after another, on a thread of their own: they
// never wait behind other work of the global pool.
QThreadPool &writerPool() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(10'000);
        return p;
    }();
    return *pool;
}

// Texts of network failures without Qt's error strings, which name the
// address (and with it the panel account).
QString networkFailure(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("the server closed the connection");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("host not found");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("the connection timed out");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("the secure connection could not be made");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("the network is not available");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("too many redirects");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("a redirect from https to http was refused");
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("a redirect to an address that cannot be downloaded");
    default: {
        const char *key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
        return QStringLiteral("network error ") + (key ? QString::fromLatin1(key) : QString::number(int(error)));
    }
    }
}

// --- the file, on the writer thread -----------------------------------------

struct Prepared {
    QString part;  // the ".part" file, created empty
    QString error; // empty on success
};

Prepared preparePart(QString folder, QString base, QString extension) {
    if (!QDir().mkpath(folder))
        return {{}, QStringLiteral("cannot create the downloads folder")};
    // A name is taken when it or its ".part" exists; NewOnly makes sure a
    // file that appeared meanwhile is never written into.
    for (int tries = 0; tries < 100; ++tries) {
        const QString target = firstFreeName(folder, base, extension);
        if (!isDirectlyInside(target, folder))
            return {{}, QStringLiteral("the file name leaves the downloads folder")};
        const QString part = target + QStringLiteral(".part");
        QFile file(part);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return {part, {}};
        if (!QFileInfo::exists(part))
            return {{}, QStringLiteral("cannot create the file: ") + file.errorString()};
    }
    return {{}, QStringLiteral("cannot find a free file name")};
}

// Unbuffered: each piece of the body is one write of its own, and what has
// arrived is on disk, not held back in the file's own buffer.
QString openPart(std::shared_ptr<QFile> file) {
    if (file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return {};
    return QStringLiteral("cannot open the file: ") + file->errorString();
}

QString appendChunk(std::shared_ptr<QFile> file, QByteArray chunk) {
    if (file->write(chunk) == chunk.size())
        return {};
    return QStringLiteral("cannot write the file: ") + file->errorString();
}

QString truncatePart(std::shared_ptr<QFile> file) {
    if (file->resize(0) && file->seek(0))
        return {};
    return QStringLiteral("cannot start the file again: ") + file->errorString();
}

QString closePart(std::shared_ptr<QFile> file) {
    if (!file->isOpen())
        return {};
    const bool flushed = file->flush() && ::fsync(file->handle()) == 0;
    const QString error = file->errorString();
    file->close();
    return flushed ? QString() : QStringLiteral("cannot write the file: ") + error;
}

void discardPart(std::shared_ptr<QFile> file) {
    if (file->isOpen())
        file->close();
    QFile::remove(file->fileName());
}

struct Placed {
    QString file;
    QString error;
};

// The finished ".part" takes its name, or the next free one when that name
// was taken meanwhile. A file already there is never replaced.
Placed placePart(QString part, QString folder, QString base, QString extension) {
    for (int tries = 0; tries < 100; ++tries) {
        QString target = part.chopped(5); // without ".part"
        if (QFileInfo::exists(target))
            target = firstFreeName(folder, base, extension);
        if (!isDirectlyInside(target, folder))
            return {{}, QStringLiteral("the file name leaves the downloads folder")};
        if (QFile::rename(part, target))
            return {target, {}};
        if (!QFileInfo::exists(target))
            return {{}, QStringLiteral("cannot rename the finished file")};
    }
    return {{}, QStringLiteral("cannot find a free file name")};
}

// --- one attempt ----------------------------------------------------------------

// Completes at the reply's next event (data, or its end); at once when data
// waits or the reply has ended.
QCoro::Task<> nextEvent(QNetworkReply *reply) {
    auto done = std::make_shared<Completion>();
    QObject context;
    QObject::connect(reply, &QIODevice::readyRead, &context, [done] { done->finish(); });
    QObject::connect(reply, &QNetworkReply::finished, &context, [done] { done->finish(); });
    if (reply->isFinished() || reply->bytesAvailable() > 0)
        co_return;
    QFuture<void> arrived = done->future();
    co_await arrived;
}

// The time limits of one attempt: until the request is out, the connect
// limit; then the longest silence of the server. Ends the reply when one
// runs out.
class AttemptWatch {
public:
    AttemptWatch(QNetworkReply *reply, Scheduler &scheduler, int connectMs, int silenceMs)
        : m_reply(reply), m_scheduler(scheduler), m_connectMs(connectMs), m_silenceMs(silenceMs) {
        m_lastMs = now();
        const auto heard = [this] {
            m_sent = true;
            m_lastMs = now();
        };
        QObject::connect(reply, &QNetworkReply::requestSent, &m_context, heard);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_context, heard);
        QObject::connect(reply, &QNetworkReply::downloadProgress, &m_context, heard);
        QObject::connect(reply, &QNetworkReply::redirected, &m_context, [this] {
            m_sent = false;
            m_lastMs = now();
        });
        m_tick = m_scheduler.periodic(250, [this] { check(); });
    }

    void stop() { m_tick.cancel(); }
    // The limit that ended the reply, as a text; empty when none did.
    QString expired() const { return m_expired; }

private:
    qint64 now() const { return m_scheduler.clock().nowMs(); }
    void check() {
        const int limit = m_sent ? m_silenceMs : m_connectMs;
        if (!m_reply || !m_expired.isEmpty() || limit <= 0 || now() - m_lastMs < limit)
            return;
        m_expired = m_sent ? QStringLiteral("no data for %1 ms").arg(limit)
                           : QStringLiteral("no connection within %1 ms").arg(limit);
        m_tick.cancel();
        QMetaObject::invokeMethod(m_reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    }

    QPointer<QNetworkReply> m_reply;
    Scheduler &m_scheduler;
    int m_connectMs;
    int m_silenceMs;
    bool m_sent = false;
    qint64 m_lastMs = 0;
    QString m_expired;
    TimerHandle m_tick;
    QObject m_context; // owns the connections; declared last, so it goes first
};

// What the attempts share: the file and the counts.
struct Transfer {
    std::shared_ptr<DownloadService::Run> run;
    std::shared_ptr<QFile> file;
    qint64 received = 0;
    std::optional<qint64> total;
    // The most the file ever held: an attempt makes progress only past it
    // (a server that ignores ranges and breaks off each time starts the file
    // again and again without getting anywhere).
    qint64 furthest = 0;
    DownloadProgressReporter reporter;
    DownloadService::ProgressFn onProgress;

    // A progress report, at most every 400 ms unless forced.
    void emitProgress(bool force) {
        if (std::optional<DownloadProgress> progress = reporter.offer(received, total, force)) {
            if (onProgress)
                onProgress(*progress);
        }
    }
};

struct AttemptEnd {
    bool gotData = false; // the file got further than ever before
    std::optional<QString> error; // how the body ended, when not at its end
};

std::optional<qint64> number(const QString &text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && value >= 0 ? std::optional<qint64>(value) : std::nullopt;
}

// "bytes <first>-<last>/<size>": the first byte and the size, when given.
struct ContentRange {
    std::optional<qint64> first;
    std::optional<qint64> size;
};

ContentRange contentRange(const QNetworkReply &reply) {
    const QString header = QString::fromLatin1(reply.rawHeader("Content-Range"));
    ContentRange range;
    static const QRegularExpression firstPattern(QStringLiteral("(\\d+)-\\d+"));
    static const QRegularExpression sizePattern(QStringLiteral("/(\\d+)"));
    if (const QRegularExpressionMatch m = firstPattern.match(header); m.hasMatch())
        range.first = number(m.captured(1));
    if (const QRegularExpressionMatch m = sizePattern.match(header); m.hasMatch())
        range.size = number(m.captured(1));
    return range;
}

std::optional<qint64> contentLength(const QNetworkReply &reply) {
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid() || length.toLongLong() <= 0)
        return std::nullopt;
    return length.toLongLong();
}

QString httpStatus(int status) { return QStringLiteral("HTTP ") + QString::number(status); }

// Reads the status of the reply and decides how its body joins the file.
// Throws DownloadException for a status that ends the download.
QCoro::Task<> takeStatus(Transfer &t, QNetworkReply &reply, qint64 from, int status) {
    if (from == 0) {
        if (status < 200 || status > 299)
            throw DownloadException(httpStatus(status));
        const ContentRange range = contentRange(reply);
        t.total = range.size ? range.size : contentLength(reply);
        co_return;
    }
    if (status == 200) {
        // The server ignored the range and sends the whole file: the file
        // starts again from its first byte.
        logDownload(QStringLiteral("resume at ") + QString::number(from) +
                    QStringLiteral(" bytes answered with the whole file - starting again"));
        QFuture<QString> truncating = QtConcurrent::run(&writerPool(), &truncatePart, t.file);
        const QString error = co_await truncating;
        if (!error.isEmpty())
            throw DownloadException(error);
        t.received = 0;
        t.total = contentLength(reply);
        co_return;
    }
    if (status != 206)
        throw DownloadException(httpStatus(status));
    const ContentRange range = contentRange(reply);
    if (range.first && *range.first != from)
        throw DownloadException(QStringLiteral("the server resumed at byte ") + QString::number(*range.first) +
                                QStringLiteral(" instead of ") + QString::number(from));
    if (range.size && t.total && *range.size != *t.total)
        throw DownloadException(QStringLiteral("the file changed on the server"));
    if (!t.total)
        t.total = range.size;
}

// The client of one attempt: its connections go with it.
std::unique_ptr<QNetworkAccessManager> newClient() {
    auto manager = std::make_unique<QNetworkAccessManager>();
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    manager->setAutoDeleteReplies(false);
    return manager;
}

QCoro::Task<AttemptEnd> runAttempt(Transfer &t, const DownloadService::Options &options, QString url) {
    std::unique_ptr<QNetworkAccessManager> manager = newClient();
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setMaximumRedirectsAllowed(options.maxRedirects);
    request.setRawHeader("User-Agent", DownloadService::kUserAgent);
    request.setRawHeader("Accept", "*/*");
    // The bytes as stored: no compressed transfer whose length differs.
    request.setRawHeader("Accept-Encoding", "identity");
    const qint64 from = t.received;
    if (from > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(from) + '-');

    std::unique_ptr<QNetworkReply> reply(manager->get(request));
    reply->setReadBufferSize(kReadBufferBytes);
    t.run->reply = reply.get();
    AttemptWatch watch(reply.get(), appScheduler(), options.connectTimeoutMs, options.silenceTimeoutMs);

    AttemptEnd end;
    bool statusTaken = false;
    bool noReply = false;
    std::exception_ptr failure;
    try {
        while (!t.run->cancelled) {
            const bool finished = reply->isFinished();
            if (!statusTaken && (reply->bytesAvailable() > 0 || finished)) {
                const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                // A redirect that was not followed leaves its own status:
                // the failure is the redirect, not that status.
                const QNetworkReply::NetworkError error = reply->error();
                if (finished && (error == QNetworkReply::TooManyRedirectsError ||
                                 error == QNetworkReply::InsecureRedirectError ||
                                 error == QNetworkReply::ProtocolUnknownError))
                    break;
                if (!status.isValid()) {
                    noReply = true;
                    break;
                }
                statusTaken = true;
                QCoro::Task<> taking = takeStatus(t, *reply, from, status.toInt());
                co_await taking;
                continue;
            }
            if (statusTaken && reply->bytesAvailable() > 0) {
                QByteArray chunk = reply->read(reply->bytesAvailable());
                if (t.run->cancelled)
                    break;
                const qint64 size = chunk.size();
                QFuture<QString> writing = QtConcurrent::run(&writerPool(), &appendChunk, t.file, std::move(chunk));
                const QString error = co_await writing;
                if (!error.isEmpty())
                    throw DownloadException(error);
                t.received += size;
                if (t.received > t.furthest) {
                    t.furthest = t.received;
                    end.gotData = true;
                }
                t.emitProgress(false);
                continue;
            }
            if (finished)
                break;
            QCoro::Task<> waiting = nextEvent(reply.get());
            co_await waiting;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    watch.stop();
    if (!watch.expired().isEmpty())
        end.error = watch.expired();
    else if (reply->error() != QNetworkReply::NoError)
        end.error = networkFailure(reply->error());
    else if (noReply)
        end.error = QStringLiteral("no HTTP reply");
    else if (!reply->isFinished())
        end.error = QStringLiteral("the download was stopped");
    // The connection goes with the client at once.
    t.run->reply = nullptr;
    if (!reply->isFinished())
        reply->abort();
    reply.reset();
    manager.reset();
    if (failure)
        std::rethrow_exception(failure);
    co_return end;
}

} // namespace

// --- records ---------------------------------------------------------------------

DownloadException::DownloadException(const QString &message, bool unsupported, bool cancelled)
    : AppError(message), m_unsupported(unsupported), m_cancelled(cancelled) {}

DownloadProgressReporter::DownloadProgressReporter(const Clock &clock)
    : m_clock(clock), m_startMs(clock.nowMs()), m_lastMs(m_startMs) {}

std::optional<DownloadProgress> DownloadProgressReporter::offer(qint64 received, std::optional<qint64> total,
                                                                bool force) {
    const qint64 now = m_clock.nowMs();
    if (!force && now - m_lastMs < kIntervalMs)
        return std::nullopt;
    m_lastMs = now;
    const double elapsed = double(now - m_startMs) / 1000.0;
    DownloadProgress progress;
    progress.received = received;
    progress.total = total;
    if (elapsed >= 1.0 && received > 0)
        progress.bytesPerSecond = double(received) / elapsed;
    if (total && *total > 0)
        progress.fraction = std::clamp(double(received) / double(*total), 0.0, 1.0);
    return progress;
}

// --- the service -----------------------------------------------------------------

DownloadService::DownloadService(QObject *parent) : DownloadService(Options{}, parent) {}

DownloadService::DownloadService(Options options, QObject *parent) : QObject(parent), m_options(options) {}

DownloadService::~DownloadService() { cancel(); }

QString DownloadService::ensureDirectory() {
    const QString folder = QDir(AppPaths::documentsSlugDir()).filePath(QStringLiteral("downloads"));
    if (!QDir().mkpath(folder))
        throw AppError(QStringLiteral("cannot create the downloads folder"));
    return folder;
}

void DownloadService::cancel() {
    if (!m_run)
        return;
    m_run->cancelled = true;
    if (m_run->reply)
        m_run->reply->abort();
    if (m_run->pause)
        m_run->pause->finish();
}

QFuture<void> DownloadService::ended() const {
    return m_run ? m_run->ended.future() : QtFuture::makeReadyFuture();
}

QFuture<void> DownloadService::fileWritesDone() {
    // Waited for on a worker: the UI thread never blocks on the disk.
    return QtConcurrent::run([] { writerPool().waitForDone(); });
}

QCoro::Task<DownloadResult> DownloadService::download(ProgressFn onProgress, QString title, QString url) {
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw DownloadException(QStringLiteral("only http and https addresses can be downloaded"), true);
    const QString extension = extensionFromUrl(url);
    if (extension == QLatin1String("m3u8") || extension == QLatin1String("m3u"))
        throw DownloadException(QStringLiteral("HLS / playlist"), true);

    cancel(); // the one before ends as cancelled; this one starts afresh
    auto run = std::make_shared<Run>();
    m_run = run;
    QPointer<DownloadService> self(this);
    QCoro::Task<DownloadResult> running = runDownload(run, std::move(onProgress), title, url);
    std::exception_ptr failure;
    DownloadResult result;
    try {
        result = co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    run->ended.finish(); // the partial file is gone, or the file is in place
    if (self && self->m_run == run)
        self->m_run.reset();
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

QCoro::Task<DownloadResult> DownloadService::runDownload(std::shared_ptr<Run> run, ProgressFn onProgress,
                                                         QString title, QString url) {
    const Options options = m_options; // the service may go while this runs
    const QString extension = extensionFromUrl(url);
    const QString slug = AppConfig::instance().slug;
    const QString folder = QDir(AppPaths::documentsSlugDir()).filePath(QStringLiteral("downloads"));
    const QString base = sanitize(title, slug);

    // A folder or a name that cannot be had is no download failure of its own.
    QFuture<Prepared> preparing = QtConcurrent::run(&writerPool(), &preparePart, folder, base, extension);
    const Prepared prepared = co_await preparing;
    if (!prepared.error.isEmpty())
        throw AppError(prepared.error);

    Transfer t{run, std::make_shared<QFile>(prepared.part), 0, std::nullopt, 0, DownloadProgressReporter(appClock()),
               std::move(onProgress)};
    int attempts = 0;
    int resumesWithoutProgress = 0;
    std::optional<QString> lastError;
    bool endedAtItsEnd = false;
    std::exception_ptr failure;
    try {
        QFuture<QString> opening = QtConcurrent::run(&writerPool(), &openPart, t.file);
        const QString openError = co_await opening;
        if (!openError.isEmpty())
            throw DownloadException(openError);

        while (!run->cancelled) {
            if (attempts >= options.maxAttempts) {
                logDownload(QStringLiteral("max attempts reached at ") + QString::number(t.received) +
                            QStringLiteral(" bytes"));
                break;
            }
            ++attempts;
            QCoro::Task<AttemptEnd> attempting = runAttempt(t, options, url);
            const AttemptEnd end = co_await attempting;
            if (run->cancelled)
                break;
            endedAtItsEnd = !end.error;
            if (end.error)
                lastError = end.error;
            if (t.total ? t.received >= *t.total : endedAtItsEnd)
                break;
            if (end.gotData) {
                resumesWithoutProgress = 0;
            } else if (attempts == 1) {
                // Nothing arrived and there is nothing to resume.
                if (end.error)
                    throw DownloadException(*end.error);
                break;
            } else if (++resumesWithoutProgress >= options.maxResumesWithoutProgress) {
                break;
            }
            // cancel() ends the pause early.
            run->pause = std::make_shared<Completion>();
            const TimerHandle resume =
                appScheduler().singleShot(options.resumeDelayMs, [pause = run->pause] { pause->finish(); });
            const QFuture<void> pausing = run->pause->future();
            co_await pausing;
            run->pause.reset();
        }

        t.emitProgress(true);
        QFuture<QString> closing = QtConcurrent::run(&writerPool(), &closePart, t.file);
        const QString closeError = co_await closing;
        if (run->cancelled)
            throw DownloadException(QStringLiteral("cancelled"), false, true);
        logDownload(QStringLiteral("done received=") + QString::number(t.received) + QStringLiteral(" total=") +
                    (t.total ? QString::number(*t.total) : QStringLiteral("?")) + QStringLiteral(" attempts=") +
                    QString::number(attempts));
        if (!closeError.isEmpty())
            throw DownloadException(closeError);
        // Complete means every announced byte, or, without an announced
        // size, a body that ended at its end.
        const bool complete = t.total ? t.received == *t.total : endedAtItsEnd;
        if (!complete) {
            throw DownloadException(lastError.value_or(QStringLiteral("incomplete (") + QString::number(t.received) +
                                                       QStringLiteral(" bytes)")));
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        QFuture<void> discarding = QtConcurrent::run(&writerPool(), &discardPart, t.file);
        co_await discarding;
        try {
            std::rethrow_exception(failure);
        } catch (const DownloadException &) {
            if (run->cancelled)
                throw DownloadException(QStringLiteral("cancelled"), false, true);
            throw;
        } catch (const AppError &e) {
            if (run->cancelled)
                throw DownloadException(QStringLiteral("cancelled"), false, true);
            logDownload(QStringLiteral("fatal err=") + e.message() + QStringLiteral(" received=") +
                        QString::number(t.received));
            throw DownloadException(e.message());
        } catch (const std::exception &e) {
            if (run->cancelled)
                throw DownloadException(QStringLiteral("cancelled"), false, true);
            logDownload(QStringLiteral("fatal err=") + QString::fromLocal8Bit(e.what()) +
                        QStringLiteral(" received=") + QString::number(t.received));
            throw DownloadException(QString::fromLocal8Bit(e.what()));
        }
    }

    QFuture<Placed> placing = QtConcurrent::run(&writerPool(), &placePart, prepared.part, folder, base, extension);
    const Placed placed = co_await placing;
    if (!placed.error.isEmpty()) {
        QFuture<void> discarding = QtConcurrent::run(&writerPool(), &discardPart, t.file);
        co_await discarding;
        throw DownloadException(placed.error);
    }
    co_return DownloadResult{placed.file};
}

} // namespace morvet
