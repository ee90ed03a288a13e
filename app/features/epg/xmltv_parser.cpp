#include "features/epg/xmltv_parser.h"

#include "core/utils/text_arena.h"
#include "features/sources/text_trim.h"

#include <QBuffer>
#include <QByteArrayMatcher>
#include <QFile>
#include <QHash>
#include <QThread>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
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

// The zone part: a sign and exactly four digits once every ":" is removed
// ("+0300", "+03:00", "-0530"); anything else is no offset. Minutes.
qint64 parseOffsetMinutes(QStringView zone) {
    char16_t digits[4];
    int count = 0;
    int sign = 0;
    bool first = true;
    for (QChar c : zone) {
        if (c == u':')
            continue;
        if (first) {
            first = false;
            if (c == u'+')
                sign = 1;
            else if (c == u'-')
                sign = -1;
            else
                return 0;
            continue;
        }
        if (!isAsciiDigit(c) || count == 4)
            return 0;
        digits[count++] = c.unicode();
    }
    if (sign == 0 || count != 4)
        return 0;
    const int hours = (digits[0] - u'0') * 10 + (digits[1] - u'0');
    const int minutes = (digits[2] - u'0') * 10 + (digits[3] - u'0');
    return sign * (hours * 60 + minutes);
}

// An XMLTV time ("20240501200000 +0300", "202405012000") in milliseconds
// since the epoch (UTC), or nothing. The digits of the date part are read
// whatever punctuation stands between them; components are not range
// checked but combined by calendar arithmetic (month 13 = January of the
// next year). A date part of 13 digits cannot be read.
std::optional<qint64> parseXmltvDate(QStringView raw) {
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
    return (seconds - parseOffsetMinutes(zonePart) * 60) * 1000;
}

// ---- The reader ------------------------------------------------------------

enum class Field { None, Title, Desc, Category };

struct OpenProgramme {
    int depth = 0;
    qsizetype sequence = 0;
    bool valid = false;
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

class GuideReader {
public:
    explicit GuideReader(QXmlStreamReader &xml) : m_xml(xml) { m_xml.setNamespaceProcessing(false); }

    QList<EpgProgram> run(qsizetype sizeHint) {
        if (sizeHint > 0)
            m_done.reserve(std::min<qsizetype>(sizeHint / 300 + 16, 4'000'000));
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
                startElement();
                break;
            case QXmlStreamReader::EndElement:
                endElement();
                break;
            case QXmlStreamReader::Characters:
                if (m_collecting)
                    characters(m_xml.text());
                break;
            case QXmlStreamReader::EntityReference:
                // An entity the document declares in an external DTD that is
                // not read: kept as the text it stands in.
                if (m_collecting)
                    characters(QStringLiteral("&") + m_xml.name().toString() + u';');
                break;
            default:
                break;
            }
        }
        if (m_xml.hasError())
            throw XmltvError(QStringLiteral("The guide is not well-formed XML (line %1, column %2): %3")
                                 .arg(m_xml.lineNumber())
                                 .arg(m_xml.columnNumber())
                                 .arg(m_xml.errorString()));
        if (m_nested) {
            std::stable_sort(m_order.begin(), m_order.end());
            QList<EpgProgram> ordered;
            ordered.reserve(m_done.size());
            for (const auto &entry : m_order)
                ordered.append(m_done[entry.second]);
            return ordered;
        }
        return std::move(m_done);
    }

