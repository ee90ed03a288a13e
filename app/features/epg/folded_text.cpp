/*
 * Stores texts as lower-case UTF-8 for byte search while keeping enough to restore the original
 * case. Writer appends each text and a 0 byte to one buffer and notes characters changed by
 * lowering in a second; finish closes that list. Reader walks both in step and must be given the
 * texts' byte lengths in the order they were added, since each position is counted from the one
 * before. fold gives a search term the same form, for use with find. The memory functions resize
 * and release raw blocks, on the heap when small and mapped when large.
 */
#include "features/epg/folded_text.h"

#include <QChar>
#include <QVarLengthArray>

#include <bit>
#include <cstring>
#include <stdexcept>

#include <sys/mman.h>
#include <unistd.h>

namespace morvet {

namespace podmemory {

namespace {

// The size alone tells how a block was obtained, so resize and release must be given the size that
// the last resize left.
constexpr size_t kMapped = size_t(1) << 20; // blocks of this size or more are mapped
constexpr size_t kHuge = size_t(2) << 20;

size_t pageRounded(size_t bytes) {
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) & ~(page - 1);
}

void adviseHugePages(void *data, size_t bytes) {
    if (bytes >= 2 * kHuge)
        madvise(data, bytes, MADV_HUGEPAGE);
}

} // namespace

// Grows or shrinks a block, keeping its contents; null data with bytes 0 makes a new one. bytes is
// changed only on success, and may end above wanted. When it throws, the old block is still valid
// and still the caller's.
void *resize(void *data, size_t &bytes, size_t wanted) {
    const bool mapped = bytes >= kMapped;
    if (wanted < kMapped && !mapped) {
        // realloc with size 0 may free the block and return null, which would look like a failure
        // here.
        void *moved = std::realloc(data, std::max<size_t>(wanted, 1));
        if (!moved)
            throw std::bad_alloc();
        bytes = wanted;
        return moved;
    }
    // A mapped block stays mapped when it shrinks: from 3 MiB to a wanted 100 bytes it becomes 1
    // MiB, so its size still marks it as mapped.
    const size_t rounded = pageRounded(std::max(wanted, kMapped));
    void *moved = nullptr;
    if (mapped) {
        moved = mremap(data, bytes, rounded, MREMAP_MAYMOVE);
    } else {
        moved = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (moved != MAP_FAILED && data) {
            std::memcpy(moved, data, std::min(bytes, rounded));
            std::free(data);
        }
    }
    if (moved == MAP_FAILED)
        throw std::bad_alloc();
    adviseHugePages(moved, rounded);
    bytes = rounded;
    return moved;
}

void release(void *data, size_t bytes) {
    if (!data)
        return;
    if (bytes >= kMapped)
        munmap(data, bytes);
    else
        std::free(data);
}

} // namespace podmemory

} // namespace morvet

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
    // c0 and c1 could only start overlong forms and f5 upwards lies past U+10FFFF, so these are
    // refused along with stray continuation bytes.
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
            // Just the lead is skipped, so c3 41 gives U+FFFD and then A instead of losing the A.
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

// Writes seven bits per byte, lowest first, with the top bit set when more follow: 300 becomes ac
// 02. Zero still takes one byte, the one that ends a list.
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

// Positions are counted from where this writer began, so several writers can follow one another in
// the same buffers, but their adds must not interleave.
Writer::Writer(PodBuffer<char> &folded, PodBuffer<char> &exceptions)
    : m_folded(folded), m_exceptions(exceptions), m_start(folded.size()) {}

// Calls must come in rising position. For AbC the list is 01 A 02 C: A gives 0 - 0 + 1, and C
// gives 2 - 1 + 1 because the previous end is 1. The added one keeps 0 free for the end mark.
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
    qsizetype i = 0;
    while (i < size) {
        // Four ASCII units at a time.
        if (i + 4 <= size) {
            quint64 w;
            std::memcpy(&w, units + i, 8);
            if (!(w & 0xff80ff80ff80ff80ull)) {
                // Bit 7 of a unit ends up set for A to Z alone: 0x41 + 0x3f reaches 0x80, while
                // 0x5a + 0x25 stops at 0x7f and 0x5b + 0x25 reaches 0x80. Units below 0x80 can't
                // carry into their neighbours. Shifted down by two, the bit is 0x20, which turns A
                // into a.
                const quint64 upper = (w + 0x003f003f003f003full) & ~(w + 0x0025002500250025ull) & 0x0080008000800080ull;
                w |= upper >> 2;
                const quint32 packed = quint32((w & 0xff) | ((w >> 8) & 0xff00) | ((w >> 16) & 0xff0000) |
                                               ((w >> 24) & 0xff000000));
                // Lowest bit first, which keeps the positions rising as except needs; bits 7, 23,
                // 39 and 55 divide to units 0 to 3.
                for (quint64 bits = upper; bits; bits &= bits - 1) {
                    const int k = std::countr_zero(bits) / 16;
                    except(begin + n + size_t(k) - m_start, 1, units[i + k]);
                }
                std::memcpy(out + n, &packed, 4);
                n += 4;
                i += 4;
                continue;
            }
        }
        const char16_t c = units[i];
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z') {
                except(begin + n - m_start, 1, c);
                out[n++] = char(c + 32);
            } else {
                out[n++] = char(c);
            }
            ++i;
            continue;
        }
        char32_t cp = c;
        // A pair counts as one character. A lone surrogate is replaced before the comparison with
        // its lower case, so it isn't recorded and can't be restored.
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            cp = QChar::surrogateToUcs4(c, units[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            cp = kReplacement;
        }
        ++i;
        // The lower case may differ in length: the Kelvin sign U+212A takes three bytes but folds
        // to a one-byte k. The record therefore gets the folded length.
        const char32_t lower = lowerOf(cp);
        char bytes[4];
        const int length = encodeUtf8(lower, bytes);
        if (lower != cp)
            except(begin + n - m_start, length, cp);
        std::memcpy(out + n, bytes, size_t(length));
        n += size_t(length);
    }
    out[n] = 0;
    // Drops the unused reserve but keeps the 0. The 0 counts in later positions though not in the
    // returned length: after Ab, a second text C starts at 3.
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
        // Eight ASCII bytes at a time.
        if (i + 8 <= size) {
            quint64 w;
            std::memcpy(&w, bytesIn + i, 8);
            if (!(w & 0x8080808080808080ull)) {
                const quint64 upper = (w + 0x3f3f3f3f3f3f3f3full) & ~(w + 0x2525252525252525ull) & 0x8080808080808080ull;
                for (quint64 bits = upper; bits; bits &= bits - 1) {
                    const int k = std::countr_zero(bits) / 8;
                    except(begin + n + size_t(k) - m_start, 1, bytesIn[i + k]);
                }
                w |= upper >> 2;
                std::memcpy(out + n, &w, 8);
                n += 8;
                i += 8;
                continue;
            }
        }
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

