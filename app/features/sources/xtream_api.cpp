#include "features/sources/xtream_api.h"

#include "core/state/scheduler.h"
#include "core/utils/on_worker.h"
#include "features/sources/address_account.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <vector>

namespace morvet {

namespace {

// Placeholders of a stream template. The plain ones are filled with the
// percent-encoded credential, the ":raw" ones with the credential as it is
// (for playlist addresses that spell it unencoded).
const QString kUsernameToken = QStringLiteral("{username}");
const QString kPasswordToken = QStringLiteral("{password}");
const QString kRawUsernameToken = QStringLiteral("{username:raw}");
const QString kRawPasswordToken = QStringLiteral("{password:raw}");
const QString kCredentialToken = QLatin1Char('/') + kUsernameToken + QLatin1Char('/') + kPasswordToken + QLatin1Char('/');
constexpr double kMaxTimestampMs = 8640000000000000.0;
constexpr qint64 kSecondsLimit = 1000000000000LL;
constexpr qint64 kFutureSlackMs = 2592000000LL; // 30 days

// --- lenient JSON readers ---------------------------------------------------

bool isAbsent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }

QJsonObject safeMap(const QJsonValue &v) { return v.isObject() ? v.toObject() : QJsonObject(); }

QString numberText(double d) {
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// A value in its text form; absent (missing or null) gives fallback.
QString asText(const QJsonValue &v, const QString &fallback = QString()) {
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        return numberText(v.toDouble());
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return fallback.isNull() ? QStringLiteral("") : fallback;
}

// The text of a key that must hold a text or nothing; null when absent.
QString optText(const QJsonObject &o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (v.isString())
        return v.toString();
    if (isAbsent(v))
        return QString();
    throw PanelFormatError(QStringLiteral("The panel's field \"%1\" is not a text").arg(key));
}

QString emptyToNull(const QString &text) { return text.isEmpty() ? QString() : text; }

std::optional<int> parseInt(const QString &text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

std::optional<double> parseReal(const QString &text) {
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// The name of the category among the names of its kind; null when it has
// none there (or an empty one).
QString categoryNameOf(const QString &categoryId, const XtreamApi::CategoryNames &names) {
    if (categoryId.isNull() || names.isEmpty())
        return QString();
    const auto found = names.constFind(categoryId);
    return found == names.constEnd() || found->isEmpty() ? QString() : *found;
}

QString firstCategoryId(const QJsonObject &entry) {
    const QString id = asText(entry.value(QLatin1StringView("category_id")));
    if (!id.isEmpty())
        return id;
    const QJsonValue ids = entry.value(QLatin1StringView("category_ids"));
    if (ids.isArray()) {
        const QJsonArray list = ids.toArray();
        if (!list.isEmpty() && !isAbsent(list.first())) {
            const QString first = asText(list.first());
            if (!first.isEmpty())
                return first;
        }
    }
    return QString();
}

// "key" when present (not missing, not null), else "fallbackKey".
QJsonValue either(const QJsonObject &o, QLatin1StringView key, QLatin1StringView fallbackKey) {
    const QJsonValue v = o.value(key);
    return isAbsent(v) ? o.value(fallbackKey) : v;
}

// --- addresses --------------------------------------------------------------

// One path segment or query component: everything but A-Z a-z 0-9 - . _ ~
// is percent-encoded.
QString encoded(const QString &text) {
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
               c == u'.' || c == u'_' || c == u'~';
    });
    return plain ? text : QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString normalisedServer(const QString &server) {
    const QUrl url(server, QUrl::TolerantMode);
    return url.isValid() ? url.toString(QUrl::FullyEncoded) : server;
}

QString defaultExtension(MediaKind kind) { return kind == MediaKind::Live ? QStringLiteral("ts") : QStringLiteral("mp4"); }

QString credentialPart(const QString &username, const QString &password) {
    return QLatin1Char('/') + encoded(username) + QLatin1Char('/') + encoded(password) + QLatin1Char('/');
}

// Builds the addresses of one list: the prefix up to the stream id is made
// once, each entry appends its encoded id and extension.
class AddressBuilder {
public:
    AddressBuilder(const XtreamApi::Addressing &a, MediaKind kind) : m_kind(kind) {
        m_prefix = normalisedServer(a.server) + QLatin1Char('/') + mediaKindName(kind) +
                   (a.mode == StreamAddresses::Template ? kCredentialToken : credentialPart(a.username, a.password));
    }
    QString operator()(const QString &streamId, const QString &extension) const {
        const QString ext = extension.isEmpty() ? defaultExtension(m_kind) : extension;
        QString out;
        out.reserve(m_prefix.size() + streamId.size() + ext.size() + 1);
        out.append(m_prefix).append(encoded(streamId)).append(QLatin1Char('.')).append(encoded(ext));
        return out;
    }

private:
    MediaKind m_kind;
    QString m_prefix;
};

// --- lists ------------------------------------------------------------------

// The item of each entry of a panel list, in list order. A long list is read
// in chunks on the thread pool, each with its own handle on the (shared,
// read-only) list; each entry is decoded as it is read. A failure fails the
// whole list, with the first failing entry's error.
template <class ReadOne>
QList<MediaItem> readEach(const JsonList &list, const ReadOne &readOne) {
    constexpr qsizetype kChunk = 4096;
    const qsizetype n = list.size();
    QList<MediaItem> out;
    if (n <= kChunk) {
        out.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            out.append(readOne(list.at(i)));
        return out;
    }
    std::vector<qsizetype> starts;
    for (qsizetype start = 0; start < n; start += kChunk)
        starts.push_back(start);
    std::vector<QList<MediaItem>> parts(starts.size());
    // Only exceptions of Qt's own type cross QtConcurrent as they are: each
    // chunk keeps its own.
    std::vector<std::exception_ptr> failures(starts.size());
    QtConcurrent::blockingMap(starts, [&](qsizetype start) {
        const JsonList own = list;
        const qsizetype end = std::min(n, start + kChunk);
        const size_t chunk = size_t(start / kChunk);
        QList<MediaItem> &part = parts[chunk];
        try {
            part.reserve(end - start);
            for (qsizetype i = start; i < end; ++i)
                part.append(readOne(own.at(i)));
        } catch (...) {
            failures[chunk] = std::current_exception();
        }
    });
    for (const std::exception_ptr &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    out.reserve(n);
    for (QList<MediaItem> &part : parts)
        out.append(std::move(part));
    return out;
}

// --- requests ---------------------------------------------------------------

HttpRequest apiRequest(const XtreamSource &source, const QString &action,
                       QList<std::pair<QString, QString>> own = {}) {
    HttpRequest request;
    request.url = QUrl(XtreamApi::serverBase(source.url()) + QStringLiteral("/player_api.php"));
    request.query = {{QStringLiteral("username"), source.username()}, {QStringLiteral("password"), source.password()}};
    if (!action.isNull())
        request.query.append({QStringLiteral("action"), action});
    request.query.append(own);
    request.responseType = ResponseType::Json;
    request.owner = source.id(); // ended when the source is deleted
    return request;
}

QString masked(QString text, const XtreamSource &source) {
    for (const QString &secret : {source.password(), encoded(source.password())}) {
        if (secret.size() >= 3)
            text.replace(secret, QStringLiteral("***"));
    }
    return text;
}

// Replies up to this size that do not split into entries are decoded whole
// to say what they are; a bigger one is never decoded whole (its document
// takes several times its size).
constexpr qsizetype kWholeDecodeLimit = 4 * 1024 * 1024;

bool isJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where the body's text begins (after a byte order mark and blanks).
qsizetype textStart(const QByteArray &body) {
    qsizetype at = body.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < body.size() && isJsonBlank(body.at(at)))
        ++at;
    return at;
}

// What a reply that is not a list holds, in a few words. Only its opening is
// read: a reply may be hundreds of megabytes.
QString describeReply(const HttpResponse &response, const XtreamSource &source) {
    if (response.json) {
        const QJsonValue &v = *response.json;
        if (v.isObject()) {
            const QStringList keys = v.toObject().keys();
            return keys.isEmpty() ? QStringLiteral("an empty object")
                                  : QStringLiteral("an object with the keys %1").arg(keys.mid(0, 8).join(u", "));
        }
        return QStringLiteral("the value %1").arg(masked(asText(v).left(80), source));
    }
    const qsizetype start = textStart(response.body);
    if (start == response.body.size())
        return QStringLiteral("an empty reply");
    // 80 characters take at most 320 bytes; a character cut at the end is
    // dropped with what follows it.
    const QString text = QString::fromUtf8(response.body.constData() + start,
                                           std::min<qsizetype>(response.body.size() - start, 320));
    if (text.startsWith(u'<') || response.contentType.toLower().contains("html"))
        return QStringLiteral("an HTML page");
    QString snippet = text.left(80).simplified();
    if (text.trimmed().size() > 80 || response.body.size() - start > 320)
        snippet += QStringLiteral("...");
    return QStringLiteral("the text \"%1\"").arg(masked(snippet, source));
}

// A list reply that does not split into its entries. A small one is decoded
// whole, as get() decodes a JSON reply: "{}" is an empty list, a body
// labelled JSON that is not JSON fails with BadBody, any other is no list. A
// big one that opens as a list is none that JSON reads (cut short or out of
// shape), and one that opens otherwise is no list either way.
JsonList notAnEntryList(const HttpResponse &response, const XtreamSource &source, const QString &action);

// A list reply one of whose entries is no JSON: neither is the body.
[[noreturn]] void unreadableEntry(const HttpResponse &response, const XtreamSource &source, const QString &action,
                                  const QString &why);

XtreamApi::Addressing addressingOf(const XtreamSource &source, StreamAddresses mode) {
    return {XtreamApi::serverBase(source.url()), source.username(), source.password(), mode};
}

MediaDetail commonDetail(const QJsonObject &info) {
    MediaDetail d;
    const QJsonValue backdrops = info.value(QLatin1StringView("backdrop_path"));
    if (backdrops.isArray()) {
        for (const QJsonValue &b : backdrops.toArray()) {
            if (isAbsent(b))
                continue;
            const QString text = asText(b);
            if (!text.isEmpty())
                d.backdrops.append(text);
        }
    }
    d.cast = MediaDetail::splitCsv(optText(info, QLatin1StringView("cast")));
    d.directors = MediaDetail::splitCsv(optText(info, QLatin1StringView("director")));
    d.genres = MediaDetail::splitCsv(optText(info, QLatin1StringView("genre")));
    d.country = emptyToNull(optText(info, QLatin1StringView("country")));
    d.trailerVideoId = emptyToNull(optText(info, QLatin1StringView("youtube_trailer")));
    d.rating = parseReal(asText(info.value(QLatin1StringView("rating"))));
    d.plot = emptyToNull(optText(info, QLatin1StringView("plot")));
    d.backdropUrl = d.backdrops.isEmpty() ? QString() : d.backdrops.first();
    return d;
}

} // namespace

// ---------------------------------------------------------------------------

XtreamApi::XtreamApi() : m_http(&httpClient()) {}
XtreamApi::XtreamApi(HttpClient &http) : m_http(&http) {}

QString XtreamApi::serverBase(const QString &url) { return url.endsWith(u'/') ? url.chopped(1) : url; }

QString XtreamApi::streamUrl(const QString &server, const QString &username, const QString &password, MediaKind kind,
                             const QString &streamId, const QString &extension) {
    return completeStreamUrl(streamTemplate(server, kind, streamId, extension), username, password);
}

QString XtreamApi::streamTemplate(const QString &server, MediaKind kind, const QString &streamId,
                                  const QString &extension) {
    const Addressing a{serverBase(server), {}, {}, StreamAddresses::Template};
    return AddressBuilder(a, kind)(streamId, extension);
}

QString XtreamApi::completeStreamUrl(const QString &streamTemplate, const QString &username, const QString &password) {
    qsizetype at = streamTemplate.indexOf(u'{');
    if (at < 0)
        return streamTemplate;
    const QString encodedUsername = encoded(username);
    const QString encodedPassword = encoded(password);
    const std::pair<const QString *, const QString *> fills[] = {{&kUsernameToken, &encodedUsername},
                                                                 {&kPasswordToken, &encodedPassword},
                                                                 {&kRawUsernameToken, &username},
                                                                 {&kRawPasswordToken, &password}};
    const QStringView text(streamTemplate);
    QString out;
    out.reserve(text.size() + encodedUsername.size() + encodedPassword.size());
    qsizetype pos = 0;
    while (at >= 0) {
        const auto fill = std::find_if(std::begin(fills), std::end(fills),
                                       [rest = text.sliced(at)](const auto &f) { return rest.startsWith(*f.first); });
        if (fill == std::end(fills)) {
            at = streamTemplate.indexOf(u'{', at + 1);
            continue;
        }
        out.append(text.sliced(pos, at - pos)).append(*fill->second);
        pos = at + fill->first->size();
        at = streamTemplate.indexOf(u'{', pos);
    }
    out.append(text.sliced(pos));
    return out;
}

bool XtreamApi::isStreamTemplate(const QString &text) {
    return text.contains(kPasswordToken) || text.contains(kRawPasswordToken);
}

namespace {

// Whether a piece of an address spells the credential (percent-decoded).
bool spells(QStringView written, const QString &value) {
    if (written.isEmpty())
        return false;
    return written.contains(u'%') ? decodedPart(written) == value : written == value;
}

// The placeholder for a piece that spells the credential: the raw one when
// it is written unencoded where encoding would change it, else the plain one
// (which gives the canonical percent-encoding back).
const QString &placeholderFor(QStringView written, const QString &value, bool isPassword) {
    const bool raw = written == value && written != encoded(value);
    if (isPassword)
        return raw ? kRawPasswordToken : kPasswordToken;
    return raw ? kRawUsernameToken : kUsernameToken;
}

} // namespace

QString XtreamApi::accountStreamTemplate(const QString &written, const QString &username, const QString &password) {
    if (password.isEmpty() || written.isEmpty())
        return written;
    // Most addresses of a playlist (logos, other hosts) cannot spell it.
    if (!written.contains(u'%') && !written.contains(u'{') && !written.contains(password))
        return written;
    // A "{" of the address itself is encoded, so that completing fills only
    // the placeholders made here.
    const QString address = written.contains(u'{') ? QString(written).replace(u'{', QLatin1StringView("%7B")) : written;
    const QStringView text(address);
    const AddressSpans spans = splitAddress(text);
    struct Cut {
        qsizetype begin;
        qsizetype end;
        const QString *placeholder;
    };
    QList<Cut> passwordCuts;
    QList<Cut> usernameCuts;
    auto cut = [&](qsizetype begin, qsizetype end, bool isPassword) {
        const QStringView written = text.sliced(begin, end - begin);
        const Cut c{begin, end, &placeholderFor(written, isPassword ? password : username, isPassword)};
        (isPassword ? passwordCuts : usernameCuts).append(c);
    };

    // "scheme://user:password@host"
    if (spans.hasUserInfo) {
        const QStringView info = text.sliced(spans.userInfoBegin, spans.userInfoEnd - spans.userInfoBegin);
        const qsizetype colon = info.indexOf(u':');
        if (colon >= 0 && spells(info.sliced(colon + 1), password)) {
            cut(spans.userInfoBegin + colon + 1, spans.userInfoEnd, true);
            if (!username.isEmpty() && spells(info.first(colon), username))
                cut(spans.userInfoBegin, spans.userInfoBegin + colon, false);
        }
    }
    // ".../<user>/<password>/..."
    if (!username.isEmpty()) {
        QList<std::pair<qsizetype, qsizetype>> segments;
        for (qsizetype begin = spans.pathBegin; begin < spans.pathEnd;) {
            qsizetype end = text.sliced(begin, spans.pathEnd - begin).indexOf(u'/');
            end = end < 0 ? spans.pathEnd : begin + end;
            segments.append({begin, end});
            begin = end + 1;
        }
        for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
            const auto [userBegin, userEnd] = segments[i];
            const auto [passBegin, passEnd] = segments[i + 1];
            if (spells(text.sliced(userBegin, userEnd - userBegin), username) &&
                spells(text.sliced(passBegin, passEnd - passBegin), password)) {
                cut(userBegin, userEnd, false);
                cut(passBegin, passEnd, true);
                ++i;
            }
        }
    }
    // "?username=<user>&password=<password>"
    for (const QueryItem &item : queryItems(text, spans)) {
        const QStringView key = text.sliced(item.keyBegin, item.keyEnd - item.keyBegin);
        const QStringView value = text.sliced(item.valueBegin, item.valueEnd - item.valueBegin);
        if (key.compare(QLatin1StringView("password"), Qt::CaseInsensitive) == 0 && spells(value, password))
            cut(item.valueBegin, item.valueEnd, true);
        else if (!username.isEmpty() && key.compare(QLatin1StringView("username"), Qt::CaseInsensitive) == 0 &&
                 spells(value, username))
            cut(item.valueBegin, item.valueEnd, false);
    }

    if (passwordCuts.isEmpty())
        return address;
    QList<Cut> cuts = passwordCuts + usernameCuts;
    std::sort(cuts.begin(), cuts.end(), [](const Cut &a, const Cut &b) { return a.begin < b.begin; });
    QString out;
    out.reserve(address.size());
    qsizetype pos = 0;
    for (const Cut &c : cuts) {
        out.append(text.sliced(pos, c.begin - pos)).append(*c.placeholder);
        pos = c.end;
    }
    out.append(text.sliced(pos));
    return out;
}

QString XtreamApi::guideUrl(const QString &server, const QString &username, const QString &password) {
    return serverBase(server) + QStringLiteral("/xmltv.php?username=") + encoded(username) +
           QStringLiteral("&password=") + encoded(password);
}

QString XtreamApi::guideUrl(const XtreamSource &source) {
    return guideUrl(source.url(), source.username(), source.password());
}

// --- requests ----------------------------------------------------------------

namespace {

JsonList notAnEntryList(const HttpResponse &response, const XtreamSource &source, const QString &action) {
    if (response.body.size() <= kWholeDecodeLimit) {
        HttpResponse whole = response;
        HttpClient::decodeBody(whole);
        return JsonList(XtreamApi::listOfReply(whole, source, action));
    }
    const qsizetype start = textStart(response.body);
    if (start < response.body.size() && response.body.at(start) == '[')
        HttpClient::rejectNotJson(response, QStringLiteral("a list that is cut short or out of shape"));
    return JsonList(XtreamApi::listOfReply(response, source, action));
}

void unreadableEntry(const HttpResponse &response, const XtreamSource &source, const QString &action,
                     const QString &why) {
    HttpClient::rejectNotJson(response, why);
    (void)XtreamApi::listOfReply(response, source, action); // no JSON: throws
    throw PanelReplyError(QStringLiteral("The panel \"%1\" did not send a list for \"%2\"").arg(source.name(), action));
}

} // namespace

QCoro::Task<std::pair<JsonList, HttpResponse>> XtreamApi::entryList(XtreamSource source, QString action) {
    HttpRequest request = apiRequest(source, action);
    request.responseType = ResponseType::PlainText; // decoded entry by entry
    request.bulk = true;
    QCoro::Task<HttpResponse> fetching = m_http->get(std::move(request));
    HttpResponse response = co_await std::move(fetching);
    auto splitting = onWorker([response = std::move(response), source, action]() mutable {
        if (std::optional<JsonList> entries = JsonList::split(response.body))
            return std::pair(std::move(*entries), std::move(response));
        return std::pair(notAnEntryList(response, source, action), std::move(response));
    });
    co_return co_await splitting;
}

QCoro::Task<QList<MediaCategory>> XtreamApi::categories(XtreamSource source, QString action) {
    QCoro::Task<std::pair<JsonList, HttpResponse>> fetching = entryList(source, action);
    auto [entries, response] = co_await std::move(fetching);
    std::function<QList<MediaCategory>()> read = [entries = std::move(entries), response = std::move(response),
                                                  source, action]() {
        try {
            return readCategories(entries);
        } catch (const JsonListError &e) {
            unreadableEntry(response, source, action, e.message());
        }
    };
    QCoro::Task<QList<MediaCategory>> reading = onWorker(std::move(read));
    co_return co_await std::move(reading);
}

QJsonArray XtreamApi::listOfReply(const HttpResponse &response, const XtreamSource &source, const QString &action) {
    if (response.json && response.json->isArray())
        return response.json->toArray();
    if (response.json && response.json->isObject() && response.json->toObject().isEmpty())
        return QJsonArray(); // "{}": some panels' way of saying "nothing here"
    const bool refused = response.json && response.json->isObject() && refusesAccount(response.json->toObject());
    throw PanelReplyError(QStringLiteral("The panel \"%1\" did not send a list for \"%2\" but %3")
                              .arg(source.name(), action, describeReply(response, source)),
                          refused ? PanelReplyError::Reason::AccessRefused : PanelReplyError::Reason::NotAList);
}

QCoro::Task<QList<MediaCategory>> XtreamApi::liveCategories(XtreamSource source) {
    QCoro::Task<QList<MediaCategory>> fetching = categories(std::move(source), QStringLiteral("get_live_categories"));
    co_return co_await std::move(fetching);
}

QCoro::Task<QList<MediaCategory>> XtreamApi::vodCategories(XtreamSource source) {
    QCoro::Task<QList<MediaCategory>> fetching = categories(std::move(source), QStringLiteral("get_vod_categories"));
    co_return co_await std::move(fetching);
}

QCoro::Task<QList<MediaCategory>> XtreamApi::seriesCategories(XtreamSource source) {
    QCoro::Task<QList<MediaCategory>> fetching = categories(std::move(source), QStringLiteral("get_series_categories"));
    co_return co_await std::move(fetching);
}

QCoro::Task<XtreamApi::StreamsReading> XtreamApi::readingStreams(XtreamSource source, MediaKind kind,
                                                                  StreamAddresses addresses,
                                                                  CategoryNames categoryNames) {
    const QString action = kind == MediaKind::Live    ? QStringLiteral("get_live_streams")
                           : kind == MediaKind::Movie ? QStringLiteral("get_vod_streams")
                                                      : QStringLiteral("get_series");
    QCoro::Task<std::pair<JsonList, HttpResponse>> fetching = entryList(source, action);
    auto [entries, response] = co_await std::move(fetching);
    std::function<QList<MediaItem>()> read = [kind, entries = std::move(entries), response = std::move(response),
                                               source, action, addressing = addressingOf(source, addresses),
                                               now = appClock().nowMs(), names = std::move(categoryNames)]() {
        const auto readAll = [&](const JsonList &list) {
            if (kind == MediaKind::Live)
                return readLiveStreams(source.id(), list, addressing, names);
            if (kind == MediaKind::Movie)
                return readVodStreams(source.id(), list, addressing, now, names);
            return readSeriesList(source.id(), list, now, names); // series items carry no address of their own
        };
        try {
            return readAll(entries);
        } catch (const JsonListError &e) {
            // Never decoded whole to find out more: the body is no JSON.
            unreadableEntry(response, source, action, e.message());
        }
    };
    co_return StreamsReading{onWorker(std::move(read))};
}

QCoro::Task<QList<MediaItem>> XtreamApi::liveStreams(XtreamSource source, StreamAddresses addresses) {
    QCoro::Task<StreamsReading> fetching = readingStreams(std::move(source), MediaKind::Live, addresses);
    StreamsReading reading = co_await std::move(fetching);
    co_return co_await std::move(reading.items);
}

QCoro::Task<QList<MediaItem>> XtreamApi::vodStreams(XtreamSource source, StreamAddresses addresses) {
    QCoro::Task<StreamsReading> fetching = readingStreams(std::move(source), MediaKind::Movie, addresses);
    StreamsReading reading = co_await std::move(fetching);
    co_return co_await std::move(reading.items);
}

QCoro::Task<QList<MediaItem>> XtreamApi::seriesList(XtreamSource source, StreamAddresses addresses) {
    QCoro::Task<StreamsReading> fetching = readingStreams(std::move(source), MediaKind::Series, addresses);
    StreamsReading reading = co_await std::move(fetching);
    co_return co_await std::move(reading.items);
}

QCoro::Task<MediaDetail> XtreamApi::vodInfo(XtreamSource source, QString streamId) {
    HttpRequest request = apiRequest(source, QStringLiteral("get_vod_info"), {{QStringLiteral("vod_id"), streamId}});
    QCoro::Task<HttpResponse> fetching = m_http->get(std::move(request));
    const HttpResponse response = co_await std::move(fetching);
    const QJsonObject reply = response.json ? safeMap(*response.json) : QJsonObject();
    if (refusesAccount(reply))
        throw PanelAuthError(QStringLiteral("The panel \"%1\" refused the account").arg(source.name()));
    co_return readVodInfo(reply);
}

QCoro::Task<SeriesDetail> XtreamApi::seriesInfo(XtreamSource source, QString seriesStreamId, MediaItem series,
                                                StreamAddresses addresses) {
    HttpRequest request =
        apiRequest(source, QStringLiteral("get_series_info"), {{QStringLiteral("series_id"), seriesStreamId}});
    QCoro::Task<HttpResponse> fetching = m_http->get(std::move(request));
    const HttpResponse response = co_await std::move(fetching);
    co_return readSeriesInfo(response.json ? safeMap(*response.json) : QJsonObject(), series,
                             addressingOf(source, addresses), appClock().nowMs(),
                             response.json ? episodeKeyOrder(response.body) : QStringList());
}

QCoro::Task<QJsonObject> XtreamApi::auth(XtreamSource source) {
    HttpRequest request = apiRequest(source, QString());
    QCoro::Task<HttpResponse> fetching = m_http->get(std::move(request));
    const HttpResponse response = co_await std::move(fetching);
    co_return response.json ? safeMap(*response.json) : QJsonObject();
}

QCoro::Task<XtreamAccountInfo> XtreamApi::accountInfo(XtreamSource source) {
    QCoro::Task<QJsonObject> authing = auth(source);
    const QJsonObject reply = co_await std::move(authing);
    co_return readAccountInfo(reply, source.username());
}

bool XtreamApi::refusesAccount(const QJsonObject &reply) {
    if (reply.contains(QLatin1StringView("info")))
        return false; // a detail, whatever else it carries
    const QJsonValue auth = safeMap(reply.value(QLatin1StringView("user_info"))).value(QLatin1StringView("auth"));
    if (auth.isBool())
        return !auth.toBool();
    return !isAbsent(auth) && asText(auth).trimmed() == u"0";
}

// --- readers -------------------------------------------------------------------

QList<MediaCategory> XtreamApi::readCategories(const JsonList &list) {
    QList<MediaCategory> out;
    out.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject o = safeMap(list.at(i));
        out.append({asText(o.value(QLatin1StringView("category_id"))),
                    asText(o.value(QLatin1StringView("category_name")))});
    }
    return out;
}