private:
    OpenProgramme &push() {
        if (qsizetype(m_open.size()) == m_depthUsed)
            m_open.emplace_back();
        OpenProgramme &p = m_open[m_depthUsed++];
        p.valid = false;
        p.titleSeen = p.descSeen = false;
        p.title = QString();
        p.description = QString();
        p.categories = QStringList();
        p.field = Field::None;
        return p;
    }

    void startElement() {
        ++m_depth;
        const QStringView name = m_xml.qualifiedName();
        if (m_depthUsed > 0) {
            OpenProgramme &top = m_open[m_depthUsed - 1];
            if (top.valid && top.field == Field::None && m_depth == top.depth + 1) {
                Field field = Field::None;
                if (name == u"title") {
                    if (!top.titleSeen) {
                        top.titleSeen = true;
                        field = Field::Title;
                    }
                } else if (name == u"desc") {
                    if (!top.descSeen) {
                        top.descSeen = true;
                        field = Field::Desc;
                    }
                } else if (name == u"category") {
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
        if (name == u"programme")
            startProgramme();
    }

    void startProgramme() {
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
        const QXmlStreamAttributes attributes = m_xml.attributes();
        bool hasChannel = false, hasStart = false, hasStop = false;
        QStringView channel, start, stop;
        for (const QXmlStreamAttribute &a : attributes) {
            const QStringView n = a.qualifiedName();
            if (n == u"channel") {
                hasChannel = true;
                channel = a.value();
            } else if (n == u"start") {
                hasStart = true;
                start = a.value();
            } else if (n == u"stop") {
                hasStop = true;
                stop = a.value();
            }
        }
        if (!hasChannel || !hasStart || !hasStop)
            return;
        const std::optional<qint64> startMs = parseXmltvDate(start);
        const std::optional<qint64> stopMs = parseXmltvDate(stop);
        if (!startMs || !stopMs)
            return;
        p.valid = true;
        p.startMs = *startMs;
        p.stopMs = *stopMs;
        // Guides list a channel's programmes together: reuse the last text.
        if (m_lastChannel.isNull() || channel != m_lastChannel)
            m_lastChannel = shared(m_channels, channel);
        p.channelId = m_lastChannel;
    }

    void characters(QStringView text) {
        for (qsizetype i = 0; i < m_depthUsed; ++i)
            if (m_open[i].field != Field::None)
                m_open[i].text.append(text);
    }

    void endElement() {
        if (m_collecting) {
            for (qsizetype i = m_depthUsed - 1; i >= 0; --i) {
                OpenProgramme &p = m_open[i];
                if (p.field != Field::None && p.fieldDepth == m_depth) {
                    finishField(p);
                    break;
                }
            }
        }
        if (m_depthUsed > 0 && m_open[m_depthUsed - 1].depth == m_depth)
            finishProgramme();
        --m_depth;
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
                p.categories.append(shared(m_categories, value));
            break;
        case Field::None:
            break;
        }
        p.field = Field::None;
        --m_collecting;
    }

    void finishProgramme() {
        OpenProgramme &p = m_open[--m_depthUsed];
        if (p.field != Field::None) { // cannot happen on well-formed input
            p.field = Field::None;
            --m_collecting;
        }
        if (!p.valid || p.title.isEmpty())
            return;
        if (m_nested)
            m_order.append({p.sequence, m_done.size()});
        m_done.append(EpgProgram(p.channelId, std::move(p.title), std::move(p.description), p.startMs, p.stopMs,
                                 sharedList(p.categories)));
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
    static QString shared(QHash<QString, QString> &pool, QStringView text) {
        const QString key = text.toString();
        auto it = pool.constFind(key);
        if (it == pool.constEnd()) {
            if (pool.size() > 100'000)
                return key;
            it = pool.insert(key, key);
        }
        return *it;
    }

    QXmlStreamReader &m_xml;
    int m_depth = 0;
    std::vector<OpenProgramme> m_open;
    qsizetype m_depthUsed = 0;
    int m_collecting = 0;
    qsizetype m_sequence = 0;
    bool m_nested = false;
    QList<std::pair<qsizetype, qsizetype>> m_order; // (sequence, index in m_done), only when nested
    QList<EpgProgram> m_done;
    QHash<QString, QString> m_channels;
    QString m_lastChannel;
    QStringList m_recentLists[16];
    size_t m_nextRecent = 0;
    TextArena m_arena;
    QHash<QString, QString> m_categories;
};

// ---- Reading in parallel segments ------------------------------------------
//
// A big guide is cut before some "<programme" start tags near evenly spaced
// offsets, and the segments are read at once on several threads. Every
// segment but the first is given the document's own prolog (XML and
// DOCTYPE declarations and the root start tag) in front, and every segment
// but the last the root end tag behind, so each is a document of its own.
// When every segment reads cleanly the programmes are exactly those of one
// pass over the whole document: a cut inside a comment, a CDATA section, a
// tag or a nested element leaves the segment before it unterminated, which
// fails it. Any failure (and a DOCTYPE with an internal subset, whose
// declarations the segments would not share) falls back to reading the
// whole document in one pass, so errors are those of that pass.

constexpr qint64 kSegmentSize = 8 << 20;
constexpr qint64 kPrologLimit = 64 << 10;
constexpr qint64 kCutWindow = 1 << 20;

// The bytes of the document, readable from any offset.
class Bytes {
public:
    virtual ~Bytes() = default;
    virtual qint64 size() const = 0;
    virtual QByteArray read(qint64 offset, qint64 length) const = 0;
    // A device over [offset, offset + length) for one segment's thread.
    virtual std::unique_ptr<QIODevice> open(qint64 offset, qint64 length) const = 0;
};

class MemoryBytes final : public Bytes {
public:
    explicit MemoryBytes(const QByteArray &data) : m_data(data) {}
    qint64 size() const override { return m_data.size(); }
    QByteArray read(qint64 offset, qint64 length) const override {
        return QByteArray::fromRawData(m_data.constData() + offset, std::min(length, size() - offset));
    }
    std::unique_ptr<QIODevice> open(qint64 offset, qint64 length) const override {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(QByteArray::fromRawData(m_data.constData() + offset, length));
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    }

private:
    const QByteArray &m_data;
};

class FileBytes final : public Bytes {
public:
    FileBytes(QString path, qint64 size) : m_path(std::move(path)), m_size(size) {}
    qint64 size() const override { return m_size; }
    QByteArray read(qint64 offset, qint64 length) const override {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
            return {};
        return file.read(std::min(length, m_size - offset));
    }
    std::unique_ptr<QIODevice> open(qint64 offset, qint64 length) const override;

private:
    QString m_path;
    qint64 m_size;
};

// prefix + [offset, offset + length) of the source + suffix, read in order.
class SegmentDevice final : public QIODevice {
public:
    SegmentDevice(QByteArray prefix, std::unique_ptr<QIODevice> body, qint64 bodyLength, QByteArray suffix)
        : m_prefix(std::move(prefix)), m_body(std::move(body)), m_bodyLeft(bodyLength), m_suffix(std::move(suffix)) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        qint64 done = 0;
        done += take(m_prefix, m_prefixAt, data, maxSize);
        if (done < maxSize && m_bodyLeft > 0) {
            const qint64 n = m_body->read(data + done, std::min(maxSize - done, m_bodyLeft));
            if (n < 0)
                return -1;
            if (n == 0)
                m_bodyLeft = 0; // cut short
            m_bodyLeft -= n;
            done += n;
            return done;
        }
        if (done < maxSize && m_bodyLeft <= 0)
            done += take(m_suffix, m_suffixAt, data + done, maxSize - done);
        return done;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    static qint64 take(const QByteArray &from, qint64 &at, char *data, qint64 maxSize) {
        const qint64 n = std::min(maxSize, qint64(from.size()) - at);
        if (n <= 0)
            return 0;
        std::memcpy(data, from.constData() + at, size_t(n));
        at += n;
        return n;
    }

    QByteArray m_prefix;
    qint64 m_prefixAt = 0;
    std::unique_ptr<QIODevice> m_body;
    qint64 m_bodyLeft;
    QByteArray m_suffix;
    qint64 m_suffixAt = 0;
};

std::unique_ptr<QIODevice> FileBytes::open(qint64 offset, qint64 length) const {
    Q_UNUSED(length);
    auto file = std::make_unique<QFile>(m_path);
    if (!file->open(QIODevice::ReadOnly) || !file->seek(offset))
        return nullptr;
    return file;
}

struct Prolog {
    QByteArray bytes;    // from the start of the document to the end of the root start tag
    QByteArray rootName; // the root element's name as written
};

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The prolog of a UTF-8 (or ASCII) document, when it is simple enough to
// repeat in front of every segment.
std::optional<Prolog> findProlog(const QByteArray &head) {
    qsizetype i = 0;
    const qsizetype n = head.size();
    if (head.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < n) {
        while (i < n && isXmlSpace(head[i]))
            ++i;
        if (i >= n || head[i] != '<')
            return std::nullopt;
        if (head.mid(i, 2) == "<?") {
            const qsizetype end = head.indexOf("?>", i + 2);
            if (end < 0)
                return std::nullopt;
            const QByteArray pi = head.mid(i, end - i).toLower();
            if (pi.startsWith("<?xml") && pi.contains("encoding") && !pi.contains("utf-8") && !pi.contains("utf8"))
                return std::nullopt; // other encodings are read in one pass
            i = end + 2;
        } else if (head.mid(i, 4) == "<!--") {
            const qsizetype end = head.indexOf("-->", i + 4);
            if (end < 0)
                return std::nullopt;
            i = end + 3;
        } else if (head.mid(i, 9) == "<!DOCTYPE") {
            qsizetype j = i + 9;
            char quote = 0;
            for (; j < n; ++j) {
                const char c = head[j];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[') {
                    return std::nullopt; // internal subset
                } else if (c == '>') {
                    break;
                }
            }
            if (j >= n)
                return std::nullopt;
            i = j + 1;
        } else if (head.mid(i, 2) == "<!") {
            return std::nullopt;
        } else {
            // The root start tag.
            qsizetype j = i + 1;
            while (j < n && !isXmlSpace(head[j]) && head[j] != '>' && head[j] != '/')
                ++j;
            const QByteArray name = head.mid(i + 1, j - i - 1);
            char quote = 0;
            for (; j < n; ++j) {
                const char c = head[j];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (j >= n || name.isEmpty() || head[j - 1] == '/')
                return std::nullopt;
            return Prolog{head.left(j + 1), name};
        }
    }
    return std::nullopt;
}

bool endsTagName(char c) { return isXmlSpace(c) || c == '>' || c == '/'; }

// The offset of the first "<programme" start tag at or after from, looked
// for within a window; -1 when there is none.
qint64 findCut(const Bytes &bytes, qint64 from) {
    static const QByteArrayMatcher matcher(QByteArrayLiteral("<programme"));
    const QByteArray window = bytes.read(from, kCutWindow);
    qsizetype at = 0;
    while ((at = matcher.indexIn(window, at)) >= 0) {
        if (at + 10 < window.size() && endsTagName(window[at + 10]))
            return from + at;
        at += 10;
    }
    return -1;
}

QList<EpgProgram> readSequential(QIODevice &device, qint64 sizeHint) {
    QXmlStreamReader xml(&device);
    return GuideReader(xml).run(sizeHint);
}

// Reads the document in parallel segments; nothing when it cannot be done
// or a segment fails (the caller then reads it in one pass).
std::optional<QList<EpgProgram>> readInSegments(const Bytes &bytes) {
    const qint64 size = bytes.size();
    const int wanted = int(std::min<qint64>({size / kSegmentSize, QThread::idealThreadCount(), 8}));
    if (wanted < 2)
        return std::nullopt;
    const std::optional<Prolog> prolog = findProlog(bytes.read(0, kPrologLimit));
    if (!prolog)
        return std::nullopt;
    std::vector<qint64> cuts{0};
    for (int k = 1; k < wanted; ++k) {
        const qint64 from = std::max(cuts.back() + 1, std::max<qint64>(prolog->bytes.size(), size * k / wanted));
        const qint64 cut = from < size ? findCut(bytes, from) : -1;
        if (cut > cuts.back())
            cuts.push_back(cut);
    }
    if (cuts.size() < 2)
        return std::nullopt;
    cuts.push_back(size);
    const int segments = int(cuts.size()) - 1;
    const QByteArray rootEnd = "</" + prolog->rootName + ">";

    std::vector<QList<EpgProgram>> parts(static_cast<size_t>(segments));
    std::vector<char> failed(static_cast<size_t>(segments), 0);
    auto readSegment = [&](int i) {
        try {
            const qint64 offset = cuts[size_t(i)];
            const qint64 length = cuts[size_t(i) + 1] - offset;
            std::unique_ptr<QIODevice> body = bytes.open(offset, length);
            if (!body) {
                failed[size_t(i)] = 1;
                return;
            }
            SegmentDevice device(i == 0 ? QByteArray() : prolog->bytes, std::move(body), length,
                                 i == segments - 1 ? QByteArray() : rootEnd);
            parts[size_t(i)] = readSequential(device, length);
        } catch (...) {
            failed[size_t(i)] = 1;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 1; i < segments; ++i)
        threads.emplace_back(readSegment, i);
    readSegment(0);
    for (std::thread &t : threads)
        t.join();
    if (std::find(failed.begin(), failed.end(), 1) != failed.end())
        return std::nullopt;

    qsizetype total = 0;
    for (const QList<EpgProgram> &part : parts)
        total += part.size();
    QList<EpgProgram> programs = std::move(parts[0]);
    programs.reserve(total);
    for (int i = 1; i < segments; ++i)
        programs.append(std::move(parts[size_t(i)]));
    return programs;
}

} // namespace

QList<EpgProgram> XmltvParser::parse(const QString &text) {
    QXmlStreamReader xml(text);
    return GuideReader(xml).run(text.size());
}

QList<EpgProgram> XmltvParser::parse(const QByteArray &document) {
    if (std::optional<QList<EpgProgram>> programs = readInSegments(MemoryBytes(document)))
        return std::move(*programs);
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    return readSequential(buffer, document.size());
}

QList<EpgProgram> XmltvParser::parse(QIODevice &device) {
    // A whole local file is read in segments from its path.
    if (auto *file = qobject_cast<QFile *>(&device);
        file && !file->isSequential() && file->pos() == 0 && !file->fileName().isEmpty()) {
        if (std::optional<QList<EpgProgram>> programs = readInSegments(FileBytes(file->fileName(), file->size())))
            return std::move(*programs);
    }
    return readSequential(device, device.isSequential() ? 0 : device.size());
}

} // namespace morvet
