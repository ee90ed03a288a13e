#include "features/epg/xmltv_parser.h"

#include "features/sources/text_trim.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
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
                    top.text.clear();
                    ++m_collecting;
                }
            }
        }
        if (name == u"programme")
            startProgramme();
    }

    void startProgramme() {
        if (m_depthUsed > 0)
            m_nested = true;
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
        p.channelId = shared(m_channels, channel);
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
                p.title = value.toString();
            break;
        case Field::Desc:
            if (!value.isEmpty())
                p.description = value.toString();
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
                                 std::move(p.categories)));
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
    QHash<QString, QString> m_categories;
};

struct Outcome {
    QList<EpgProgram> programs;
    std::exception_ptr error;
};

template <class F>
Outcome capture(F &&read) {
    Outcome outcome;
    try {
        outcome.programs = read();
    } catch (...) {
        outcome.error = std::current_exception();
    }
    return outcome;
}

} // namespace

QList<EpgProgram> XmltvParser::parse(const QString &text) {
    QXmlStreamReader xml(text);
    return GuideReader(xml).run(text.size());
}

QList<EpgProgram> XmltvParser::parse(const QByteArray &document) {
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    return parse(buffer);
}

QList<EpgProgram> XmltvParser::parse(QIODevice &device) {
    QXmlStreamReader xml(&device);
    return GuideReader(xml).run(device.isSequential() ? 0 : device.size());
}

QCoro::Task<QList<EpgProgram>> XmltvParser::parseAsync(QByteArray document) {
    Outcome outcome = co_await QtConcurrent::run([document]() { return capture([&] { return parse(document); }); });
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(outcome.programs);
}

QCoro::Task<QList<EpgProgram>> XmltvParser::parseFileAsync(QString path) {
    Outcome outcome = co_await QtConcurrent::run([path]() {
        return capture([&] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw XmltvError(QStringLiteral("Cannot read the guide file %1: %2").arg(path, file.errorString()));
            return parse(file);
        });
    });
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(outcome.programs);
}

} // namespace morvet
