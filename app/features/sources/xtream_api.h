#pragma once

#include "core/network/http_client.h"
#include "core/network/json_list.h"
#include "core/utils/app_error.h"
#include "features/sources/iptv_source.h"
#include "features/sources/media_category.h"
#include "features/sources/media_detail.h"
#include "features/sources/media_item.h"
#include "features/sources/media_kind.h"
#include "features/sources/series_detail.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

namespace morvet {

// A panel list request ("get_live_streams", ...) whose reply is not a list:
// an error object, an HTML page, a word like "Blocked" or an empty body. An
// empty list "[]" and an empty object "{}" are valid empty lists, not errors.
// A reply that says the account was refused ({"user_info":{"auth":0}}, what
// panels send for a wrong user name or password) is told apart.
class PanelReplyError : public AppError {
public:
    enum class Reason { NotAList, AccessRefused };
    explicit PanelReplyError(const QString &message, Reason reason = Reason::NotAList)
        : AppError(message), m_reason(reason) {}
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

// A panel field that must be a text (or absent) holds another JSON type,
// e.g. a number in "stream_icon" or a list in "cast". Fails the whole
// operation; no partial list is returned.
class PanelFormatError : public AppError {
public:
    using AppError::AppError;
};

// The panel refused the account: a detail request answered with the
// account object saying "auth": 0 instead of the detail.
class PanelAuthError : public AppError {
public:
    using AppError::AppError;
};

// The account as the profile screen shows it.
struct XtreamAccountInfo {
    QString username;
    QString status;                       // null when absent
    bool isTrial = false;
    QDateTime expiresAt;                  // local time; invalid when absent
    std::optional<int> maxConnections;
    std::optional<int> activeConnections;
    QStringList allowedOutputFormats;
    QString serverUrl;                    // null when absent
    QString timezone;                     // null when absent
};

// How the stream addresses of panel items are written.
//
//   Complete: "<server>/live/<user>/<password>/123.ts", user name and
//             password percent-encoded, the address the player opens.
//   Template: "<server>/live/{username}/{password}/123.ts", no credentials;
//             this is what the catalogue stores. completeStreamUrl() turns
//             a template into the complete address when it is read.
//
// For every input, completeStreamUrl(streamTemplate(...), user, pass) ==
// streamUrl(...). Playlist addresses of a panel account are stored the same
// way (accountStreamTemplate).
enum class StreamAddresses { Complete, Template };

// The client of an Xtream-style panel: category, channel, movie and series
// lists, movie and series details, the account, and the stream and guide
// addresses. Holds nothing but the HTTP client; every request is a GET with
// the client's defaults (a status outside 200-299 fails with HttpError).
//
// The server address is the source's address with one trailing "/" removed.
// Lists are mapped into records on a worker thread. Sources are taken by
// value, so a caller's temporary may go away while a request runs.
class XtreamApi {
public:
    XtreamApi(); // the shared client, httpClient()
    explicit XtreamApi(HttpClient &http);

    // Lists: throw PanelReplyError when the reply is not a list, HttpError
    // on network and status failures, PanelFormatError on a wrongly typed
    // text field.
    QCoro::Task<QList<MediaCategory>> liveCategories(XtreamSource source);
    QCoro::Task<QList<MediaCategory>> vodCategories(XtreamSource source);
    QCoro::Task<QList<MediaCategory>> seriesCategories(XtreamSource source);
    QCoro::Task<QList<MediaItem>> liveStreams(XtreamSource source, StreamAddresses addresses = StreamAddresses::Complete);
    QCoro::Task<QList<MediaItem>> vodStreams(XtreamSource source, StreamAddresses addresses = StreamAddresses::Complete);
    QCoro::Task<QList<MediaItem>> seriesList(XtreamSource source, StreamAddresses addresses = StreamAddresses::Complete);

    // Category id -> name: the items of a list carry the name of their
    // category as they are read (none when it is missing here or empty).
    using CategoryNames = QHash<QString, QString>;
    // One list of a kind (Live, Movie or Series) fetched, with the failures of
    // the calls above; its entries are being read into items on a worker
    // meanwhile (await `items`), so that the next list can be fetched.
    struct StreamsReading {
        QCoro::Task<QList<MediaItem>> items;
    };
    QCoro::Task<StreamsReading> readingStreams(XtreamSource source, MediaKind kind, StreamAddresses addresses,
                                               CategoryNames categoryNames = {});

    // "get_vod_info" with "vod_id": a reply that is not an object reads as
    // an empty one; the account object with "auth" 0 throws PanelAuthError.
    QCoro::Task<MediaDetail> vodInfo(XtreamSource source, QString streamId);
    // "get_series_info" with "series_id": the detail of series with its
    // episodes (their addresses written as asked).
    QCoro::Task<SeriesDetail> seriesInfo(XtreamSource source, QString seriesStreamId, MediaItem series,
                                         StreamAddresses addresses = StreamAddresses::Complete);

