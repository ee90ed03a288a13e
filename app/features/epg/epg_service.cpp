#include "features/epg/epg_service.h"

#include "core/config/app_config.h"
#include "core/db/app_database.h"
#include "core/db/sqlite_connection.h"
#include "core/network/http_client.h"
#include "core/utils/log.h"
#include "features/epg/xmltv_parser.h"
#include "features/sources/xtream_api.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <exception>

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

// One transaction: the source's rows out, the programmes in.
QCoro::Task<> store(AppDatabase &db, QString sourceId, Programs programs) {
    const qsizetype count = programs->size();
    auto block = [sourceId, programs, count](Transaction &tx) -> QCoro::Task<> {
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

// The stored rows, one guide per source, built on the database worker as
// the rows are read.
class StoredGuides {
public:
    void add(const SqliteStatement &row) {
        const QByteArrayView source = row.textBytes(0);
        if (!m_last || QByteArrayView(m_lastId) != source) {
            m_last = nullptr;
            for (auto &[id, builder] : m_builders) {
                if (QByteArrayView(id) == source)
                    m_last = builder.get();
            }
            if (!m_last) {
                m_builders.emplace_back(source.toByteArray(),
                                        std::make_unique<EpgGuideBuilder>(QString::fromUtf8(source)));
                m_last = m_builders.back().second.get();
            }
            m_lastId = source.toByteArray();
        }
        m_last->addStored(row.textBytes(1), row.int64(2) * 1000, row.int64(3) * 1000, row.textBytes(4),
                          row.textBytes(5), row.textBytes(6));
    }

    EpgSnapshot finish() {
        std::vector<EpgSourceGuidePtr> guides;
        for (auto &entry : m_builders)
            guides.push_back(entry.second->finish());
        m_builders.clear();
        return EpgSnapshot::fromGuides(std::move(guides));
    }

private:
    std::vector<std::pair<QByteArray, std::unique_ptr<EpgGuideBuilder>>> m_builders;
    EpgGuideBuilder *m_last = nullptr;
    QByteArray m_lastId;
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

EpgService::EpgService(HttpClient &http, AppDatabase &db) : m_http(http), m_db(db) {}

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
    const QString sourceId = source->id();

    HttpRequest request;
    request.url = QUrl(*endpoint);
    request.responseType = ResponseType::PlainText;
    request.receiveTimeoutMs = kReceiveTimeoutMs;
    request.sendTimeoutMs = kSendTimeoutMs;
    auto getting = m_http.get(std::move(request));
    HttpResponse response = co_await getting;
    ensureAlive(alive);
    if (response.body.isEmpty())
        co_return EpgFetch{EpgFetch::Outcome::EmptyBody, nullptr};

    // The body goes to the reader whole (its last reference is dropped
    // there); its opening stays for the check below.
    const QByteArray opening = response.body.left(4096);
    auto parsing = XmltvParser::parseAsync(std::move(response.body));
    QList<EpgProgram> parsed = co_await parsing;
    ensureAlive(alive);
    // A page that reads as XML but is no guide (a panel's HTML error page)
    // must not empty the stored guide.
    if (parsed.isEmpty() && !hasXmltvRoot(opening))
        throw EpgReplyError(QStringLiteral("The guide reply is not an XMLTV document"));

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
    QFuture<EpgSnapshot> finishing = QtConcurrent::run([guides] { return guides->finish(); });
    co_return co_await finishing;
}

} // namespace morvet
