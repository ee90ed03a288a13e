#pragma once

// Fetching, storing and loading the programme guide. One source's XMLTV
// document is fetched from its guide address, read on a worker, stored in
// epg_programs (the source's rows replaced in one transaction) and made into
// that source's compact guide (EpgSourceGuide) at the same time; the whole
// table is loaded back into a snapshot. Guide addresses of panel sources
// carry the password: every error text is redacted (AppError).

#include "core/network/http_client.h"
#include "core/utils/app_error.h"
#include "features/epg/epg_program.h"
#include "features/epg/epg_snapshot.h"
#include "features/sources/iptv_source.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace morvet {

class AppDatabase;
class HttpClient;

// A guide reply that is no XMLTV document (an HTML page, for example).
class EpgReplyError : public AppError {
public:
    using AppError::AppError;
};

// What one source's fetch came to.
struct EpgFetch {
    enum class Outcome {
        NoGuide,   // the source has no guide address; nothing was requested
        EmptyBody, // the reply was empty; the stored programmes stay
        Replaced,  // the stored programmes were replaced by the document's
    };
    Outcome outcome = Outcome::NoGuide;
    // Replaced: the new guide; null when the document held no programme.
    EpgSourceGuidePtr guide;

    qsizetype channelCount() const { return guide ? guide->channelCount() : 0; }
};

class EpgService {
public:
    static constexpr int kReceiveTimeoutMs = 90'000;
    static constexpr int kSendTimeoutMs = 30'000;

    EpgService(HttpClient &http, AppDatabase &db);

    // The panel's guide address ("<server>/xmltv.php?username=..&password=..",
    // both encoded), an M3U source's trimmed guide address when it has a
    // non-blank one (a web address, or the path of a file on this computer
    // when it does not begin with "http"), else none.
    static std::optional<QString> endpointFor(const IptvSource &source);

    // Fetches (or, for a file, reads) the source's guide, plain or
    // gzip-compressed, and replaces its stored programmes. Fails (nothing
    // stored, nothing replaced) when the request fails (its owner is the
    // source), the file cannot be read, the document is not well-formed, is
    // no XMLTV document, inflates beyond its bound (GuideTooLargeError), or
    // the database refuses the rows. A download's file is removed before
    // the fetch ends.
    QCoro::Task<EpgFetch> fetchFor(IptvSourcePtr source);

    // Every stored programme, whatever its source, as a snapshot (sources
    // and channels in the order the table gives them first).
    QCoro::Task<EpgSnapshot> loadCached();

    // In one transaction: deletes the source's rows, then writes one row per
    // programme in list order (of two with the same channel and start, the
    // later one stays). Logs "EPG persisted source=<id> programs=<count>".
    QCoro::Task<> replaceForSource(QString sourceId, QList<EpgProgram> programs);

private:
    // Fetches the guide into bodyPath with the request (none: reads the
    // file at bodyPath), then reads and stores it.
    QCoro::Task<EpgFetch> readGuide(QString sourceId, QString bodyPath, std::optional<HttpRequest> request);
    static void ensureAlive(const std::weak_ptr<const bool> &alive);

    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
    HttpClient &m_http;
    AppDatabase &m_db;
};

// True when the document's root element is "tv" (after an optional byte
// order mark, XML declaration, comments and document type).
bool hasXmltvRoot(QByteArrayView document);

} // namespace morvet
