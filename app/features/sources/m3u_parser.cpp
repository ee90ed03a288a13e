#include "features/sources/m3u_parser.h"

#include "features/sources/text_trim.h"

#include <QHash>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <exception>
#include <thread>
#include <type_traits>
#include <vector>

namespace morvet {

namespace {

// ---- UTF-8 helpers -------------------------------------------------------

// Decodes the sequence at p (p < end); returns the code point and sets len,
// or returns -1 for a malformed sequence (len = 1).
inline int decodeUtf8(const unsigned char *p, const unsigned char *end, int &len) {
    const unsigned char c = p[0];
    len = 1;
    if (c < 0x80)
        return c;
    int need;
    int cp;
    int min;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
        cp = c & 0x1F;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        cp = c & 0x0F;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        return -1;
    }
    if (end - p <= need)
        return -1;
    for (int i = 1; i <= need; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    len = need + 1;
    return cp;
}

inline bool isTrimSpaceCodePoint(int cp) {
    if (cp < 0x80)
        return cp == ' ' || (cp >= 0x09 && cp <= 0x0D);
    if (cp > 0xFFFF)
        return false;
    return isTrimSpace(QChar(char16_t(cp)));
}

// ---- The two text forms the reader runs over ------------------------------

struct Utf8Text {
    using Char = char;

    static const Char *find(const Char *b, const Char *e, char c) {
        return static_cast<const Char *>(std::memchr(b, c, size_t(e - b)));
    }
    static void trim(const Char *&b, const Char *&e) {
        while (b < e) {
            const auto c = static_cast<unsigned char>(*b);
            if (c < 0x80) {
                if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
                    ++b;
                    continue;
                }
                break;
            }
            int len;
            const int cp = decodeUtf8(reinterpret_cast<const unsigned char *>(b),
                                      reinterpret_cast<const unsigned char *>(e), len);
            if (cp < 0 || !isTrimSpaceCodePoint(cp))
                break;
            b += len;
        }
        while (e > b) {
            const auto c = static_cast<unsigned char>(e[-1]);
            if (c < 0x80) {
                if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
                    --e;
                    continue;
                }
                break;
            }
            // Step back to the lead byte of the last sequence (at most 4 bytes).
            const Char *s = e - 1;
            while (s > b && s > e - 4 && (static_cast<unsigned char>(*s) & 0xC0) == 0x80)
                --s;
            int len;
            const int cp = decodeUtf8(reinterpret_cast<const unsigned char *>(s),
                                      reinterpret_cast<const unsigned char *>(e), len);
            if (cp < 0 || s + len != e || !isTrimSpaceCodePoint(cp))
                break;
            e = s;
        }
    }
    // Each field is a string of its own (never a share of a bigger block:
    // the fields live on in the items, and an edited copy of a shared one
    // would copy the block). Empty fields are empty, not null.
    static QString text(const Char *b, const Char *e) {
        if (b == e)
            return QStringLiteral("");
        // Nearly every field is ASCII, which widens without decoding.
        for (const Char *p = b; p < e; ++p)
            if (static_cast<unsigned char>(*p) >= 0x80)
                return QString::fromUtf8(b, e - b);
        return QString::fromLatin1(b, e - b);
    }
};

struct Utf16Text {
    using Char = char16_t;

    static const Char *find(const Char *b, const Char *e, char c) {
        for (; b < e; ++b)
            if (*b == char16_t(c))
                return b;
        return nullptr;
    }
    static void trim(const Char *&b, const Char *&e) {
        while (b < e && isTrimSpace(QChar(*b)))
            ++b;
        while (e > b && isTrimSpace(QChar(e[-1])))
            --e;
    }
    static QString text(const Char *b, const Char *e) {
        return b == e ? QStringLiteral("") : QString(reinterpret_cast<const QChar *>(b), e - b);
    }
};

