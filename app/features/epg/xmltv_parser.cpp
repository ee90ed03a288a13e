#include "features/epg/xmltv_parser.h"

#include "core/utils/log.h"
#include "core/utils/text_arena.h"
#include "features/epg/xml_scanner.h"
#include "features/epg/xmltv_reading.h"
#include "features/sources/text_trim.h"

#include <QHash>
#include <QIODevice>
#include <QStringConverter>
#include <QSysInfo>

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

namespace morvet {

namespace {

// ---- XMLTV times ---------------------------------------------------------

// Days from 1970-01-01 to the given proleptic Gregorian date (month 1..12).
qint64 daysFromCivil(qint64 y, qint64 m, qint64 d) {
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The usual zone abbreviations that XMLTV allows in place of an offset, in
// minutes east of UTC.
struct ZoneName {
    const char16_t *name;
    qint16 minutes;
};
constexpr ZoneName kZoneNames[] = {
    {u"UTC", 0},      {u"GMT", 0},      {u"Z", 0},         {u"BST", 60},     {u"IST", 330},   {u"WET", 0},
    {u"WEST", 60},    {u"CET", 60},     {u"CEST", 120},    {u"EET", 120},    {u"EEST", 180},  {u"MSK", 180},
    {u"EST", -300},   {u"EDT", -240},   {u"CST", -360},    {u"CDT", -300},   {u"MST", -420},  {u"MDT", -360},
    {u"PST", -480},   {u"PDT", -420},   {u"AKST", -540},   {u"AKDT", -480},  {u"HST", -600},  {u"AEST", 600},
    {u"AEDT", 660},   {u"ACST", 570},   {u"AWST", 480},    {u"NZST", 720},   {u"NZDT", 780},  {u"JST", 540},
    {u"KST", 540},
};

// The zone part in minutes: a sign and exactly four digits once every ":"
// is removed ("+0300", "+03:00", "-0530"), or one of the abbreviations
// above in any letter case ("BST", "est"). Nothing for any other text.
std::optional<qint64> parseOffsetMinutes(QStringView zone) {
    char16_t digits[4];
    int count = 0;
    int sign = 0;
    bool first = true;
    bool numeric = true;
    for (QChar c : zone) {
        if (c == u':')
            continue;
        if (first) {
            first = false;
            sign = c == u'+' ? 1 : c == u'-' ? -1 : 0;
            if (sign == 0) {
                numeric = false;
                break;
            }
            continue;
        }
        if (!isAsciiDigit(c) || count == 4) {
            numeric = false;
            break;
        }
        digits[count++] = c.unicode();
    }
    if (numeric && sign != 0 && count == 4) {
        const int hours = (digits[0] - u'0') * 10 + (digits[1] - u'0');
        const int minutes = (digits[2] - u'0') * 10 + (digits[3] - u'0');
        return sign * (hours * 60 + minutes);
    }
    for (const ZoneName &known : kZoneNames)
        if (zone.compare(QStringView(known.name), Qt::CaseInsensitive) == 0)
            return known.minutes;
    return std::nullopt;
}

// An XMLTV time ("20240501200000 +0300", "20240501200000 BST",
// "202405012000") in milliseconds since the epoch (UTC), or nothing. The
// digits of the date part are read whatever punctuation stands between them;
// components are not range checked but combined by calendar arithmetic
// (month 13 = January of the next year). A date part of 13 digits cannot be
// read. A zone part that cannot be read counts as UTC and is named in
// unknownZone (when that holds none yet).
std::optional<qint64> parseXmltvDate(QStringView raw, QString &unknownZone) {
    const QStringView text = trimmedView(raw);
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype blank = text.indexOf(u' ');
    const QStringView datePart = blank >= 1 ? text.first(blank) : text;
    const QStringView zonePart = blank >= 1 ? trimmedView(text.sliced(blank + 1)) : QStringView();

    int digits[14];
    int count = 0;
    for (QChar c : datePart) {
        if (!isAsciiDigit(c))
            continue;
        if (count < 14)
            digits[count] = c.unicode() - u'0';
        ++count;
    }
    if (count < 12 || count == 13)
        return std::nullopt;
    if (count == 12)
        digits[12] = digits[13] = 0;

    auto number = [&](int from, int n) {
        int v = 0;
        for (int i = from; i < from + n; ++i)
            v = v * 10 + digits[i];
        return qint64(v);
    };
    qint64 year = number(0, 4);
    qint64 month = number(4, 2);
    const qint64 day = number(6, 2);
    const qint64 hour = number(8, 2);
    const qint64 minute = number(10, 2);
    const qint64 second = number(12, 2);

    // Month 0 is December of the year before, 13 January of the next.
    const qint64 monthIndex = month - 1;
    const qint64 monthInYear = ((monthIndex % 12) + 12) % 12;
    year += (monthIndex - monthInYear) / 12;
    const qint64 days = daysFromCivil(year, monthInYear + 1, 1) + (day - 1);
    const qint64 seconds = days * 86400 + hour * 3600 + minute * 60 + second;
    qint64 offsetMinutes = 0;
    if (!zonePart.isEmpty()) {
        const std::optional<qint64> offset = parseOffsetMinutes(zonePart);
        if (offset)
            offsetMinutes = *offset;
        else if (unknownZone.isNull())
            unknownZone = zonePart.toString();
    }
    return (seconds - offsetMinutes * 60) * 1000;
}

// ---- Programmes from the document's events -------------------------------

enum class Field { None, Title, Desc, Category };

struct OpenProgramme {
    int depth = 0;
    qsizetype sequence = 0;
    bool valid = false;   // a channel, a readable start and, when it is written, a readable stop
    bool hasStop = false; // the stop is known (written, or the start of the channel's next programme)
    bool titleSeen = false;
    bool descSeen = false;
    QString channelId;
    qint64 startMs = 0;
    qint64 stopMs = 0;
    QString title;
    QString description;
    QStringList categories;
    // The child whose text is being collected.
    Field field = Field::None;
    int fieldDepth = 0;
    QString text;
};

// A finished programme without a stop: it ends where the next programme of
// its channel starts. Its place in the result is held by a placeholder.
struct Waiting {
    qsizetype index = 0;
    QString channelId;
    QString title;
    QString description;
    qint64 startMs = 0;
    QStringList categories;
};

bool isNamed(const char *name, const char *expected) { return std::strcmp(name, expected) == 0; }

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Turns the events of a guide document into programmes: every "programme"
// element at any depth with "channel", a readable "start" and "stop" and a
// non-empty first "title" child. A programme without "stop" ends where the
// next programme of its channel (in the order of the start tags, with a
// readable start) begins; the last one of its channel is left out.
class GuideReader final : public XmlEvents {
public:
    void reserveFor(qint64 documentSize) {
        if (documentSize > 0)
            m_done.reserve(qsizetype(std::min<qint64>(documentSize / 300 + 16, 4'000'000)));
    }

    void startElement(const char *name, const char *const *attributes) override {
        ++m_depth;
        if (m_depthUsed > 0) {
            OpenProgramme &top = m_open[size_t(m_depthUsed - 1)];
            if (top.valid && top.field == Field::None && m_depth == top.depth + 1) {
                Field field = Field::None;
                if (isNamed(name, "title")) {
                    if (!top.titleSeen) {
                        top.titleSeen = true;
                        field = Field::Title;
                    }
                } else if (isNamed(name, "desc")) {
                    if (!top.descSeen) {
                        top.descSeen = true;
                        field = Field::Desc;
                    }
                } else if (isNamed(name, "category")) {
                    field = Field::Category;
                }
                if (field != Field::None) {
                    top.field = field;
                    top.fieldDepth = m_depth;
                    top.text.truncate(0);
                    ++m_collecting;
                }
            }
        }
        if (isNamed(name, "programme"))
            startProgramme(attributes);
    }

    void endElement() override {
        if (m_collecting) {
            for (qsizetype i = m_depthUsed - 1; i >= 0; --i) {
                OpenProgramme &p = m_open[size_t(i)];
                if (p.field != Field::None && p.fieldDepth == m_depth) {
                    finishField(p);
                    break;
                }
            }
        }
        if (m_depthUsed > 0 && m_open[size_t(m_depthUsed - 1)].depth == m_depth)
            finishProgramme();
        --m_depth;
    }

    bool wantsText() const override { return m_collecting > 0; }

    void characters(const char *text, qsizetype size) override {
        for (qsizetype i = 0; i < m_depthUsed; ++i)
            if (m_open[size_t(i)].field != Field::None)
                appendUtf8(m_open[size_t(i)].text, text, size);
    }

    // The programmes in the order of their start tags. Called once, when the
    // whole document was read: a zone that could not be read is told then,
    // once for the guide.
    QList<EpgProgram> takePrograms() {
        if (!m_unknownZone.isNull())
            log::app(QStringLiteral("EPG time zone \"") + m_unknownZone +
                     QStringLiteral("\" is not known; its times are read as UTC"));
        if (!m_nested && m_waiting.isEmpty())
            return std::move(m_done);
        std::vector<char> dropped(size_t(m_done.size()), 0);
        for (const Waiting &w : std::as_const(m_waiting))
            dropped[size_t(w.index)] = 1;
        if (!m_nested) {
            QList<EpgProgram> kept;
            kept.reserve(m_done.size() - m_waiting.size());
            for (qsizetype i = 0; i < m_done.size(); ++i)
                if (!dropped[size_t(i)])
                    kept.append(std::move(m_done[i]));
            return kept;
        }
        std::stable_sort(m_order.begin(), m_order.end());
        QList<EpgProgram> ordered;
        ordered.reserve(m_done.size());
        for (const auto &entry : std::as_const(m_order))
            if (!dropped[size_t(entry.second)])
                ordered.append(m_done[entry.second]);
        return ordered;
    }

private:
    OpenProgramme &push() {
        if (qsizetype(m_open.size()) == m_depthUsed)
            m_open.emplace_back();
        OpenProgramme &p = m_open[size_t(m_depthUsed++)];
        p.valid = p.hasStop = false;
        p.titleSeen = p.descSeen = false;
        p.title = QString();
        p.description = QString();
        p.categories = QStringList();
        p.field = Field::None;
        return p;
    }

    void startProgramme(const char *const *attributes) {
        if (m_depthUsed > 0 && !m_nested) {
            // From now on programmes can finish out of order: the ones done
            // so far all started before every open one.
            m_nested = true;
            m_order.reserve(m_done.size() + 16);
            for (qsizetype i = 0; i < m_done.size(); ++i)
                m_order.append({i - m_done.size() - 1, i});
        }
        OpenProgramme &p = push();
        p.depth = m_depth;
        p.sequence = m_sequence++;
        const char *channel = nullptr;
        const char *start = nullptr;
        const char *stop = nullptr;
        for (const char *const *a = attributes; *a; a += 2) {
            if (isNamed(a[0], "channel"))
                channel = a[1];
            else if (isNamed(a[0], "start"))
                start = a[1];
            else if (isNamed(a[0], "stop"))
                stop = a[1];
        }
        if (!channel || !start)
            return;
        const std::optional<qint64> startMs = parseXmltvDate(utf16(start), m_unknownZone);
        if (!startMs)
            return;
        // Guides list a channel's programmes together: reuse the last text.
        if (m_lastChannel.isNull() || std::strcmp(channel, m_lastChannelUtf8.constData()) != 0) {
            m_lastChannelUtf8 = QByteArray(channel);
            const QString text = QString::fromUtf8(m_lastChannelUtf8);
            m_lastChannel = shared(m_channels, text.isNull() ? QStringLiteral("") : text);
        }
        // The channel's programme that waits for its stop ends here.
        if (!m_openEnded.isEmpty()) {
            const auto it = m_openEnded.constFind(m_lastChannel);
            if (it != m_openEnded.constEnd()) {
                const qsizetype waiting = *it;
                m_openEnded.erase(it);
                setStop(waiting, *startMs);
            }
        }
        if (stop) {
            const std::optional<qint64> stopMs = parseXmltvDate(utf16(stop), m_unknownZone);
            if (!stopMs)
                return;
            p.stopMs = *stopMs;
            p.hasStop = true;
        } else {
            m_openEnded.insert(m_lastChannel, p.sequence);
        }
        p.valid = true;
        p.startMs = *startMs;
        p.channelId = m_lastChannel;
    }

    // The stop of the programme with the given sequence number, still open
    // or finished and waiting.
    void setStop(qsizetype sequence, qint64 stopMs) {
        for (qsizetype i = 0; i < m_depthUsed; ++i) {
            OpenProgramme &p = m_open[size_t(i)];
            if (p.sequence == sequence) {
                p.stopMs = stopMs;
                p.hasStop = true;
                return;
            }
        }
        const auto it = m_waiting.find(sequence);
        if (it == m_waiting.end())
            return; // skipped
        Waiting &w = *it;
        m_done[w.index] = EpgProgram(std::move(w.channelId), std::move(w.title), std::move(w.description), w.startMs,
                                     stopMs, std::move(w.categories));
        m_waiting.erase(it);
    }

    void finishField(OpenProgramme &p) {
        const QStringView value = trimmedView(p.text);
        switch (p.field) {
        case Field::Title:
            if (!value.isEmpty())
                p.title = m_arena.fromUtf16(reinterpret_cast<const char16_t *>(value.utf16()), value.size());
            break;
        case Field::Desc:
            if (!value.isEmpty())
                p.description =
                    m_arena.fromUtf16(reinterpret_cast<const char16_t *>(value.utf16()), value.size());
            break;
        case Field::Category:
            if (!value.isEmpty())
                p.categories.append(shared(m_categories, value.toString()));
            break;
        case Field::None:
            break;
        }
        p.field = Field::None;
        --m_collecting;
    }

    void finishProgramme() {
        OpenProgramme &p = m_open[size_t(--m_depthUsed)];
        if (p.field != Field::None) { // cannot happen on well-formed input
            p.field = Field::None;
            --m_collecting;
        }
        if (!p.valid || p.title.isEmpty())
            return;
        if (m_nested)
            m_order.append({p.sequence, m_done.size()});
        if (p.hasStop) {
            m_done.append(EpgProgram(p.channelId, std::move(p.title), std::move(p.description), p.startMs, p.stopMs,
                                     sharedList(p.categories)));
            return;
        }
        m_waiting.insert(p.sequence, Waiting{m_done.size(), p.channelId, std::move(p.title), std::move(p.description),
                                             p.startMs, sharedList(p.categories)});
        m_done.append(EpgProgram());
    }

    void appendUtf8(QString &to, const char *text, qsizetype size) {
        const qsizetype at = to.size();
        to.resize(at + size);
        QChar *end = m_utf8.appendToBuffer(to.data() + at, QByteArrayView(text, size));
        to.truncate(end - to.constData());
    }

    // A short attribute value in UTF-16, valid until the next call.
    QStringView utf16(const char *text) {
        m_scratch.truncate(0);
        appendUtf8(m_scratch, text, qsizetype(std::strlen(text)));
        return m_scratch;
    }

    // Programmes of a guide share a handful of category lists: equal lists
    // share one list (the last few are remembered).
    QStringList sharedList(const QStringList &categories) {
        if (categories.isEmpty())
            return {};
        for (const QStringList &recent : m_recentLists)
            if (recent == categories)
                return recent;
        m_recentLists[m_nextRecent] = categories;
        m_nextRecent = (m_nextRecent + 1) % std::size(m_recentLists);
        return categories;
    }

    // Channel ids and category names repeat: one shared text each.
    static QString shared(QHash<QString, QString> &pool, const QString &text) {
        auto it = pool.constFind(text);
        if (it == pool.constEnd()) {
            if (pool.size() > 100'000)
                return text;
            it = pool.insert(text, text);
        }
        return *it;
    }

    // Stateless: every piece is whole; a U+FEFF at the start of a piece is a
    // character like any other.
    QStringDecoder m_utf8{QStringDecoder::Utf8,
                          QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    QString m_scratch;
    QString m_unknownZone; // the first zone part that could not be read
    int m_depth = 0;
    std::vector<OpenProgramme> m_open;
    qsizetype m_depthUsed = 0;
    int m_collecting = 0;
    qsizetype m_sequence = 0;
    bool m_nested = false;
    QList<std::pair<qsizetype, qsizetype>> m_order; // (sequence, index in m_done), only when nested
    QList<EpgProgram> m_done;
    QHash<QString, qsizetype> m_openEnded; // channel -> sequence of its programme without a stop
    QHash<qsizetype, Waiting> m_waiting;   // by sequence
    QHash<QString, QString> m_channels;
    QByteArray m_lastChannelUtf8;
    QString m_lastChannel;
    QStringList m_recentLists[16];
    size_t m_nextRecent = 0;
    TextArena m_arena;
    QHash<QString, QString> m_categories;
};

// ---- expat ---------------------------------------------------------------
//
// Reads any well-formed document: it resolves character references and the
// entities of the internal DTD subset (external entities and DTDs are never
// loaded) and checks well-formedness throughout.

constexpr int kChunk = 256 << 10;

class ExpatReader {
public:
    // encoding: the encoding the bytes are in whatever the document
    // declares, or null to go by the document (its byte-order mark or XML
    // declaration, UTF-8 by default).
    ExpatReader(XmlEvents &events, const char *encoding) : m_events(events), m_parser(XML_ParserCreate(encoding)) {
        if (!m_parser)
            throw std::bad_alloc();
        XML_SetUserData(m_parser, this);
        // Parameter entities of the internal subset are expanded; nothing
        // external is read (there is no handler that would load it).
        XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_UNLESS_STANDALONE);
        XML_SetXmlDeclHandler(m_parser, &ExpatReader::onXmlDecl);
        XML_SetElementHandler(m_parser, &ExpatReader::onStart, &ExpatReader::onEnd);
        XML_SetCharacterDataHandler(m_parser, &ExpatReader::onText);
        XML_SetSkippedEntityHandler(m_parser, &ExpatReader::onSkippedEntity);
    }
    ~ExpatReader() { XML_ParserFree(m_parser); }
    ExpatReader(const ExpatReader &) = delete;
    ExpatReader &operator=(const ExpatReader &) = delete;

    void feed(const char *data, qint64 size) {
        while (size > 0) {
            const int n = int(std::min<qint64>(size, kChunk));
            check(XML_Parse(m_parser, data, n, XML_FALSE));
            data += n;
            size -= n;
        }
    }

    // Room for up to kChunk bytes, handed over with parseBuffer.
    char *buffer() {
        void *room = XML_GetBuffer(m_parser, kChunk);
        if (!room)
            check(XML_STATUS_ERROR);
        return static_cast<char *>(room);
    }
    void parseBuffer(int size) { check(XML_ParseBuffer(m_parser, size, XML_FALSE)); }

    void finish() { check(XML_Parse(m_parser, nullptr, 0, XML_TRUE)); }

private:
    // Nothing may be thrown through expat: a failure stops the parser and
    // is thrown once it has returned.
    template <class F>
    static void guarded(void *self, F &&f) {
        auto *reader = static_cast<ExpatReader *>(self);
        try {
            f(*reader);
        } catch (...) {
            reader->m_failure = std::current_exception();
            XML_StopParser(reader->m_parser, XML_FALSE);
        }
    }

    static void XMLCALL onXmlDecl(void *self, const XML_Char *version, const XML_Char *, int) {
        guarded(self, [version](ExpatReader &r) {
            if (version && !isNamed(version, "1.0"))
                r.fail(QStringLiteral("unsupported XML version %1").arg(QString::fromUtf8(version)));
        });
    }
    static void XMLCALL onStart(void *self, const XML_Char *name, const XML_Char **attributes) {
        guarded(self, [=](ExpatReader &r) { r.m_events.startElement(name, attributes); });
    }
    static void XMLCALL onEnd(void *self, const XML_Char *) {
        guarded(self, [](ExpatReader &r) { r.m_events.endElement(); });
    }
    static void XMLCALL onText(void *self, const XML_Char *text, int size) {
        if (static_cast<ExpatReader *>(self)->m_events.wantsText())
            guarded(self, [=](ExpatReader &r) { r.m_events.characters(text, size); });
    }
    // An entity the document declares in an external DTD that is not read:
    // kept as the text it stands in.
    static void XMLCALL onSkippedEntity(void *self, const XML_Char *name, int isParameterEntity) {
        if (!isParameterEntity && static_cast<ExpatReader *>(self)->m_events.wantsText())
            guarded(self, [=](ExpatReader &r) {
                const QByteArray reference = "&" + QByteArray(name) + ";";
                r.m_events.characters(reference.constData(), reference.size());
            });
    }

    [[noreturn]] void fail(const QString &message) {
        throw XmltvError(QStringLiteral("The guide is not well-formed XML (line %1, column %2): %3")
                             .arg(XML_GetCurrentLineNumber(m_parser))
                             .arg(XML_GetCurrentColumnNumber(m_parser) + 1)
                             .arg(message));
    }

    void check(XML_Status status) {
        if (m_failure)
            std::rethrow_exception(m_failure);
        if (status != XML_STATUS_ERROR)
            return;
        const XML_Error code = XML_GetErrorCode(m_parser);
        if (code == XML_ERROR_NO_MEMORY)
            throw std::bad_alloc();
        fail(QString::fromUtf8(XML_ErrorString(code)));
    }

    XmlEvents &m_events;
    XML_Parser m_parser;
    std::exception_ptr m_failure;
};

// ---- Encodings ---------------------------------------------------------------
//
// expat reads UTF-8, UTF-16, ISO-8859-1 and US-ASCII itself. A document in
// another encoding (UTF-32, or any other that its declaration names) is
// decoded to UTF-16 first and handed to expat as such.

const char *hostUtf16() { return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE"; }

struct DocumentEncoding {
    const char *told = nullptr; // what expat is told the bytes are; null: as the document says
    QByteArray decodeFrom;      // not empty: decode from this encoding to UTF-16 first
};

// The encoding that an ASCII-compatible document's XML declaration names,
// or nothing.
QByteArray declaredEncoding(QByteArrayView head) {
    if (!head.startsWith("<?xml") || head.size() < 6 || !isXmlSpace(head[5]))
        return {};
    const qsizetype end = head.indexOf("?>");
    const QByteArrayView decl = head.first(end < 0 ? head.size() : end);
    const qsizetype key = decl.indexOf("encoding");
    if (key < 0)
        return {};
    qsizetype i = key + 8;
    auto skipSpace = [&] {
        while (i < decl.size() && isXmlSpace(decl[i]))
            ++i;
    };
    skipSpace();
    if (i >= decl.size() || decl[i] != '=')
        return {};
    ++i;
    skipSpace();
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\''))
        return {};
    const char quote = decl[i++];
    const qsizetype close = decl.indexOf(quote, i);
    return close < 0 ? QByteArray() : decl.sliced(i, close - i).toByteArray();
}

DocumentEncoding sniffEncoding(QByteArrayView head) {
    auto startsWith = [&](std::initializer_list<unsigned char> bytes) {
        if (head.size() < qsizetype(bytes.size()))
            return false;
        qsizetype i = 0;
        for (unsigned char b : bytes)
            if (static_cast<unsigned char>(head[i++]) != b)
                return false;
        return true;
    };
    if (startsWith({0x00, 0x00, 0xFE, 0xFF}) || startsWith({0x00, 0x00, 0x00, 0x3C}))
        return {hostUtf16(), "UTF-32BE"};
    if (startsWith({0xFF, 0xFE, 0x00, 0x00}) || startsWith({0x3C, 0x00, 0x00, 0x00}))
        return {hostUtf16(), "UTF-32LE"};
    if (startsWith({0xFE, 0xFF}) || startsWith({0xFF, 0xFE}) || startsWith({0x00, 0x3C}) ||
        startsWith({0x3C, 0x00}) || startsWith({0xEF, 0xBB, 0xBF}))
        return {};
    const QByteArray name = declaredEncoding(head);
    if (name.isEmpty())
        return {};
    for (const char *own : {"UTF-8", "UTF-16", "UTF-16BE", "UTF-16LE", "ISO-8859-1", "US-ASCII"})
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return {};
    if (const std::optional<QStringConverter::Encoding> known = QStringConverter::encodingForName(name.constData())) {
        if (*known == QStringConverter::Utf8)
            return {"UTF-8", {}};
        if (*known == QStringConverter::Latin1)
            return {"ISO-8859-1", {}};
    }
    return {hostUtf16(), name};
}

// Decodes a document's bytes to UTF-16 on their way to expat.
class Transcoder {
public:
    explicit Transcoder(const QByteArray &encoding) : m_decoder(encoding.constData()) {
        if (!m_decoder.isValid())
            throw XmltvError(
                QStringLiteral("The guide's encoding %1 is not supported").arg(QString::fromLatin1(encoding)));
    }
    void feed(ExpatReader &reader, const char *data, qint64 size) {
        while (size > 0) {
            const qint64 n = std::min<qint64>(size, kChunk);
            const QString text = m_decoder.decode(QByteArrayView(data, n));
            if (m_decoder.hasError())
                throw XmltvError(QStringLiteral("The guide is not well-formed XML: it holds bytes that are not %1")
                                     .arg(QString::fromLatin1(m_decoder.name())));
            reader.feed(reinterpret_cast<const char *>(text.utf16()), text.size() * qint64(sizeof(char16_t)));
            data += n;
            size -= n;
        }
    }

private:
    QStringDecoder m_decoder;
};

constexpr qsizetype kHead = 4096;

// ---- Reading ---------------------------------------------------------------
//
// A document goes through the scanner first; the few that it declines
// (another encoding, a DTD internal subset, other entities, non-ASCII names,
// and every malformed one) are read again from the start with expat.

constexpr qsizetype kWindow = 1 << 20;

std::optional<QList<EpgProgram>> scanBytes(const QByteArray &document) {
    GuideReader reader;
    reader.reserveFor(document.size());
    XmlScanner scanner(reader);
    qsizetype consumed = 0;
    if (scanner.scan(document.constData(), document.size(), true, consumed) != XmlScanner::Status::Done)
        return std::nullopt;
    return reader.takePrograms();
}

// Through a window that moves over the device's bytes.
std::optional<QList<EpgProgram>> scanDevice(QIODevice &device, qsizetype window) {
    GuideReader reader;
    reader.reserveFor(device.isSequential() ? 0 : device.size() - device.pos());
    XmlScanner scanner(reader);
    std::vector<char> buffer(size_t(std::max<qsizetype>(window, 1)));
    qsizetype filled = 0;
    bool last = false;
    for (;;) {
        while (!last && filled < qsizetype(buffer.size())) {
            const qint64 n = device.read(buffer.data() + filled, qint64(buffer.size()) - filled);
            if (n <= 0)
                last = true;
            else
                filled += qsizetype(n);
        }
        qsizetype consumed = 0;
        const XmlScanner::Status status = scanner.scan(buffer.data(), filled, last, consumed);
        if (status == XmlScanner::Status::Done)
            return reader.takePrograms();
        if (status == XmlScanner::Status::Declined || last)
            return std::nullopt;
        std::memmove(buffer.data(), buffer.data() + consumed, size_t(filled - consumed));
        filled -= consumed;
        if (filled == qsizetype(buffer.size())) // one construct fills the window
            buffer.resize(buffer.size() * 2);
    }
}

QList<EpgProgram> expatBytes(const QByteArray &document) {
    const DocumentEncoding encoding = sniffEncoding(QByteArrayView(document).first(std::min(document.size(), kHead)));
    GuideReader reader;
    reader.reserveFor(document.size());
    ExpatReader expat(reader, encoding.told);
    if (encoding.decodeFrom.isEmpty()) {
        expat.feed(document.constData(), document.size());
    } else {
        Transcoder transcoder(encoding.decodeFrom);
        transcoder.feed(expat, document.constData(), document.size());
    }
    expat.finish();
    return reader.takePrograms();
}

QList<EpgProgram> expatDevice(QIODevice &device) {
    const QByteArray head = device.read(kHead);
    const DocumentEncoding encoding = sniffEncoding(head);
    GuideReader reader;
    reader.reserveFor(device.isSequential() ? 0 : device.size());
    ExpatReader expat(reader, encoding.told);
    if (!encoding.decodeFrom.isEmpty()) {
        Transcoder transcoder(encoding.decodeFrom);
        transcoder.feed(expat, head.constData(), head.size());
        QByteArray chunk;
        while (!(chunk = device.read(kChunk)).isEmpty())
            transcoder.feed(expat, chunk.constData(), chunk.size());
    } else {
        expat.feed(head.constData(), head.size());
        for (;;) {
            char *room = expat.buffer();
            const qint64 n = device.read(room, kChunk);
            if (n <= 0)
                break;
            expat.parseBuffer(int(n));
        }
    }
    expat.finish();
    return reader.takePrograms();
}

} // namespace

namespace xmltv {

std::optional<QList<EpgProgram>> readWithScanner(const QByteArray &document) { return scanBytes(document); }

std::optional<QList<EpgProgram>> readWithScanner(QIODevice &device, qsizetype window) {
    return scanDevice(device, window);
}

QList<EpgProgram> readWithExpat(const QByteArray &document) { return expatBytes(document); }

} // namespace xmltv

QList<EpgProgram> XmltvParser::parse(const QString &text) {
    GuideReader reader;
    reader.reserveFor(text.size());
    ExpatReader expat(reader, hostUtf16());
    expat.feed(reinterpret_cast<const char *>(text.utf16()), text.size() * qint64(sizeof(char16_t)));
    expat.finish();
    return reader.takePrograms();
}

QList<EpgProgram> XmltvParser::parse(const QByteArray &document) {
    if (std::optional<QList<EpgProgram>> programs = scanBytes(document))
        return std::move(*programs);
    return expatBytes(document);
}

QList<EpgProgram> XmltvParser::parse(QIODevice &device) {
    if (device.isSequential())
        return expatDevice(device);
    const qint64 start = device.pos();
    if (std::optional<QList<EpgProgram>> programs = scanDevice(device, kWindow))
        return std::move(*programs);
    if (!device.seek(start))
        throw XmltvError(QStringLiteral("Cannot read the guide again: %1").arg(device.errorString()));
    return expatDevice(device);
}

} // namespace morvet