QList<MediaItem> XtreamApi::readLiveStreams(const QString &sourceId, const JsonList &list,
                                            const Addressing &addressing, const CategoryNames &categoryNames) {
    const AddressBuilder address(addressing, MediaKind::Live);
    return readEach(list, [&](const QJsonValue &v) {
        const QJsonObject o = safeMap(v);
        MediaItem::Fields f;
        f.sourceId = sourceId;
        f.streamId = asText(o.value(QLatin1StringView("stream_id")));
        f.name = asText(o.value(QLatin1StringView("name")));
        f.streamUrl = address(f.streamId, QStringLiteral("ts"));
        f.kind = MediaKind::Live;
        f.logoUrl = emptyToNull(optText(o, QLatin1StringView("stream_icon")));
        f.categoryId = firstCategoryId(o);
        f.categoryName = categoryNameOf(f.categoryId, categoryNames);
        f.epgChannelId = emptyToNull(asText(o.value(QLatin1StringView("epg_channel_id"))));
        return MediaItem(std::move(f));
    });
}

QList<MediaItem> XtreamApi::readVodStreams(const QString &sourceId, const JsonList &list,
                                           const Addressing &addressing, qint64 nowMs,
                                           const CategoryNames &categoryNames) {
    const AddressBuilder address(addressing, MediaKind::Movie);
    return readEach(list, [&](const QJsonValue &v) {
        const QJsonObject o = safeMap(v);
        MediaItem::Fields f;
        f.sourceId = sourceId;
        f.streamId = asText(o.value(QLatin1StringView("stream_id")));
        f.name = asText(o.value(QLatin1StringView("name")));
        f.streamUrl = address(f.streamId, asText(o.value(QLatin1StringView("container_extension")),
                                                 QStringLiteral("mp4")));
        f.kind = MediaKind::Movie;
        f.logoUrl = emptyToNull(optText(o, QLatin1StringView("stream_icon")));
        f.categoryId = firstCategoryId(o);
        f.categoryName = categoryNameOf(f.categoryId, categoryNames);
        f.plot = optText(o, QLatin1StringView("plot"));
        f.year = parseInt(asText(o.value(QLatin1StringView("year"))));
        f.rating = parseReal(asText(o.value(QLatin1StringView("rating"))));
        f.addedAt = parseAdded(o.value(QLatin1StringView("added")), nowMs);
        return MediaItem(std::move(f));
    });
}