template <class Char>
inline bool startsWith(const Char *b, const Char *e, const char *prefix, size_t n) {
    if (size_t(e - b) < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (b[i] != Char(prefix[i]))
            return false;
    return true;
}

template <class Char>
inline bool isNameChar(Char c) {
    return (c >= Char('a') && c <= Char('z')) || (c >= Char('A') && c <= Char('Z')) ||
           (c >= Char('0') && c <= Char('9')) || c == Char('-');
}

// Letter case is ignored for attribute names.
template <class Char>
inline bool nameIs(const Char *b, const Char *e, const char *lower, size_t n) {
    if (size_t(e - b) != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        Char c = b[i];
        if (c >= Char('A') && c <= Char('Z'))
            c = Char(c + ('a' - 'A'));
        if (c != Char(lower[i]))
            return false;
    }
    return true;
}

// A trimmed line that is a stream address: a scheme of two or more
// letters, digits, "+", "-" or "." (starting with a letter), "://", and no
// blank or control character.
template <class Char>
bool isAddressLine(const Char *b, const Char *e) {
    auto letter = [](Char c) { return (c >= Char('a') && c <= Char('z')) || (c >= Char('A') && c <= Char('Z')); };
    const Char *s = b;
    if (s == e || !letter(*s))
        return false;
    while (s < e && (letter(*s) || (*s >= Char('0') && *s <= Char('9')) || *s == Char('+') || *s == Char('-') ||
                     *s == Char('.')))
        ++s;
    if (s - b < 2 || e - s < 4 || s[0] != Char(':') || s[1] != Char('/') || s[2] != Char('/'))
        return false;
    using Unit = std::make_unsigned_t<Char>;
    for (const Char *c = s + 3; c < e; ++c)
        if (Unit(*c) <= Unit(' ') || Unit(*c) == Unit(0x7f))
            return false;
    return true;
}

// A line of the plain form: its address, named after the last part of the
// address's path (else its host, else the address itself).
M3uEntry plainEntry(QString url) {
    const QUrl address(url);
    QString name = address.fileName();
    if (name.isEmpty())
        name = address.host();
    M3uEntry entry;
    entry.title = name.isEmpty() ? url : name;
    entry.url = std::move(url);
    return entry;
}

template <class T>
class Reader {
    using Char = typename T::Char;

public:
    struct Piece {
        M3uParseResult result;
        bool sawExtinf = false;
    };

    Piece run(const Char *data, qsizetype size) {
        M3uParseResult result;
        // A panel-style entry takes about 200 bytes.
        result.entries.reserve(std::min<qsizetype>(size / 160 + 1, 4'000'000));
        QList<M3uEntry> plain; // the plain form's entries, while no "#EXTINF" was seen
        const Char *p = data;
        const Char *end = data + size;
        while (p < end) {
            const Char *nl = T::find(p, end, '\n');
            const Char *b = p;
            const Char *e = nl ? nl : end;
            p = nl ? nl + 1 : end;
            T::trim(b, e);
            if (b == e)
                continue;
            if (*b == Char('#')) {
                if (startsWith(b, e, "#EXTINF", 7))
                    readExtinf(b, e);
                else if (startsWith(b, e, "#EXTM3U", 7)) {
                    m_marked = true;
                    if (const Char *glued = gluedExtinf(b + 7, e))
                        readExtinf(glued, e);
                }
                // Every other directive leaves the state alone.
                continue;
            }
            if (!m_sawExtinf) {
                // Before the first "#EXTINF": a header value broken over a
                // line break goes on here, with an "#EXTINF" glued after it;
                // else the line may be one of the plain form.
                if (const Char *glued = gluedExtinf(b, e))
                    readExtinf(glued, e);
                else if (isAddressLine(b, e))
                    plain.append(plainEntry(T::text(b, e)));
                continue;
            }
            if (!m_title.set)
                continue; // a stream line without "#EXTINF" gives nothing
            M3uEntry entry;
            entry.title = T::text(m_title.b, m_title.e);
            entry.url = T::text(b, e);
            if (m_tvgId.set && m_tvgId.b != m_tvgId.e) // tvg-id="" counts as no tvg-id
                entry.tvgId = T::text(m_tvgId.b, m_tvgId.e);
            // The title very often repeats tvg-name: share the text then.
            entry.tvgName = spanEquals(m_tvgName, m_title) ? entry.title : takeSpan(m_tvgName);
            entry.tvgLogo = takeSpan(m_tvgLogo);
            entry.groupTitle = groupText();
            result.entries.append(std::move(entry));
            m_title = Span{};
            resetAttributes();
        }
        if (!m_sawExtinf)
            result.entries = std::move(plain);
        result.isPlaylist = m_marked || m_sawExtinf || !result.entries.isEmpty();
        return {std::move(result), m_sawExtinf};
    }

private:
    struct Span {
        const Char *b = nullptr;
        const Char *e = nullptr;
        bool set = false;
    };

    void resetAttributes() { m_tvgId = m_tvgName = m_tvgLogo = m_groupTitle = Span{}; }

    QString takeSpan(const Span &s) { return s.set ? T::text(s.b, s.e) : QString(); }

    static bool spanEquals(const Span &a, const Span &b) {
        return a.set && b.set && (a.e - a.b) == (b.e - b.b) &&
               std::memcmp(a.b, b.b, size_t(a.e - a.b) * sizeof(Char)) == 0;
    }

    // Group titles repeat across many entries: share one text per title
    // (the last few first, then all titles seen).
    QString groupText() {
        if (!m_groupTitle.set)
            return {};
        const qsizetype n = m_groupTitle.e - m_groupTitle.b;
        const QByteArrayView key(reinterpret_cast<const char *>(m_groupTitle.b), n * qsizetype(sizeof(Char)));
        for (const auto &[recentKey, text] : m_recentGroups)
            if (!text.isNull() && recentKey == key)
                return text;
        auto it = m_groups.constFind(key);
        if (it == m_groups.constEnd())
            it = m_groups.insert(key, T::text(m_groupTitle.b, m_groupTitle.e));
        m_recentGroups[m_nextRecent] = {key, *it};
        m_nextRecent = (m_nextRecent + 1) % std::size(m_recentGroups);
        return *it;
    }

    // The head of an "#EXTINF" line ends at its first comma outside the
    // quoted attribute values (a group "News, Sports" or a user agent with
    // commas stays whole). When every comma stands inside a value, as after
    // a stray quote, the first comma ends it, so the title is never lost.
    void readExtinf(const Char *b, const Char *e) {
        m_sawExtinf = true;
        resetAttributes();
        const Char *comma = readAttributes(b, e);
        if (!comma) {
            comma = T::find(b, e, ',');
            if (comma) {
                resetAttributes();
                readAttributes(b, comma);
            }
        }
        if (comma) {
            const Char *tb = comma + 1;
            const Char *te = e;
            T::trim(tb, te);
            tb = leadingAttributes(tb, te);
            m_title = {tb, te, true};
        } else {
            m_title = {b, b, true};
        }
    }

    // Every name="value" pair from b on, left to right, up to the first
    // comma outside a value (returned) or e (nullptr returned).
    const Char *readAttributes(const Char *b, const Char *e) {
        const Char *s = b;
        while (s < e) {
            if (!isNameChar(*s)) {
                if (*s == Char(','))
                    return s;
                ++s;
                continue;
            }
            const Char *nameBegin = s;
            while (s < e && isNameChar(*s))
                ++s;
            const Char *nameEnd = s;
            if (e - s < 2 || s[0] != Char('=') || s[1] != Char('"'))
                continue;
            const Char *valueBegin = s + 2;
            const Char *quote = T::find(valueBegin, e, '"');
            if (!quote) // no closing quote: no value can follow
                return T::find(valueBegin, e, ',');
            assign(nameBegin, nameEnd, Span{valueBegin, quote, true});
            s = quote + 1;
        }
        return nullptr;
    }

    void assign(const Char *nameBegin, const Char *nameEnd, const Span &value) {
        if (nameIs(nameBegin, nameEnd, "tvg-id", 6))
            m_tvgId = value;
        else if (nameIs(nameBegin, nameEnd, "tvg-name", 8))
            m_tvgName = value;
        else if (nameIs(nameBegin, nameEnd, "tvg-logo", 8))
            m_tvgLogo = value;
        else if (nameIs(nameBegin, nameEnd, "group-title", 11))
            m_groupTitle = value;
    }

    // name="value" pairs at the start of the title, as some playlists write
    // them ("#EXTINF:-1, group-title="News", CNN"): attributes like the
    // head's, read after them. Returns where the title begins: after the
    // pairs and the blanks and commas that follow them.
    const Char *leadingAttributes(const Char *b, const Char *e) {
        const Char *title = b;
        for (const Char *s = b;;) {
            const Char *nameEnd = s;
            while (nameEnd < e && isNameChar(*nameEnd))
                ++nameEnd;
            if (nameEnd == s || e - nameEnd < 2 || nameEnd[0] != Char('=') || nameEnd[1] != Char('"'))
                break;
            const Char *quote = T::find(nameEnd + 2, e, '"');
            if (!quote)
                break;
            assign(s, nameEnd, Span{nameEnd + 2, quote, true});
            s = quote + 1;
            while (s < e && (*s == Char(' ') || *s == Char('\t') || *s == Char(',')))
                ++s;
            title = s;
        }
        return title;
    }

    // An "#EXTINF" glued onto the header line ("#EXTM3U #EXTINF:-1,News") or
    // onto the rest of a header value that ran over a line break.
    static const Char *gluedExtinf(const Char *b, const Char *e) {
        for (const Char *s = b; (s = T::find(s, e, '#')); ++s)
            if (startsWith(s, e, "#EXTINF", 7))
                return s;
        return nullptr;
    }

    bool m_marked = false;    // an "#EXTM3U" header was seen
    bool m_sawExtinf = false; // an "#EXTINF" line was seen
    Span m_title;             // set while a title is pending
    Span m_tvgId, m_tvgName, m_tvgLogo, m_groupTitle;
    QHash<QByteArrayView, QString> m_groups;
    std::pair<QByteArrayView, QString> m_recentGroups[8];
    size_t m_nextRecent = 0;
};


// Big inputs are read in parallel pieces. A piece starts at a line that
// begins with "#EXTINF": such a line replaces whatever was pending, so the
// pieces read on their own give exactly the entries of one pass in order.
constexpr qsizetype kPieceSize = 1 << 20;

int pieceCountFor(qsizetype bytes) {
    const qsizetype byWork = bytes / kPieceSize;
    return int(std::clamp<qsizetype>(std::min<qsizetype>(byWork, QThread::idealThreadCount()), 1, 8));
}

// Runs work(0..n-1), piece 0 on the calling thread.
template <class F>
void inParallel(int n, F &&work) {
    std::vector<std::exception_ptr> errors(static_cast<size_t>(n));
    std::vector<std::thread> threads;
    threads.reserve(size_t(n));
    auto guarded = [&](int i) {
        try {
            work(i);
        } catch (...) {
            errors[size_t(i)] = std::current_exception();
        }
    };
    for (int i = 1; i < n; ++i)
        threads.emplace_back(guarded, i);
    guarded(0);
    for (std::thread &t : threads)
        t.join();
    for (const std::exception_ptr &e : errors)
        if (e)
            std::rethrow_exception(e);
}

template <class T, class Char>
M3uParseResult readInPieces(const Char *data, qsizetype size) {
    const int n = pieceCountFor(size * qsizetype(sizeof(Char)));
    if (n <= 1)
        return Reader<T>().run(data, size).result;
    std::vector<qsizetype> starts{0};
    for (int k = 1; k < n; ++k) {
        qsizetype at = std::max(starts.back() + 1, size * k / n);
        // The next "\n#EXTINF" at or after at: the piece starts at the "#".
        qsizetype found = -1;
        for (qsizetype i = at; i + 8 <= size; ++i) {
            const Char *nl = T::find(data + i, data + size, '\n');
            if (!nl)
                break;
            i = nl - data;
            if (startsWith(nl + 1, data + size, "#EXTINF", 7)) {
                found = i + 1;
                break;
            }
        }
        if (found < 0)
            break;
        starts.push_back(found);
    }
    starts.push_back(size);
    const int pieces = int(starts.size()) - 1;
    std::vector<typename Reader<T>::Piece> parts(static_cast<size_t>(pieces));
    inParallel(pieces, [&](int i) {
        parts[size_t(i)] = Reader<T>().run(data + starts[size_t(i)], starts[size_t(i) + 1] - starts[size_t(i)]);
    });
    // Every later piece starts with "#EXTINF": the text is an extended
    // playlist, and what the first piece read in the plain form is nothing.
    if (pieces > 1 && !parts[0].sawExtinf)
        parts[0].result.entries.clear();
    qsizetype total = 0;
    bool isPlaylist = false;
    for (const auto &part : parts) {
        total += part.result.entries.size();
        isPlaylist = isPlaylist || part.result.isPlaylist;
    }
    M3uParseResult result = std::move(parts[0].result);
    result.isPlaylist = isPlaylist;
    result.entries.reserve(total);
    for (int i = 1; i < pieces; ++i)
        result.entries.append(std::move(parts[size_t(i)].result.entries));
    return result;
}

} // namespace

