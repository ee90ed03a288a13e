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
    // The text is a playlist: it has an "#EXTM3U" header, an "#EXTINF" line
    // or a stream address (a text file or a web page has none of them).
    bool isPlaylist = false;
};

// Reads M3U playlists. Pure and thread-safe; never fails: lines it does not
// understand are skipped. An extended playlist gives one entry per stream
// line after an "#EXTINF" line; a text without any "#EXTINF" line is read in
// the plain form, one entry per line that is a stream address, named after
// the last part of the address's path.
class M3uParser {
public:
    static M3uParseResult parse(QStringView text);

    // The same reading straight from UTF-8 bytes, without decoding the whole
    // text first (the fast path for big playlists). For valid UTF-8 the
    // result equals parse(QString::fromUtf8(utf8)).
    static M3uParseResult parseUtf8(QByteArrayView utf8);

    // One item per entry, in entry order. Entries that are the same (the same
    // tvg-id, or both none, and the same address) are one item; every other
    // entry has an identifier of its own. The stream id is the entry's
    // tvg-id, or its address when it has none; a later entry whose identifier
    // an earlier different one took is known by its address (when it has a
    // tvg-id), else by that with "#2", "#3", ... after it. The guide channel
    // stays the tvg-id either way. An entry with neither a title nor a
    // tvg-name is called `unnamed` (the repository hands in the word of the
    // user's language).
    static QList<MediaItem> toMediaItems(const QString &sourceId, const M3uParseResult &result,
                                         const QString &unnamed = QStringLiteral("Unnamed"));

    // The kind an entry's stream address stands for, by the address without
    // its query and fragment.
    static MediaKind kindOf(const QString &url);
};

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates
// or code points above U+10FFFF).
bool isValidUtf8(QByteArrayView bytes);

} // namespace morvet