QList<MediaItem> XtreamApi::readSeriesList(const QString &sourceId, const JsonList &list, qint64 nowMs,
                                           const CategoryNames &categoryNames) {
    return readEach(list, [&](const QJsonValue &v) {
        const QJsonObject o = safeMap(v);
        MediaItem::Fields f;
        f.sourceId = sourceId;
        f.streamId = asText(o.value(QLatin1StringView("series_id")));
        f.name = asText(o.value(QLatin1StringView("name")));
        f.streamUrl = QStringLiteral("");
        f.kind = MediaKind::Series;
        f.logoUrl = emptyToNull(optText(o, QLatin1StringView("cover")));
        const QJsonValue backdrops = o.value(QLatin1StringView("backdrop_path"));
        if (backdrops.isArray()) {
            const QJsonArray b = backdrops.toArray();
            if (!b.isEmpty() && !isAbsent(b.first()))
                f.backdropUrl = asText(b.first());
        }
        f.categoryId = firstCategoryId(o);
        f.categoryName = categoryNameOf(f.categoryId, categoryNames);
        f.plot = optText(o, QLatin1StringView("plot"));
        const QString yearText =
            asText(either(o, QLatin1StringView("releaseDate"), QLatin1StringView("year")));
        f.year = parseInt(yearText.section(u'-', 0, 0));
        f.rating = parseReal(asText(o.value(QLatin1StringView("rating"))));
        f.addedAt = parseAdded(either(o, QLatin1StringView("last_modified"), QLatin1StringView("added")), nowMs);
        return MediaItem(std::move(f));
    });
}

