#pragma once

#include "core/state/clock.h"
#include "core/utils/app_error.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;

namespace morvet {

// One progress report of a running download.
struct DownloadProgress {
    qint64 received = 0;                  // bytes written so far
    std::optional<qint64> total;          // the announced size
    std::optional<double> fraction;       // received / total, 0 to 1
    std::optional<double> bytesPerSecond; // the average since the start, from its first second on

    bool operator==(const DownloadProgress &) const = default;
};

// A download that finished: the saved file.
struct DownloadResult {
    QString file;
};

// Why a download did not save a file. The message is safe to show.
class DownloadException : public AppError {
public:
    explicit DownloadException(const QString &message, bool unsupported = false, bool cancelled = false);

    bool unsupported() const { return m_unsupported; } // the address cannot be downloaded
    bool cancelled() const { return m_cancelled; }     // the user stopped it
    QString toString() const { return QStringLiteral("DownloadException(") + message() + QLatin1Char(')'); }

private:
    bool m_unsupported;
    bool m_cancelled;
};

// Decides which progress reports go out: at most one every 400 ms on the
// clock (the first 400 ms after the start), plus the forced last one. The
// speed is the average since the start, known from the first second on.
class DownloadProgressReporter {
public:
    static constexpr qint64 kIntervalMs = 400;

    explicit DownloadProgressReporter(const Clock &clock);
    std::optional<DownloadProgress> offer(qint64 received, std::optional<qint64> total, bool force = false);

private:
    const Clock &m_clock;
    qint64 m_startMs;
    qint64 m_lastMs;
};

// Saves a movie or an episode as "<documents>/<slug>/downloads/<title>.<ext>"
// with plain GET requests: the body is streamed into "<name>.part" (written
// on a worker, never held whole in memory), an interrupted body is resumed
// with a Range request 200 ms later, and the file is renamed to its name
// only once every announced byte is in. A resume answered with the whole
// file (200) starts the file again. A failed or cancelled download leaves
// neither the ".part" nor a file under the final name.
//
// Only http and https addresses are fetched; HLS playlists (.m3u8, .m3u)
// are refused before anything is written. No log line names the address.
// Timers and time come from the AppScope's Scheduler and Clock.
class DownloadService : public QObject {
    Q_OBJECT
public:
    using ProgressFn = std::function<void(const DownloadProgress &)>;

    struct Options {
        int connectTimeoutMs = 15'000; // until the request is out
        int silenceTimeoutMs = 30'000; // the longest wait for more of the body
        qint64 resumeDelayMs = 200;
        int maxAttempts = 10'000;
        // Resumes in a row that brought nothing: then the download has failed.
        int maxResumesWithoutProgress = 3;
        int maxRedirects = 8;
    };

    static inline const QByteArray kUserAgent = QByteArrayLiteral("VLC/3.0.20 LibVLC/3.0.20");

    explicit DownloadService(QObject *parent = nullptr);
    explicit DownloadService(Options options, QObject *parent = nullptr);
    ~DownloadService() override;

    // Fails with DownloadException (refused address, bad status, incomplete,
    // cancelled, connection, disk); a downloads folder that cannot be made
    // fails with a plain AppError. A download already running is cancelled.
    QCoro::Task<DownloadResult> download(ProgressFn onProgress, QString title, QString url);

    // Stops the running download: its connection closes at once and it
    // ends as cancelled. Nothing when none runs.
    void cancel();
    bool isRunning() const { return static_cast<bool>(m_run); }
    // Completes when the running download has ended (its partial file
    // removed after a cancel); at once when none runs.
    QFuture<void> ended() const;

    // Completes once every file write of the downloads queued so far has
    // ended (the exit road waits for it before the process ends).
    static QFuture<void> fileWritesDone();

    // "<documents>/<slug>/downloads", made with its parents when missing.
    static QString ensureDirectory();

    struct Run; // one download's state, shared with cancel()

private:
    QCoro::Task<DownloadResult> runDownload(std::shared_ptr<Run> run, ProgressFn onProgress, QString title,
                                            QString url);

    Options m_options;
    std::shared_ptr<Run> m_run;
};

} // namespace morvet