// Call once after the last add. Without the 0, a Reader would run on into the next list; texts
// that lowering left unchanged have no list and give kNone.
quint32 Writer::finish() {
    if (m_list != kNone)
        m_exceptions.push_back(0);
    return m_list;
}

// The first exception is loaded ahead, so decode can compare with m_nextAt from the start. Both
// pointers must stay valid while the reader is used, and null exceptions mean none.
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
    m_records += sequenceLength(static_cast<unsigned char>(*m_records));
}

namespace {

// One code point of UTF-8 this file wrote (so valid), as UTF-16; gives
// the bytes read.
int putUtf16(const unsigned char *in, char16_t *out, qsizetype &n) {
    const unsigned char lead = in[0];
    if (lead < 0x80) {
        out[n++] = lead;
        return 1;
    }
    char32_t cp;
    int length;
    if (lead < 0xe0) {
        cp = ((lead & 0x1f) << 6) | (in[1] & 0x3f);
        length = 2;
    } else if (lead < 0xf0) {
        cp = ((lead & 0x0f) << 12) | ((in[1] & 0x3f) << 6) | (in[2] & 0x3f);
        length = 3;
    } else {
        cp = ((lead & 0x07) << 18) | ((in[1] & 0x3f) << 12) | ((in[2] & 0x3f) << 6) | (in[3] & 0x3f);
        length = 4;
    }
    if (cp >= 0x10000) {
        out[n++] = QChar::highSurrogate(cp);
        out[n++] = QChar::lowSurrogate(cp);
    } else {
        out[n++] = char16_t(cp);
    }
    return length;
}

// Units a UTF-8 sequence of this lead byte becomes.
int unitsOf(unsigned char lead) { return lead >= 0xf0 ? 2 : 1; }

} // namespace

// Returns the units written, or -1 when out has too little room. By then the exception state may
// have moved on, so next restores the whole reader before trying again.
qsizetype Reader::decode(size_t bytes, char16_t *out, qsizetype room) {
    const auto *base = reinterpret_cast<const unsigned char *>(m_base);
    const size_t end = m_pos + bytes;
    qsizetype n = 0;
    size_t at = m_pos;
    while (at < end) {
        const size_t stop = (m_records && m_nextAt < end) ? m_nextAt : end;
        // Plain folded bytes up to the next excepted character.
        while (at < stop) {
            if (at + 8 <= stop && n + 8 <= room) {
                quint64 w;
                std::memcpy(&w, base + at, 8);
                if (!(w & 0x8080808080808080ull)) {
                    for (int k = 0; k < 8; ++k)
                        out[n + k] = char16_t(base[at + k]);
                    n += 8;
                    at += 8;
                    continue;
                }
            }
            if (n + unitsOf(base[at]) > room)
                return -1;
            at += size_t(putUtf16(base + at, out, n));
        }
        if (at >= end)
            break;
        // The original character in place of the folded one.
        if (n + unitsOf(static_cast<unsigned char>(*m_original)) > room)
            return -1;
        putUtf16(reinterpret_cast<const unsigned char *>(m_original), out, n);
        // Steps over the folded form by its own length, not the original's. m_lastEnd must be set
        // before readRecord, which measures from it.
        at += size_t(sequenceLength(base[at]));
        m_lastEnd = at;
        readRecord();
    }
    m_pos = end + 1;
    return n;
}

QString Reader::next(size_t bytes) {
    // A UTF-8 sequence never becomes more UTF-16 units than it has bytes,
    // and an original character takes no more units than its lower case
    // has bytes; the larger tries are for a text that breaks that rule.
    const Reader start = *this;
    for (qsizetype room = qsizetype(bytes);; room = room * 2 + 4) {
        QString text(room, Qt::Uninitialized);
        const qsizetype n = decode(bytes, reinterpret_cast<char16_t *>(text.data()), room);
        if (n >= 0) {
            text.truncate(n);
            return text;
        }
        *this = start;
    }
}

// Gives a byte offset, or -1. The needle must be folded first. As both are UTF-8, a match starts
// at a character, and an empty needle matches at 0.
qsizetype find(const char *haystack, qsizetype haystackSize, const char *needle, qsizetype needleSize) {
    if (needleSize == 0)
        return 0;
    if (needleSize > haystackSize)
        return -1;
    const void *at = ::memmem(haystack, size_t(haystackSize), needle, size_t(needleSize));
    return at ? static_cast<const char *>(at) - haystack : -1;
}

} // namespace morvet::foldedtext