MediaDetail XtreamApi::readVodInfo(const QJsonObject &reply) {
    const QJsonObject info = safeMap(reply.value(QLatin1StringView("info")));
    const QJsonObject movieData = safeMap(reply.value(QLatin1StringView("movie_data")));
    MediaDetail d = commonDetail(info);
    d.runtimeSeconds = parseInt(asText(info.value(QLatin1StringView("duration_secs"))));
    const QJsonValue release = info.value(QLatin1StringView("releasedate"));
    d.releaseDate = emptyToNull(asText(isAbsent(release) ? movieData.value(QLatin1StringView("release_date")) : release));
    const QJsonValue tmdb = info.value(QLatin1StringView("tmdb_id"));
    d.externalId = isAbsent(tmdb) ? QString() : emptyToNull(asText(tmdb));
    d.coverUrl = emptyToNull(optText(info, QLatin1StringView("movie_image")));
    return d;
}

SeriesDetail XtreamApi::readSeriesInfo(const QJsonObject &reply, const MediaItem &series,
                                       const Addressing &addressing, qint64 nowMs, const QStringList &seasonOrder) {
    const QJsonObject info = safeMap(reply.value(QLatin1StringView("info")));
    SeriesDetail out;
    out.item = series;
    out.detail = commonDetail(info);
    out.detail.releaseDate = emptyToNull(asText(info.value(QLatin1StringView("releaseDate"))));
    out.detail.coverUrl = emptyToNull(optText(info, QLatin1StringView("cover")));

    // A decoded JSON object sorts its keys: the seasons come in the order of
    // the reply text when it is known, the others in number order.
    const QJsonObject episodes = safeMap(reply.value(QLatin1StringView("episodes")));
    struct SeasonEntry {
        int season;
        QString key;
    };
    QList<SeasonEntry> seasons;
    seasons.reserve(episodes.size());
    for (const QString &key : seasonOrder) {
        if (episodes.contains(key) && std::none_of(seasons.cbegin(), seasons.cend(),
                                                   [&](const SeasonEntry &s) { return s.key == key; }))
            seasons.append({parseInt(key).value_or(0), key});
    }
    const qsizetype ordered = seasons.size();
    for (auto it = episodes.constBegin(); it != episodes.constEnd(); ++it) {
        if (!seasonOrder.contains(it.key()))
            seasons.append({parseInt(it.key()).value_or(0), it.key()});
    }
    std::stable_sort(seasons.begin() + ordered, seasons.end(),
                     [](const SeasonEntry &a, const SeasonEntry &b) { return a.season < b.season; });

    const AddressBuilder address(addressing, MediaKind::Series);
    for (const SeasonEntry &season : seasons) {
        const QJsonValue value = episodes.value(season.key);
        if (!value.isArray())
            continue;
        const QJsonArray list = value.toArray();
        for (const QJsonValue &v : list) {
            const QJsonObject e = safeMap(v);
            const QJsonObject epInfo = safeMap(e.value(QLatin1StringView("info")));
            SeriesEpisode ep;
            ep.id = asText(e.value(QLatin1StringView("id")));
            ep.season = season.season;
            ep.episodeNumber =
                parseInt(asText(e.value(QLatin1StringView("episode_num")), QStringLiteral("0"))).value_or(0);
            ep.title = asText(e.value(QLatin1StringView("title")), QStringLiteral("Episode"));
            ep.streamUrl =
                address(ep.id, asText(e.value(QLatin1StringView("container_extension")), QStringLiteral("mp4")));
            ep.plot = optText(epInfo, QLatin1StringView("plot"));
            ep.imageUrl = optText(epInfo, QLatin1StringView("movie_image"));
            const QJsonValue added = e.value(QLatin1StringView("added"));
            ep.addedAt = parseAdded(isAbsent(added) ? epInfo.value(QLatin1StringView("added")) : added, nowMs);
            QJsonValue release = epInfo.value(QLatin1StringView("release_date"));
            for (const char *key : {"air_date", "releasedate"}) {
                if (isAbsent(release))
                    release = epInfo.value(QLatin1StringView(key));
            }
            ep.releaseDate = emptyToNull(asText(release));
            out.episodes.append(std::move(ep));
        }
    }
    return out;
}

