#pragma once

#include "features/sources/media_item.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

namespace morvet {

// One playlist entry. The four attribute fields hold the values exactly as
// written between the quotes; a null text means the attribute is absent.
// An empty "tvg-id" counts as absent: playlists full of tvg-id="" would
// otherwise collapse into one item.
struct M3uEntry {
    QString title;
    QString url;
    QString tvgId;
    QString tvgName;
    QString tvgLogo;
    QString groupTitle;
};

struct M3uParseResult {
    QList<M3uEntry> entries; // in file order
};

// Reads extended M3U playlists. Pure and thread-safe; never fails: lines it
// does not understand are skipped.
class M3uParser {
public:
    static M3uParseResult parse(QStringView text);

    // The same reading straight from UTF-8 bytes, without decoding the whole
    // text first (the fast path for big playlists). For valid UTF-8 the
    // result equals parse(QString::fromUtf8(utf8)).
    static M3uParseResult parseUtf8(QByteArrayView utf8);

    // One item per entry, in entry order. The stream id is the entry's
    // tvg-id, or its address when it has none or when an earlier entry of
    // the playlist with another address took that tvg-id first; the guide
    // channel stays the tvg-id either way. An entry with neither a title nor
    // a tvg-name is called `unnamed` (the repository hands in the word of the
    // user's language).
    static QList<MediaItem> toMediaItems(const QString &sourceId, const M3uParseResult &result,
                                         const QString &unnamed = QStringLiteral("Unnamed"));

    // The kind an entry's stream address stands for.
    static MediaKind kindOf(const QString &url);
};

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates
// or code points above U+10FFFF).
bool isValidUtf8(QByteArrayView bytes);

} // namespace morvet
