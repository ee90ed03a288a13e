#pragma once

#include "core/utils/app_error.h"
#include "features/sources/address_account.h"
#include "features/sources/source_kind.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace morvet {

class IptvSource;
// Sources are shared immutable records: a change makes a new one.
using IptvSourcePtr = std::shared_ptr<const IptvSource>;

// A stored source row that cannot be read: an unknown type, a configuration
// that is not a JSON object, or a required key that is missing or not a text.
class SourceFormatError : public AppError {
public:
    using AppError::AppError;
};

// The plain values of one row of the sources table.
struct SourceRow {
    QString id;
    QString name;
    QString type;       // SourceKind name
    QString configJson; // configJsonString() of the kind
    QDateTime createdAt;
};

// One configured source: a panel account, an M3U playlist or one stream.
// Records have no value equality.
class IptvSource {
public:
    virtual ~IptvSource() = default;

    const QString &id() const { return m_id; }
    const QString &name() const { return m_name; }
    const QDateTime &createdAt() const { return m_createdAt; }

    virtual SourceKind kind() const = 0;

    // The configuration as the JSON text of the sources table. It never
    // holds a password (an M3U address that carries one is written with the
    // password hidden).
    virtual QString configJsonString() const = 0;

    // A new random UUID version 4 text (36 characters, lower case).
    static QString newId();

    // The record of a stored row. Throws SourceFormatError; the type must be
    // one of the kind names exactly ("Unknown source type: <type>").
    static IptvSourcePtr fromRow(const SourceRow &row);

protected:
    IptvSource(QString id, QString name, QDateTime createdAt);

private:
    QString m_id;
    QString m_name;
    QDateTime m_createdAt;
};

// An account on an Xtream-style panel.
class XtreamSource final : public IptvSource {
public:
    XtreamSource(QString id, QString name, QDateTime createdAt, QString url, QString username, QString password);

    SourceKind kind() const override { return SourceKind::Xtream; }
    QString configJsonString() const override;

    const QString &url() const { return m_url; }
    const QString &username() const { return m_username; }
    // Filled from the key store by the repository (or from a legacy row).
    const QString &password() const { return m_password; }

    // True when the stored row still carried a "password" key (written
    // before passwords moved to the key store); its next save moves it.
    bool hasLegacyPassword() const { return m_legacyPassword; }

    // The same source with another password (no longer marked legacy).
    std::shared_ptr<const XtreamSource> withPassword(const QString &password) const;

private:
    friend class IptvSource;
    QString m_url;
    QString m_username;
    QString m_password;
    bool m_legacyPassword = false;
};

// An M3U playlist: a web address or a local file path, with an optional
// XMLTV guide address (null when none).
//
// An address that carries a password (a panel's "get.php?username=..&
// password=..", or "http://user:pass@host/...") is a secret: the stored
// configuration holds it with the password hidden (withHiddenPassword), and
// the repository keeps the whole address in the key store.
class M3uSource final : public IptvSource {
public:
    M3uSource(QString id, QString name, QDateTime createdAt, QString urlOrPath, QString epgUrl = {});

    SourceKind kind() const override { return SourceKind::M3u; }
    QString configJsonString() const override;

    const QString &urlOrPath() const { return m_urlOrPath; }
    const QString &epgUrl() const { return m_epgUrl; }
    bool hasEpgUrl() const { return !m_epgUrl.isNull(); }

    // The panel account of the playlist address, else of the guide address;
    // none when neither carries a password.
    std::optional<AddressAccount> account() const;

    // The same source with other addresses (the whole ones from the key
    // store); a null epgUrl means none.
    std::shared_ptr<const M3uSource> withAddresses(const QString &urlOrPath, const QString &epgUrl) const;

private:
    QString m_urlOrPath;
    QString m_epgUrl;
};

// A single stream address.
class DirectUrlSource final : public IptvSource {
public:
    DirectUrlSource(QString id, QString name, QDateTime createdAt, QString url);

    SourceKind kind() const override { return SourceKind::Direct; }
    QString configJsonString() const override;

    const QString &url() const { return m_url; }

private:
    QString m_url;
};

} // namespace morvet
