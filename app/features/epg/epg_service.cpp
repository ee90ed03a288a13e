#include "features/epg/epg_service.h"

#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/db/app_database.h"
#include "core/db/sqlite_connection.h"
#include "core/network/http_client.h"
#include "core/utils/log.h"
#include "core/utils/on_worker.h"
#include "features/epg/gzip_reader.h"
#include "features/epg/guide_download.h"
#include "features/epg/xmltv_parser.h"
#include "features/sources/m3u_playlist_loader.h"
#include "features/sources/source_repository.h"
#include "features/sources/xtream_api.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>

namespace morvet {

namespace {

using Programs = std::shared_ptr<QList<EpgProgram>>;

QString prefix() { return QLatin1Char('[') + AppConfig::instance().appName + QStringLiteral("] "); }

EpgSourceGuidePtr buildGuide(const QString &sourceId, const QList<EpgProgram> &programs) {
    EpgGuideBuilder builder(sourceId);
    for (const EpgProgram &program : programs)
        builder.add(program);
    return builder.finish();
}

// Lets the last reference to a big list go on a worker: freeing hundreds
// of thousands of records takes the UI thread too long.
void releaseOnWorker(QList<EpgProgram> programs) {
    if (programs.isEmpty())
        return;
    QThreadPool::globalInstance()->start([list = std::move(programs)]() mutable { list = QList<EpgProgram>(); });
}

// Lets a download go on a worker: its file is removed, then every one that
// no fetch holds (left by a run that ended in the middle of a fetch).
void releaseDownload(std::shared_ptr<GuideDownload> download) {
    QThreadPool::globalInstance()->start([download = std::move(download)]() mutable {
        download.reset();
        GuideDownload::removeUnowned();
    });
}

EpgProgramsCompanion rowOf(const QString &sourceId, const EpgProgram &program) {
    EpgProgramsCompanion row;
    row.sourceId = sourceId;
    row.channelId = program.channelId();
    row.start = QDateTime::fromMSecsSinceEpoch(program.startMs(), Qt::UTC);
    row.stop = QDateTime::fromMSecsSinceEpoch(program.stopMs(), Qt::UTC);
    row.title = program.title();
    row.description = program.description().isNull() ? Value<QString>(std::nullopt) : Value<QString>(program.description());
    row.categoriesCsv = program.categories().isEmpty() ? Value<QString>(std::nullopt)
                                                       : Value<QString>(program.categories().join(QLatin1Char('|')));
    return row;
}

// One transaction: the source's rows out, the programmes in; nothing when
// the source was deleted meanwhile (SourceGoneError).
QCoro::Task<> store(AppDatabase &db, QString sourceId, Programs programs) {
    const qsizetype count = programs->size();
    auto block = [sourceId, programs, count](Transaction &tx) -> QCoro::Task<> {
        auto fence = SourceGoneError::ensureListed(tx, sourceId);
        co_await fence;
        auto removing = tx.deleteWhere(eq(&EpgProgramRow::sourceId, sourceId));
        co_await removing;
        std::function<EpgProgramsCompanion(qsizetype)> rowAt = [sourceId, programs](qsizetype i) {
            return rowOf(sourceId, programs->at(i));
        };
        auto inserting = tx.insertAllOrReplaceEach(count, std::move(rowAt));
        co_await inserting;
    };
    auto replacing = db.transaction(block);
    co_await replacing;
    log::raw(prefix() + QStringLiteral("EPG persisted source=") + sourceId + QStringLiteral(" programs=") +
             QString::number(count));
}

// The stored rows, one guide per source. The database worker only copies
// each row's bytes into chunks as it steps; the guides are built from the
// chunks, in order, on a pool thread meanwhile, so the worker is soon free
// for the statements queued behind the read.
class StoredGuides : public std::enable_shared_from_this<StoredGuides> {
public:
    // On the database worker, row by row.
    void add(const SqliteStatement &row) {
        const QByteArrayView source = row.textBytes(0);
        if (m_sources.empty() || QByteArrayView(m_sources[m_lastSource]) != source) {
            const auto found = std::find_if(m_sources.begin(), m_sources.end(),
                                            [&](const QByteArray &id) { return QByteArrayView(id) == source; });
            m_lastSource = quint32(found - m_sources.begin());
            if (found == m_sources.end()) {
                m_sources.push_back(source.toByteArray());
                m_chunk->push_back(kNewSource);
                putText(source);
            }
        }
        m_chunk->push_back(kRow);
        putNumber(m_lastSource);
        putText(row.textBytes(1));
        putNumber(row.int64(2) * 1000);
        putNumber(row.int64(3) * 1000);
        putText(row.textBytes(4));
        putText(row.textBytes(5));
        putText(row.textBytes(6));
        if (m_chunk->size() >= kChunkBytes)
            submit();
    }

