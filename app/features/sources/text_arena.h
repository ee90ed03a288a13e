#pragma once

#include <QString>
#include <QStringView>

#include <cstring>

namespace morvet {

// Many small texts packed into shared blocks: each text is a QString that
// points into a block and holds a reference to it, so a block lives as long
// as any of its texts. Saves an allocation and its header per text when a
// reader makes hundreds of thousands of them. Not thread-safe: one arena per
// reading thread (the texts themselves are ordinary QStrings).
class TextArena {
public:
    // A text of this size or more gets an allocation of its own.
    static constexpr qsizetype kLargeText = 2048;
    // UTF-16 units. A block with its header stays below malloc's threshold
    // for a mapping of its own (128 KiB): blocks come from the heap, so
    // releasing a reader's texts does not unmap hundreds of mappings one by
    // one, and the next reading reuses the memory.
    static constexpr qsizetype kBlock = 64 * 1024 - 64;

    // ASCII bytes (every byte below 0x80), widened.
    QString fromAscii(const char *text, qsizetype n) {
        if (n == 0)
            return QStringLiteral("");
        if (n >= kLargeText)
            return QString::fromLatin1(text, n);
        char16_t *out = room(n);
        for (qsizetype i = 0; i < n; ++i)
            out[i] = static_cast<unsigned char>(text[i]);
        return take(out, n);
    }

    QString fromUtf16(const char16_t *text, qsizetype n) {
        if (n == 0)
            return QStringLiteral("");
        if (n >= kLargeText)
            return QString(reinterpret_cast<const QChar *>(text), n);
        char16_t *out = room(n);
        std::memcpy(out, text, size_t(n) * sizeof(char16_t));
        return take(out, n);
    }

    // a + separator + b
    QString joined(QStringView a, QChar separator, QStringView b) {
        const qsizetype n = a.size() + 1 + b.size();
        if (n >= kLargeText)
            return a.toString() + separator + b.toString();
        char16_t *out = room(n);
        std::memcpy(out, a.utf16(), size_t(a.size()) * sizeof(char16_t));
        out[a.size()] = separator.unicode();
        std::memcpy(out + a.size() + 1, b.utf16(), size_t(b.size()) * sizeof(char16_t));
        return take(out, n);
    }

private:
    char16_t *room(qsizetype n) {
        if (!m_block.d_ptr() || m_used + n + 1 > kBlock) {
            auto [header, data] = QTypedArrayData<char16_t>::allocate(kBlock);
            m_block = QStringPrivate(header, data, 0); // the arena's own reference
            m_used = 0;
        }
        return m_block.data() + m_used;
    }

    QString take(char16_t *out, qsizetype n) {
        out[n] = 0; // texts stay terminated, as utf16() promises
        m_used += n + 1;
        m_block.d_ptr()->ref();
        return QString(QStringPrivate(m_block.d_ptr(), out, n));
    }

    QStringPrivate m_block;
    qsizetype m_used = 0;
};

} // namespace morvet
