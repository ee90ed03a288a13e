#pragma once

// The guide keeps its texts once, lower-cased, as UTF-8: that form is what
// the search scans, and the original letters come back from a short list of
// "case exceptions" kept beside it (the characters whose lower case differs
// from them, with their position). A guide of a million programmes then
// holds its titles and descriptions in about the size of their UTF-8 text.
//
// Lower-casing is character by character with QChar::toLower (Unicode's
// simple case mapping as Qt has it: "ŞEHİR" folds to "şehİr"). The search
// query is folded the same way, so a query and a text always agree.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace morvet {

// The memory of a PodBuffer: a small block comes from malloc, a big one is
// mapped on its own and grows by remapping, so growing never copies it and
// its pages are touched only when written (huge pages are asked for).
namespace podmemory {
void *resize(void *data, size_t &bytes, size_t wanted); // bytes: the block's size, updated
void release(void *data, size_t bytes);
} // namespace podmemory

// A growing array of plain values in one block.
template <class T>
class PodBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PodBuffer() = default;
    PodBuffer(const PodBuffer &) = delete;
    PodBuffer &operator=(const PodBuffer &) = delete;
    PodBuffer(PodBuffer &&other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
          m_bytes(std::exchange(other.m_bytes, 0)) {}
    PodBuffer &operator=(PodBuffer &&other) noexcept {
        if (this != &other) {
            podmemory::release(m_data, m_bytes);
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
            m_bytes = std::exchange(other.m_bytes, 0);
        }
        return *this;
    }
    ~PodBuffer() { podmemory::release(m_data, m_bytes); }

    T *data() { return m_data; }
    const T *data() const { return m_data; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_bytes / sizeof(T); }
    bool empty() const { return m_size == 0; }
    T &operator[](size_t i) { return m_data[i]; }
    const T &operator[](size_t i) const { return m_data[i]; }
    T *begin() { return m_data; }
    T *end() { return m_data + m_size; }
    const T *begin() const { return m_data; }
    const T *end() const { return m_data + m_size; }

    void reserve(size_t capacity) {
        if (capacity > this->capacity())
            reallocate(capacity);
    }
    // Room for n more values; gives where they go (size grows by n).
    T *grow(size_t n) {
        if (m_size + n > capacity())
            reallocate(std::max(m_size + n, capacity() < 1024 ? size_t(1024) : capacity() * 2));
        T *at = m_data + m_size;
        m_size += n;
        return at;
    }
    void push_back(const T &value) { *grow(1) = value; }
    void append(const T *values, size_t n) {
        if (n)
            std::memcpy(grow(n), values, n * sizeof(T));
    }
    void resize(size_t n) {
        if (n > capacity())
            reallocate(n);
        m_size = n;
    }
    // Gives back the unused tail of the block.
    void shrinkToFit() {
        if (capacity() > m_size && m_size > 0)
            reallocate(m_size);
    }
    // The memory held, in bytes.
    size_t byteSize() const { return m_bytes; }

private:
    void reallocate(size_t capacity) { m_data = static_cast<T *>(podmemory::resize(m_data, m_bytes, capacity * sizeof(T))); }

    T *m_data = nullptr;
    size_t m_size = 0;
    size_t m_bytes = 0;
};

namespace foldedtext {

// The folded (lower-cased) UTF-8 of a text: what a query is matched with.
QByteArray fold(QStringView text);

// Writes one programme's texts: every text's folded bytes followed by a 0
// byte go to `folded`; the case exceptions of all of them, as one list, go
// to `exceptions`. Call add() for each text, then finish().
class Writer {
public:
    Writer(PodBuffer<char> &folded, PodBuffer<char> &exceptions);

    // The text as UTF-16 (invalid surrogates become U+FFFD); gives the
    // number of folded bytes written (without the 0 byte).
    size_t add(QStringView text);
    // The same for UTF-8 (invalid sequences become U+FFFD).
    size_t addUtf8(QByteArrayView text);

    // Closes the programme's exception list; gives its offset in
    // `exceptions`, or kNone when no character needed one.
    quint32 finish();

    static constexpr quint32 kNone = 0xffffffffu;

private:
    void except(size_t foldedPos, int foldedBytes, char32_t original);

    PodBuffer<char> &m_folded;
    PodBuffer<char> &m_exceptions;
    size_t m_start;           // where this programme's folded text starts
    size_t m_lastEnd = 0;     // end of the last excepted character (relative)
    quint32 m_list = kNone;   // where this programme's list starts
};

// Reads one programme's texts back: the folded bytes with the original
// characters put back.
class Reader {
public:
    // `folded` points at the programme's first text; `exceptions` at its
    // list (null for none).
    Reader(const char *folded, const char *exceptions);

    // The next text, `bytes` folded bytes long (its 0 byte is skipped).
    QString next(size_t bytes);

private:
    void readRecord();
    // Writes the next text into out, which has room for `room` units; gives
    // the units written, or -1 when they do not fit (nothing is consumed).
    qsizetype decode(size_t bytes, char16_t *out, qsizetype room);

    const char *m_base;
    size_t m_pos = 0;            // start of the next text
    const char *m_records;       // the next record, null when none is left
    size_t m_lastEnd = 0;        // end of the last excepted character
    size_t m_nextAt = 0;         // position of the next excepted character
    const char *m_original = nullptr;
};

// Where the needle first occurs in the haystack, or -1 (a plain byte
// search; an empty needle is found at 0).
qsizetype find(const char *haystack, qsizetype haystackSize, const char *needle, qsizetype needleSize);

} // namespace foldedtext
} // namespace morvet