    // After the last row: the snapshot, once every chunk is built.
    QFuture<EpgSnapshot> finish() {
        submit();
        auto self = shared_from_this();
        return m_chain.then(QtFuture::Launch::Async, [self] {
            std::vector<EpgSourceGuidePtr> guides;
            for (auto &builder : self->m_builders)
                guides.push_back(builder->finish());
            self->m_builders.clear();
            return EpgSnapshot::fromGuides(std::move(guides));
        });
    }

private:
    static constexpr char kNewSource = 'S';
    static constexpr char kRow = 'R';
    static constexpr size_t kChunkBytes = size_t(4) << 20;
    static constexpr quint32 kNull = 0xffffffffu;
    using Chunk = std::shared_ptr<PodBuffer<char>>;

    template <class T>
    void putNumber(T value) {
        m_chunk->append(reinterpret_cast<const char *>(&value), sizeof(T));
    }
    void putText(QByteArrayView text) {
        putNumber(text.data() ? quint32(text.size()) : kNull);
        m_chunk->append(text.data(), size_t(text.size()));
    }
    template <class T>
    static T takeNumber(const char *&at) {
        T value;
        std::memcpy(&value, at, sizeof(T));
        at += sizeof(T);
        return value;
    }
    static QByteArrayView takeText(const char *&at) {
        const quint32 size = takeNumber<quint32>(at);
        if (size == kNull)
            return {};
        const QByteArrayView text(at, qsizetype(size));
        at += size;
        return text;
    }