M3uParseResult M3uParser::parse(QStringView text) {
    return readInPieces<Utf16Text>(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
}

M3uParseResult M3uParser::parseUtf8(QByteArrayView utf8) {
    return readInPieces<Utf8Text>(utf8.data(), utf8.size());
}

namespace {

inline char16_t asciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// Letter case ignored (ASCII); lower is given in lower case.
bool containsAsciiNoCase(QStringView text, QLatin1StringView lower) {
    const qsizetype n = lower.size();
    for (qsizetype i = 0; i + n <= text.size(); ++i) {
        qsizetype k = 0;
        while (k < n && asciiLower(text[i + k].unicode()) == char16_t(lower[k].unicode()))
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

bool endsWithAsciiNoCase(QStringView text, QLatin1StringView lower) {
    const qsizetype n = lower.size();
    if (text.size() < n)
        return false;
    for (qsizetype k = 0; k < n; ++k)
        if (asciiLower(text[text.size() - n + k].unicode()) != char16_t(lower[k].unicode()))
            return false;
    return true;
}

bool isAscii(QStringView text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

MediaKind M3uParser::kindOf(const QString &url) {
    // The marks are tested on the lower-cased address without its query and
    // fragment ("film.mp4?token=..." is a film). For ASCII that is a test
    // that ignores letter case; other scripts are lower-cased first (a few
    // non-ASCII letters lower-case to ASCII ones).
    QStringView text = url;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'?' || text[i] == u'#') {
            text = text.first(i);
            break;
        }
    }
    QString lowered;
    if (!isAscii(text)) {
        lowered = text.toString().toLower();
        text = lowered;
    }
    if (containsAsciiNoCase(text, QLatin1StringView("/movie/")) || endsWithAsciiNoCase(text, QLatin1StringView(".mp4")) ||
        endsWithAsciiNoCase(text, QLatin1StringView(".mkv")))
        return MediaKind::Movie;
    if (containsAsciiNoCase(text, QLatin1StringView("/series/")))
        return MediaKind::Series;
    return MediaKind::Live;
}

namespace {

// Entries that are one item: the same tvg-id (or both none) and address.
bool sameEntry(const M3uEntry &a, const M3uEntry &b) {
    return a.url == b.url && a.tvgId.isNull() == b.tvgId.isNull() && a.tvgId == b.tvgId;
}

// A hash of an identifier that is never 0 (0 marks "none" below).
quint32 idHash(QStringView id, size_t seed) {
    const quint64 hash = qHash(id, seed);
    return std::max<quint32>(quint32(hash ^ (hash >> 32)), 1);
}

} // namespace

QList<MediaItem> M3uParser::toMediaItems(const QString &sourceId, const M3uParseResult &result,
                                         const QString &unnamed) {
    const QList<M3uEntry> &entries = result.entries;
    const qsizetype count = entries.size();
    // What follows "<source id>|" in an item's identifier.
    const qsizetype idStart = sourceId.size() + 1;
    auto idTail = [idStart](const MediaItem &item) { return QStringView(item.id()).sliced(idStart); };
    // The hash of each entry's identifier, for the repeats below.
    std::vector<quint32> idHashes(size_t(count), 0);
    const size_t seed = QHashSeed::globalSeed();
    auto convert = [&](qsizetype from, qsizetype to) {
        QList<MediaItem> items;
        items.reserve(to - from);
        // Every item holds the source id: one copy per thread, so the
        // threads do not all count references on one shared text.
        const QString ownSourceId(sourceId.constData(), sourceId.size());
        for (qsizetype i = from; i < to; ++i) {
            const M3uEntry &entry = entries[i];
            MediaItem::Fields f;
            f.sourceId = ownSourceId;
            f.streamId = entry.tvgId.isNull() ? entry.url : entry.tvgId;
            f.kind = kindOf(entry.url);
            f.id = MediaItem::makeId(ownSourceId, f.streamId, f.kind);
            f.name = !entry.title.isEmpty() ? entry.title : !entry.tvgName.isNull() ? entry.tvgName : unnamed;
            f.logoUrl = entry.tvgLogo;
            f.streamUrl = entry.url;
            f.categoryId = entry.groupTitle;
            f.categoryName = entry.groupTitle;
            f.epgChannelId = entry.tvgId;
            items.append(MediaItem(std::move(f)));
            idHashes[size_t(i)] = idHash(idTail(items.last()), seed);
        }
        return items;
    };
    // About 200 bytes of records per item.
    const int n = pieceCountFor(count * 200);
    std::vector<QList<MediaItem>> parts(static_cast<size_t>(n));
    inParallel(n, [&](int i) { parts[size_t(i)] = convert(count * i / n, count * (i + 1) / n); });
    QList<MediaItem> items = std::move(parts[0]);
    items.reserve(count);
    for (int i = 1; i < n; ++i)
        items.append(std::move(parts[size_t(i)]));

    // Playlists list several feeds of one channel under one tvg-id, and
    // entries without one at addresses that other entries use. In file
    // order, the first entry of an identifier keeps it (and the favourites
    // and history made on it); a later entry that is the same entry is that
    // item again; any other is given an identifier of its own below. A table
    // of the first entry of each identifier (open addressing on the hashes
    // the pieces worked out, at most two thirds full).
    const size_t capacity = size_t(count) * 3 / 2 + 1;
    std::vector<qint32> firstOf(capacity, -1); // playlists hold far fewer than 2^31 entries
    auto slotOf = [&](quint32 hash, QStringView tail) -> qint32 & {
        for (size_t k = size_t((quint64(hash) * capacity) >> 32);; k = k + 1 == capacity ? 0 : k + 1) {
            qint32 &first = firstOf[k];
            if (first < 0 || (idHashes[size_t(first)] == hash && idTail(items[first]) == tail))
                return first;
        }
    };
    std::vector<qsizetype> displaced;
    for (qsizetype i = 0; i < count; ++i) {
        qint32 &first = slotOf(idHashes[size_t(i)], idTail(items[i]));
        if (first < 0)
            first = qint32(i);
        else if (!sameEntry(entries[first], entries[i]))
            displaced.push_back(i);
    }
    if (displaced.empty())
        return items;

    // A displaced entry is known by its address when it has a tvg-id, else
    // (or when that is taken too) by its address with "#2", "#3", ... after
    // it: the first of these that no other entry holds, or the one that the
    // same entry got before it.
    QHash<QString, qsizetype> given; // identifiers given here -> entry
    auto holderOf = [&](const QString &id) -> qsizetype {
        const QStringView tail = QStringView(id).sliced(idStart);
        const qint32 first = slotOf(idHash(tail, seed), tail);
        return first >= 0 ? first : given.value(id, -1);
    };
    for (const qsizetype i : displaced) {
        const M3uEntry &entry = entries[i];
        const MediaKind kind = items[i].kind();
        // Without a tvg-id the address itself is taken already.
        for (int attempt = entry.tvgId.isNull() ? 2 : 1;; ++attempt) {
            const QString streamId =
                attempt == 1 ? entry.url : entry.url + QLatin1Char('#') + QString::number(attempt);
            QString id = MediaItem::makeId(sourceId, streamId, kind);
            const qsizetype holder = holderOf(id);
            if (holder >= 0 && !sameEntry(entries[holder], entry))
                continue;
            if (holder < 0)
                given.insert(id, i);
            MediaItem::Fields f = items[i].fields();
            f.streamId = streamId;
            f.id = std::move(id);
            items[i] = MediaItem(std::move(f));
            break;
        }
    }
    return items;
}

bool isValidUtf8(QByteArrayView bytes) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        // Runs of ASCII, eight bytes at a time.
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p >= end)
            break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        int len;
        if (decodeUtf8(p, end, len) < 0)
            return false;
        p += len;
    }
    return true;
}

} // namespace morvet