namespace {

// A small scanner over JSON text that only finds keys and skips values.
class KeyScanner {
public:
    explicit KeyScanner(const QByteArray &text) : m_t(text) {}

    bool atEnd() { return skipWs() >= m_t.size(); }
    bool take(char c) {
        if (skipWs() < m_t.size() && m_t.at(m_i) == c) {
            ++m_i;
            return true;
        }
        return false;
    }
    bool peek(char c) { return skipWs() < m_t.size() && m_t.at(m_i) == c; }

    // A string at the current position, decoded.
    std::optional<QString> string() {
        if (!peek('"'))
            return std::nullopt;
        const qsizetype start = m_i;
        if (!skipString())
            return std::nullopt;
        const QJsonDocument doc = QJsonDocument::fromJson("[" + m_t.mid(start, m_i - start) + "]");
        if (!doc.isArray() || doc.array().isEmpty())
            return std::nullopt;
        return doc.array().first().toString();
    }

    // Skips one value of any kind.
    bool skipValue() {
        skipWs();
        int depth = 0;
        while (m_i < m_t.size()) {
            const char c = m_t.at(m_i);
            if (c == '"') {
                if (!skipString())
                    return false;
                if (depth == 0)
                    return true;
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0)
                    return true; // the end of the enclosing container
                if (--depth == 0) {
                    ++m_i;
                    return true;
                }
            } else if (c == ',' && depth == 0) {
                return true;
            }
            ++m_i;
        }
        return depth == 0;
    }

private:
    qsizetype skipWs() {
        while (m_i < m_t.size() && isSpace(m_t.at(m_i)))
            ++m_i;
        return m_i;
    }
    static bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
    bool skipString() {
        ++m_i; // the opening quote
        while (m_i < m_t.size()) {
            const char c = m_t.at(m_i++);
            if (c == '\\')
                ++m_i;
            else if (c == '"')
                return true;
        }
        return false;
    }

