#include "features/sources/iptv_source.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUuid>

namespace morvet {

namespace {

// A JSON string literal (quotes and escapes) for one text.
QString jsonString(const QString &text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // "[" + literal + "]"
    return QString::fromUtf8(array.sliced(1, array.size() - 2));
}

// Keys are written in a fixed order, so the object is put together by hand.
QString jsonObject(std::initializer_list<std::pair<const char *, const QString *>> members) {
    QString out = QStringLiteral("{");
    bool first = true;
    for (const auto &[key, value] : members) {
        if (!value)
            continue;
        if (!first)
            out += u',';
        first = false;
        out += u'"' + QLatin1StringView(key) + QStringLiteral("\":") + jsonString(*value);
    }
    out += u'}';
    return out;
}

QString requiredText(const QJsonObject &config, const QString &key) {
    const QJsonValue value = config.value(key);
    if (!value.isString())
        throw SourceFormatError(
            QStringLiteral("Source configuration: \"%1\" is %2, expected a text")
                .arg(key, value.isUndefined() ? QStringLiteral("missing") : QStringLiteral("not a text")));
    return value.toString();
}

} // namespace

IptvSource::IptvSource(QString id, QString name, QDateTime createdAt)
    : m_id(std::move(id)), m_name(std::move(name)), m_createdAt(std::move(createdAt)) {}

QString IptvSource::newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

IptvSourcePtr IptvSource::fromRow(const SourceRow &row) {
    const std::optional<SourceKind> kind = sourceKindFromName(row.type);
    if (!kind)
        throw SourceFormatError(QStringLiteral("Unknown source type: ") + row.type);

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(row.configJson.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw SourceFormatError(QStringLiteral("Source configuration is not a JSON object"));
    const QJsonObject config = document.object();

    switch (*kind) {
    case SourceKind::Xtream: {
        QString url = requiredText(config, QStringLiteral("url"));
        QString username = requiredText(config, QStringLiteral("username"));
        const QJsonValue password = config.value(QLatin1StringView("password"));
        auto source = std::make_shared<XtreamSource>(row.id, row.name, row.createdAt, std::move(url),
                                                     std::move(username),
                                                     password.isString() ? password.toString() : QString());
        source->m_legacyPassword = password.isString();
        return source;
    }
    case SourceKind::M3u: {
        QString urlOrPath = requiredText(config, QStringLiteral("urlOrPath"));
        const QJsonValue epg = config.value(QLatin1StringView("epgUrl"));
        if (!epg.isUndefined() && !epg.isNull() && !epg.isString())
            throw SourceFormatError(QStringLiteral("Source configuration: \"epgUrl\" is not a text"));
        return std::make_shared<M3uSource>(row.id, row.name, row.createdAt, std::move(urlOrPath),
                                           epg.isString() ? epg.toString() : QString());
    }
    case SourceKind::Direct:
        return std::make_shared<DirectUrlSource>(row.id, row.name, row.createdAt,
                                                 requiredText(config, QStringLiteral("url")));
    }
    throw SourceFormatError(QStringLiteral("Unknown source type: ") + row.type);
}

XtreamSource::XtreamSource(QString id, QString name, QDateTime createdAt, QString url, QString username,
                           QString password)
    : IptvSource(std::move(id), std::move(name), std::move(createdAt)), m_url(std::move(url)),
      m_username(std::move(username)), m_password(std::move(password)) {}

QString XtreamSource::configJsonString() const {
    return jsonObject({{"url", &m_url}, {"username", &m_username}});
}

std::shared_ptr<const XtreamSource> XtreamSource::withPassword(const QString &password) const {
    return std::make_shared<XtreamSource>(id(), name(), createdAt(), m_url, m_username, password);
}

M3uSource::M3uSource(QString id, QString name, QDateTime createdAt, QString urlOrPath, QString epgUrl)
    : IptvSource(std::move(id), std::move(name), std::move(createdAt)), m_urlOrPath(std::move(urlOrPath)),
      m_epgUrl(std::move(epgUrl)) {}

QString M3uSource::configJsonString() const {
    const QString urlOrPath = withHiddenPassword(m_urlOrPath);
    const QString epgUrl = m_epgUrl.isNull() ? QString() : withHiddenPassword(m_epgUrl);
    return jsonObject({{"urlOrPath", &urlOrPath}, {"epgUrl", epgUrl.isNull() ? nullptr : &epgUrl}});
}

std::optional<AddressAccount> M3uSource::account() const {
    if (std::optional<AddressAccount> fromPlaylist = addressAccount(m_urlOrPath))
        return fromPlaylist;
    return m_epgUrl.isNull() ? std::nullopt : addressAccount(m_epgUrl);
}

std::shared_ptr<const M3uSource> M3uSource::withAddresses(const QString &urlOrPath, const QString &epgUrl) const {
    return std::make_shared<M3uSource>(id(), name(), createdAt(), urlOrPath, epgUrl);
}

DirectUrlSource::DirectUrlSource(QString id, QString name, QDateTime createdAt, QString url)
    : IptvSource(std::move(id), std::move(name), std::move(createdAt)), m_url(std::move(url)) {}

QString DirectUrlSource::configJsonString() const { return jsonObject({{"url", &m_url}}); }

} // namespace morvet
