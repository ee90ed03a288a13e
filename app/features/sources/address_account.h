#pragma once

// Panel accounts inside addresses. A playlist or guide address of a panel
// ("http://host/get.php?username=u&password=p&type=m3u_plus") or an address
// with user info ("http://u:p@host/list.m3u") carries a password; such an
// address is a secret. These helpers find the account, hide its password for
// storage and split addresses for the stream templates (XtreamApi).
//
// Addresses are read as text, not through QUrl: what is not a password stays
// exactly as written.

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace morvet {

// User name and password, percent-decoded.
struct AddressAccount {
    QString username;
    QString password;
};

// Where the parts of an address lie: "scheme://" + user info + "@" + host,
// then the path, "?" + query, "#" + fragment. Without "scheme://" there is
// no authority and the path starts at 0. Offsets index the text; an absent
// part is empty (begin == end). A query starts after its "?".
struct AddressSpans {
    qsizetype userInfoBegin = 0, userInfoEnd = 0; // without the "@"
    qsizetype pathBegin = 0, pathEnd = 0;
    qsizetype queryBegin = 0, queryEnd = 0;
    bool hasUserInfo = false;
    bool hasQuery = false;
};

AddressSpans splitAddress(QStringView address);

// One "key=value" item of the query (split at "&"); an item without "="
// has an empty value at its end.
struct QueryItem {
    qsizetype keyBegin = 0, keyEnd = 0;
    qsizetype valueBegin = 0, valueEnd = 0;
};

QList<QueryItem> queryItems(QStringView address, const AddressSpans &spans);

// A percent-encoded piece of an address as text (invalid UTF-8 replaced).
QString decodedPart(QStringView part);

// The account of an address: its first non-empty "password" query value
// (key in any letter case) with the first "username" value, else the
// password of its user info with the user name there. None when the address
// holds no password.
std::optional<AddressAccount> addressAccount(const QString &address);

// What a stored address holds in place of each password.
inline constexpr QLatin1StringView kHiddenPassword{"***"};

// The address with every password (query values named "password", the user
// info's password) replaced by kHiddenPassword; everything else unchanged.
QString withHiddenPassword(const QString &address);

// True when the address's password (as addressAccount finds it) is
// kHiddenPassword: a stored address whose whole text is in the key store.
bool hasHiddenPassword(const QString &address);

} // namespace morvet