    // "player_api.php" with only user name and password: the reply if it is
    // an object, else an empty object.
    QCoro::Task<QJsonObject> auth(XtreamSource source);
    QCoro::Task<XtreamAccountInfo> accountInfo(XtreamSource source);
    // True when a reply is the account object saying the panel refused the
    // user name and password ("user_info"."auth" 0, as a number, a text or
    // false) rather than what was asked for (a detail has "info").
    static bool refusesAccount(const QJsonObject &reply);

    // --- addresses -------------------------------------------------------

    // The address as typed with one trailing "/" removed.
    static QString serverBase(const QString &url);

    // kind Live: "<server>/live/<user>/<pass>/<id>.<ext>" (ext "ts" for
    // channels), Movie: ".../movie/...", Series (an episode):
    // ".../series/...". User name, password, id and extension are
    // percent-encoded as path segments; the server part is normalised.
    // An empty ext means "mp4" for movies and episodes, "ts" for channels.
    static QString streamUrl(const QString &server, const QString &username, const QString &password,
                             MediaKind kind, const QString &streamId, const QString &extension = {});
    static QString streamTemplate(const QString &server, MediaKind kind, const QString &streamId,
                                  const QString &extension = {});
    // A template completed with the credentials: "{username}" and
    // "{password}" become the percent-encoded credentials, "{username:raw}"
    // and "{password:raw}" the credentials as they are. A text without
    // placeholders (a complete address) is returned unchanged.
    static QString completeStreamUrl(const QString &streamTemplate, const QString &username, const QString &password);
    // True when the text holds a password placeholder.
    static bool isStreamTemplate(const QString &text);
    // Any address of a playlist made for this account (an M3U from the
    // panel's get.php) as a template: where it spells the user name and
    // password, percent-decoded, as two path segments ".../<user>/<pass>/...",
    // as "username" / "password" query values (keys in any letter case) or
    // in its user info, those become placeholders. A user name is replaced
    // only next to a replaced password. Completing the template with the same
    // account gives the address back (a credential spelled in an unusual
    // percent-encoding comes back in the canonical one), except that a "{"
    // of the address comes back as "%7B". An address that does not spell the
    // password is returned unchanged but for that "{"; with an empty
    // password every address is returned unchanged.
    static QString accountStreamTemplate(const QString &address, const QString &username, const QString &password);

    // "<server>/xmltv.php?username=<user>&password=<pass>", both encoded as
    // query components.
    static QString guideUrl(const QString &server, const QString &username, const QString &password);
    static QString guideUrl(const XtreamSource &source);

    // --- readers (pure, synchronous; run on a worker by the requests) ----

    struct Addressing {
        QString server; // serverBase() of the source
        QString username;
        QString password;
        StreamAddresses mode = StreamAddresses::Complete;
    };

    // JsonListError when an entry is not JSON.
    static QList<MediaCategory> readCategories(const JsonList &list);
    // The entries of a list (a decoded array converts); JsonListError when an
    // entry is not JSON.
    static QList<MediaItem> readLiveStreams(const QString &sourceId, const JsonList &list, const Addressing &addressing,
                                            const CategoryNames &categoryNames = {});
    static QList<MediaItem> readVodStreams(const QString &sourceId, const JsonList &list, const Addressing &addressing,
                                           qint64 nowMs, const CategoryNames &categoryNames = {});
    static QList<MediaItem> readSeriesList(const QString &sourceId, const JsonList &list, qint64 nowMs,
                                           const CategoryNames &categoryNames = {});
    static MediaDetail readVodInfo(const QJsonObject &reply);
    // seasonOrder: the keys of "episodes" in the order of the reply text
    // (episodeKeyOrder()); seasons missing there follow in number order.
    static SeriesDetail readSeriesInfo(const QJsonObject &reply, const MediaItem &series, const Addressing &addressing,
                                       qint64 nowMs, const QStringList &seasonOrder = {});
    // The keys of the object under "episodes" of a series reply, in the
    // order of the text (a decoded JSON object sorts its keys); empty when
    // the text has no such object or cannot be scanned.
    static QStringList episodeKeyOrder(const QByteArray &body);
    static XtreamAccountInfo readAccountInfo(const QJsonObject &reply, const QString &sourceUsername);

    // A panel time stamp in seconds (up to 1000000000000) or milliseconds;
    // invalid for anything that is not a positive finite number, above
    // 8640000000000000, or more than 30 days after nowMs. UTC.
    static QDateTime parseAdded(const QJsonValue &value, qint64 nowMs);
    // "exp_date": seconds since the epoch as a local time, or an ISO 8601
    // date-time; invalid for absent, "", "0", "null" or unreadable text.
    // Throws PanelFormatError for seconds outside the representable range.
    static QDateTime parseExpiry(const QJsonValue &value);

    // The list a reply decoded as JSON holds; PanelReplyError when it holds none.
    static QJsonArray listOfReply(const HttpResponse &response, const XtreamSource &source, const QString &action);

private:
    // A list's reply, as text split into its entries (which are decoded as
    // they are read), beside the reply itself: the body is held once, never
    // beside a document of the whole list.
    QCoro::Task<std::pair<JsonList, HttpResponse>> entryList(XtreamSource source, QString action);
    QCoro::Task<QList<MediaCategory>> categories(XtreamSource source, QString action);

    HttpClient *m_http;
};

} // namespace morvet