    const QByteArray &m_t;
    qsizetype m_i = 0;
};

// The keys of an object at the scanner's position, in order; the values
// are skipped, or handed to onValue (which must consume them).
template <class OnValue>
bool scanObject(KeyScanner &s, QStringList *keys, OnValue onValue) {
    if (!s.take('{'))
        return false;
    if (s.take('}'))
        return true;
    while (true) {
        const std::optional<QString> key = s.string();
        if (!key || !s.take(':'))
            return false;
        if (keys)
            keys->append(*key);
        if (!onValue(*key))
            return false;
        if (s.take(','))
            continue;
        return s.take('}');
    }
}

} // namespace

QStringList XtreamApi::episodeKeyOrder(const QByteArray &body) {
    KeyScanner s(body);
    QStringList order;
    bool found = false;
    const bool ok = scanObject(s, nullptr, [&](const QString &key) {
        if (key == u"episodes" && !found && s.peek('{')) {
            found = true;
            return scanObject(s, &order, [&](const QString &) { return s.skipValue(); });
        }
        return s.skipValue();
    });
    return ok && found ? order : QStringList();
}

XtreamAccountInfo XtreamApi::readAccountInfo(const QJsonObject &reply, const QString &sourceUsername) {
    const QJsonObject user = safeMap(reply.value(QLatin1StringView("user_info")));
    const QJsonObject server = safeMap(reply.value(QLatin1StringView("server_info")));
    const auto present = [](const QJsonObject &o, const char *key) {
        const QJsonValue v = o.value(QLatin1StringView(key));
        return isAbsent(v) ? QString() : asText(v);
    };
    XtreamAccountInfo a;
    const QJsonValue name = user.value(QLatin1StringView("username"));
    a.username = isAbsent(name) ? sourceUsername : asText(name);
    a.status = present(user, "status");
    const QString trial = asText(user.value(QLatin1StringView("is_trial"))).trimmed().toLower();
    a.isTrial = trial == u"1" || trial == u"true" || trial == u"yes";
    a.expiresAt = parseExpiry(user.value(QLatin1StringView("exp_date")));
    a.maxConnections = parseInt(asText(user.value(QLatin1StringView("max_connections"))));
    a.activeConnections = parseInt(asText(user.value(QLatin1StringView("active_cons"))));
    const QJsonValue formats = user.value(QLatin1StringView("allowed_output_formats"));
    if (formats.isArray()) {
        for (const QJsonValue &f : formats.toArray()) {
            const QString text = asText(f);
            if (!text.isEmpty())
                a.allowedOutputFormats.append(text);
        }
    }
    a.serverUrl = present(server, "url");
    a.timezone = present(server, "timezone");
    return a;
}

