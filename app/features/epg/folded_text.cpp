#include "features/epg/folded_text.h"

#include <QChar>
#include <QVarLengthArray>

#include <cstring>
#include <stdexcept>

namespace morvet::foldedtext {

namespace {

// An exception list is a run of records, each the distance in folded bytes
// from the end of the previous excepted character (plus one, as a LEB128
// number) followed by the original character's UTF-8 bytes; a 0 ends it.

int encodeUtf8(char32_t cp, char *out) {
    if (cp < 0x80) {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = char(0xc0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3f));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = char(0xe0 | (cp >> 12));
        out[1] = char(0x80 | ((cp >> 6) & 0x3f));
        out[2] = char(0x80 | (cp & 0x3f));
        return 3;
    }
    out[0] = char(0xf0 | (cp >> 18));
    out[1] = char(0x80 | ((cp >> 12) & 0x3f));
    out[2] = char(0x80 | ((cp >> 6) & 0x3f));
    out[3] = char(0x80 | (cp & 0x3f));
    return 4;
}

// The length of the UTF-8 sequence that starts with this byte (of a text
// this file wrote, so always valid).
int sequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead < 0xe0)
        return 2;
    if (lead < 0xf0)
        return 3;
    return 4;
}

char32_t lowerOf(char32_t cp) { return QChar::toLower(cp); }

constexpr char32_t kReplacement = 0xfffd;

// One code point of UTF-8 at text[i] (advancing i); invalid or overlong
// sequences and surrogates read as U+FFFD, one byte at a time.
char32_t decodeUtf8(const unsigned char *text, qsizetype size, qsizetype &i) {
    const unsigned char lead = text[i];
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead >= 0xc2 && lead < 0xe0) {
        length = 2;
        cp = lead & 0x1f;
        minimum = 0x80;
    } else if (lead >= 0xe0 && lead < 0xf0) {
        length = 3;
        cp = lead & 0x0f;
        minimum = 0x800;
    } else if (lead >= 0xf0 && lead < 0xf5) {
        length = 4;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    if (i + length > size) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char next = text[i + k];
        if ((next & 0xc0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (next & 0x3f);
    }
    if (cp < minimum || cp > 0x10ffff || (cp >= 0xd800 && cp < 0xe000)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return cp;
}

void putVarint(PodBuffer<char> &out, size_t value) {
    do {
        unsigned char byte = value & 0x7f;
        value >>= 7;
        if (value)
            byte |= 0x80;
        out.push_back(char(byte));
    } while (value);
}

size_t getVarint(const char *&in) {
    size_t value = 0;
    int shift = 0;
    for (;;) {
        const unsigned char byte = static_cast<unsigned char>(*in++);
        value |= size_t(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return value;
        shift += 7;
    }
}

} // namespace

QByteArray fold(QStringView text) {
    PodBuffer<char> folded;
    PodBuffer<char> exceptions;
    Writer writer(folded, exceptions);
    const size_t bytes = writer.add(text);
    return QByteArray(folded.data(), qsizetype(bytes));
}

Writer::Writer(PodBuffer<char> &folded, PodBuffer<char> &exceptions)
    : m_folded(folded), m_exceptions(exceptions), m_start(folded.size()) {}

void Writer::except(size_t foldedPos, int foldedBytes, char32_t original) {
    if (m_list == kNone) {
        if (m_exceptions.size() >= kNone)
            throw std::length_error("guide texts too large");
        m_list = quint32(m_exceptions.size());
    }
    putVarint(m_exceptions, foldedPos - m_lastEnd + 1);
    char bytes[4];
    m_exceptions.append(bytes, size_t(encodeUtf8(original, bytes)));
    m_lastEnd = foldedPos + size_t(foldedBytes);
}

size_t Writer::add(QStringView text) {
    const size_t begin = m_folded.size();
    // At most three UTF-8 bytes per UTF-16 unit, and the 0 byte.
    char *out = m_folded.grow(size_t(text.size()) * 3 + 1);
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    size_t n = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i];
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z') {
                except(begin + n - m_start, 1, c);
                out[n++] = char(c + 32);
            } else {
                out[n++] = char(c);
            }
            continue;
        }
        char32_t cp = c;
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            cp = QChar::surrogateToUcs4(c, units[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            cp = kReplacement;
        }
        const char32_t lower = lowerOf(cp);
        char bytes[4];
        const int length = encodeUtf8(lower, bytes);
        if (lower != cp)
            except(begin + n - m_start, length, cp);
        std::memcpy(out + n, bytes, size_t(length));
        n += size_t(length);
    }
    out[n] = 0;
    m_folded.resize(begin + n + 1);
    return n;
}

size_t Writer::addUtf8(QByteArrayView text) {
    const size_t begin = m_folded.size();
    // At most three bytes per byte (an invalid byte becomes U+FFFD), and
    // the 0 byte.
    char *out = m_folded.grow(size_t(text.size()) * 3 + 1);
    const auto *bytesIn = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype size = text.size();
    size_t n = 0;
    qsizetype i = 0;
    while (i < size) {
        const unsigned char c = bytesIn[i];
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z') {
                except(begin + n - m_start, 1, c);
                out[n++] = char(c + 32);
            } else {
                out[n++] = char(c);
            }
            ++i;
            continue;
        }
        const char32_t cp = decodeUtf8(bytesIn, size, i);
        const char32_t lower = lowerOf(cp);
        char bytes[4];
        const int length = encodeUtf8(lower, bytes);
        if (lower != cp)
            except(begin + n - m_start, length, cp);
        std::memcpy(out + n, bytes, size_t(length));
        n += size_t(length);
    }
    out[n] = 0;
    m_folded.resize(begin + n + 1);
    return n;
}

quint32 Writer::finish() {
    if (m_list != kNone)
        m_exceptions.push_back(0);
    return m_list;
}

Reader::Reader(const char *folded, const char *exceptions) : m_base(folded), m_records(exceptions) { readRecord(); }

void Reader::readRecord() {
    if (!m_records)
        return;
    const size_t delta = getVarint(m_records);
    if (delta == 0) {
        m_records = nullptr;
        return;
    }
    m_nextAt = m_lastEnd + delta - 1;
    m_original = m_records;
    m_originalBytes = sequenceLength(static_cast<unsigned char>(*m_records));
    m_records += m_originalBytes;
}

QString Reader::next(size_t bytes) {
    const size_t begin = m_pos;
    const size_t end = begin + bytes;
    m_pos = end + 1;
    if (!m_records || m_nextAt >= end)
        return QString::fromUtf8(m_base + begin, qsizetype(bytes));
    QVarLengthArray<char, 512> out;
    size_t cursor = begin;
    while (m_records && m_nextAt < end) {
        out.append(m_base + cursor, qsizetype(m_nextAt - cursor));
        out.append(m_original, m_originalBytes);
        cursor = m_nextAt + size_t(sequenceLength(static_cast<unsigned char>(m_base[m_nextAt])));
        m_lastEnd = cursor;
        readRecord();
    }
    out.append(m_base + cursor, qsizetype(end - cursor));
    return QString::fromUtf8(out.constData(), out.size());
}

qsizetype find(const char *haystack, qsizetype haystackSize, const char *needle, qsizetype needleSize) {
    if (needleSize == 0)
        return 0;
    if (needleSize > haystackSize)
        return -1;
    const void *at = ::memmem(haystack, size_t(haystackSize), needle, size_t(needleSize));
    return at ? static_cast<const char *>(at) - haystack : -1;
}

} // namespace morvet::foldedtext