    // Hands the chunk to the building chain and takes an empty one.
    void submit() {
        if (m_chunk->empty())
            return;
        auto self = shared_from_this();
        m_chain = m_chain.then(QtFuture::Launch::Async, [self, chunk = std::move(m_chunk)] { self->build(chunk); });
        const std::lock_guard lock(m_mutex);
        if (m_spare.empty()) {
            m_chunk = std::make_shared<PodBuffer<char>>();
        } else {
            m_chunk = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }

    // On the building thread, chunk after chunk.
    void build(const Chunk &chunk) {
        const char *at = chunk->data();
        const char *end = at + chunk->size();
        while (at < end) {
            if (*at++ == kNewSource) {
                m_builders.push_back(std::make_unique<EpgGuideBuilder>(QString::fromUtf8(takeText(at))));
                continue;
            }
            EpgGuideBuilder &builder = *m_builders[takeNumber<quint32>(at)];
            const QByteArrayView channel = takeText(at);
            const qint64 start = takeNumber<qint64>(at);
            const qint64 stop = takeNumber<qint64>(at);
            const QByteArrayView title = takeText(at);
            const QByteArrayView description = takeText(at);
            const QByteArrayView categories = takeText(at);
            builder.addStored(channel, start, stop, title, description, categories);
        }
        chunk->resize(0);
        const std::lock_guard lock(m_mutex);
        m_spare.push_back(chunk);
    }

    // Reading side (the database worker, then the caller).
    Chunk m_chunk = std::make_shared<PodBuffer<char>>();
    std::vector<QByteArray> m_sources;
    quint32 m_lastSource = 0;
    QFuture<void> m_chain = QtFuture::makeReadyFuture();
    // Building side.
    std::vector<std::unique_ptr<EpgGuideBuilder>> m_builders;
    // Chunks built and ready to be filled again.
    std::mutex m_mutex;
    std::vector<Chunk> m_spare;
};

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

bool hasXmltvRoot(QByteArrayView document) {
    QByteArrayView rest = document;
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    for (;;) {
        while (!rest.isEmpty() && isXmlSpace(rest.front()))
            rest = rest.sliced(1);
        if (!rest.startsWith('<'))
            return false;
        qsizetype end = -1;
        if (rest.startsWith("<?")) {
            end = rest.indexOf("?>");
            end = end < 0 ? -1 : end + 2;
        } else if (rest.startsWith("<!--")) {
            end = rest.indexOf("-->");
            end = end < 0 ? -1 : end + 3;
        } else if (rest.startsWith("<!")) {
            // A document type, perhaps with an internal subset in brackets.
            const qsizetype open = rest.indexOf('[');
            const qsizetype close = rest.indexOf('>');
            if (open >= 0 && open < close) {
                const qsizetype subsetEnd = rest.indexOf(']', open);
                end = subsetEnd < 0 ? -1 : rest.indexOf('>', subsetEnd);
            } else {
                end = close;
            }
            end = end < 0 ? -1 : end + 1;
        } else {
            qsizetype n = 1;
            while (n < rest.size() && !isXmlSpace(rest[n]) && rest[n] != '>' && rest[n] != '/')
                ++n;
            return rest.sliced(1, n - 1) == QByteArrayView("tv");
        }
        if (end < 0)
            return false;
        rest = rest.sliced(end);
    }
}

EpgService::EpgService(HttpClient &http, AppDatabase &db) : m_http(http), m_db(db) {
    // The downloads a killed run left behind go at start.
    QThreadPool::globalInstance()->start([] { GuideDownload::removeUnowned(); });
}

void EpgService::ensureAlive(const std::weak_ptr<const bool> &alive) {
    if (alive.expired())
        throw AppError(QStringLiteral("The guide service was closed"));
}

std::optional<QString> EpgService::endpointFor(const IptvSource &source) {
    if (const auto *xtream = dynamic_cast<const XtreamSource *>(&source))
        return XtreamApi::guideUrl(*xtream);
    if (const auto *m3u = dynamic_cast<const M3uSource *>(&source)) {
        const QString address = m3u->epgUrl().trimmed();
        if (!address.isEmpty())
            return address;
    }
    return std::nullopt;
}

QCoro::Task<EpgFetch> EpgService::fetchFor(IptvSourcePtr source) {
    const std::weak_ptr<const bool> alive = m_alive;
    const std::optional<QString> endpoint = endpointFor(*source);
    if (!endpoint)
        co_return EpgFetch{};
    // A guide address that does not begin with "http" is a file on this
    // computer, read where it is.
    if (!M3uPlaylistLoader::isWebAddress(*endpoint)) {
        auto reading = readGuide(source->id(), *endpoint, std::nullopt);
        co_return co_await reading;
    }

    // A guide can be hundreds of megabytes: it goes to a file of its own as
    // it arrives and is read from there through a small window, never held
    // whole in memory. The file goes once the fetch has ended, however.
    auto making = onWorker([] { return std::shared_ptr<GuideDownload>(GuideDownload::create()); });
    std::shared_ptr<GuideDownload> download = co_await making;
    // Should this fetch never resume (the run ends in the middle of it), the
    // next start removes the file.
    auto leaving = qScopeGuard([&download] {
        if (download)
            releaseDownload(std::move(download));
    });
    // The run may have ended while the file was made: then neither this
    // service nor its client is there any more.
    ensureAlive(alive);
    std::exception_ptr failure;
    EpgFetch fetched;
    try {
        HttpRequest request;
        request.url = QUrl(*endpoint);
        request.responseType = ResponseType::PlainText;
        request.receiveTimeoutMs = kReceiveTimeoutMs;
        request.sendTimeoutMs = kSendTimeoutMs;
        request.bulk = true;
        request.owner = source->id(); // ended when the source is deleted
        auto reading = readGuide(source->id(), download->path(), std::move(request));
        fetched = co_await reading;
    } catch (...) {
        failure = std::current_exception();
    }
    // Gone before the fetch ends, whatever its outcome.
    leaving.dismiss();
    auto removing = onWorker([download = std::move(download)]() mutable {
        download.reset();
        return GuideDownload::removeUnowned();
    });
    co_await removing;
    if (failure)
        std::rethrow_exception(failure);
    co_return fetched;
}

QCoro::Task<EpgFetch> EpgService::readGuide(QString sourceId, QString bodyPath, std::optional<HttpRequest> request) {
    const std::weak_ptr<const bool> alive = m_alive;
    qint64 bodyBytes = 0;
    if (!request) {
        // A missing file is read all the same, so that its failure says so.
        auto sizing = onWorker([bodyPath] {
            const QFileInfo file(bodyPath);
            return file.exists() ? file.size() : qint64(-1);
        });
        bodyBytes = co_await sizing;
    } else {
        request->bodyFile = bodyPath;
        auto getting = m_http.get(std::move(*request));
        const HttpResponse response = co_await getting;
        bodyBytes = response.bodyBytes;
    }
    ensureAlive(alive);
    if (bodyBytes == 0)
        co_return EpgFetch{EpgFetch::Outcome::EmptyBody, nullptr};

    // Plain or gzip-compressed, whatever the address or the reply's type
    // says (the file's first bytes tell).
    auto parsing = XmltvParser::parseFileAsync(bodyPath);
    QList<EpgProgram> parsed = co_await parsing;
    ensureAlive(alive);
    // A page that reads as XML but is no guide (a panel's HTML error page)
    // must not empty the stored guide: its opening tells.
    if (parsed.isEmpty()) {
        auto reading = onWorker([bodyPath] {
            try {
                GuideFile file(bodyPath);
                return file.device().read(4096);
            } catch (const XmltvError &) {
                return QByteArray();
            }
        });
        const QByteArray opening = co_await reading;
        ensureAlive(alive);
        if (!hasXmltvRoot(opening))
            throw EpgReplyError(QStringLiteral("The guide reply is not an XMLTV document"));
    }

    auto programs = std::make_shared<QList<EpgProgram>>(std::move(parsed));
    QFuture<EpgSourceGuidePtr> building =
        QtConcurrent::run([sourceId, programs] { return buildGuide(sourceId, *programs); });
    std::exception_ptr storeError;
    try {
        auto storing = store(m_db, sourceId, programs);
        co_await storing;
    } catch (...) {
        storeError = std::current_exception();
    }
    EpgSourceGuidePtr guide = co_await building;
    building = QFuture<EpgSourceGuidePtr>();
    // Nothing reads the list any more.
    releaseOnWorker(std::move(*programs));
    if (storeError)
        std::rethrow_exception(storeError);
    ensureAlive(alive);
    co_return EpgFetch{EpgFetch::Outcome::Replaced, std::move(guide)};
}

QCoro::Task<> EpgService::replaceForSource(QString sourceId, QList<EpgProgram> programs) {
    auto holder = std::make_shared<QList<EpgProgram>>(std::move(programs));
    auto storing = store(m_db, std::move(sourceId), holder);
    co_await storing;
}

QCoro::Task<EpgSnapshot> EpgService::loadCached() {
    const std::weak_ptr<const bool> alive = m_alive;
    auto guides = std::make_shared<StoredGuides>();
    std::function<void(const SqliteStatement &)> row = [guides](const SqliteStatement &statement) {
        guides->add(statement);
    };
    auto reading = m_db.forEachRow(QStringLiteral("SELECT source_id, channel_id, start, stop, title, description, "
                                                  "categories_csv FROM epg_programs"),
                                   {}, std::move(row));
    co_await reading;
    ensureAlive(alive);
    QFuture<EpgSnapshot> finishing = guides->finish();
    co_return co_await finishing;
}

} // namespace morvet