namespace {

// A text of 1 to 16 ASCII digits and nothing else, as a number (exact as a
// double: at most 9999999999999999 is far below 2^63, and every such number
// up to kMaxTimestampMs is a double exactly).
std::optional<qint64> plainDigits(QStringView text) {
    if (text.isEmpty() || text.size() > 16)
        return std::nullopt;
    qint64 n = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

} // namespace

QDateTime XtreamApi::parseAdded(const QJsonValue &value, qint64 nowMs) {
    // What the value's text form reads as, the common forms read directly:
    // a JSON number, or a text of plain digits.
    double n = 0;
    switch (value.type()) {
    case QJsonValue::Double:
        n = value.toDouble(); // its text form reads back as the same number
        break;
    case QJsonValue::String: {
        const QString text = value.toString();
        if (const std::optional<qint64> whole = plainDigits(text)) {
            n = double(*whole);
            break;
        }
        bool ok = false;
        n = text.trimmed().toDouble(&ok);
        if (!ok)
            return {};
        break;
    }
    default:
        return {}; // absent, null, a truth value, a list or an object: no number
    }
    if (!std::isfinite(n) || n <= 0 || n > kMaxTimestampMs)
        return {};
    qint64 ms = qint64(std::trunc(n));
    if (ms <= kSecondsLimit)
        ms *= 1000;
    if (ms > nowMs + kFutureSlackMs)
        return {};
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QDateTime XtreamApi::parseExpiry(const QJsonValue &value) {
    if (isAbsent(value))
        return {};
    QString text = asText(value).trimmed();
    if (text.isEmpty() || text == u"0" || text == u"null")
        return {};
    bool isInteger = false;
    const qint64 seconds = text.toLongLong(&isInteger);
    if (isInteger) {
        if (seconds > qint64(kMaxTimestampMs / 1000) || seconds < -qint64(kMaxTimestampMs / 1000))
            throw PanelFormatError(QStringLiteral("The panel's expiry date %1 is out of range").arg(text));
        return QDateTime::fromSecsSinceEpoch(seconds);
    }
    if (text.size() > 10 && text.at(10) == u' ')
        text[10] = u'T';
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    return parsed.isValid() ? parsed.toLocalTime() : QDateTime();
}

} // namespace morvet
