#pragma once

#include "core/utils/bulk_memory.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include <algorithm>
#include <cstring>

namespace morvet {

// Many small texts packed into shared blocks: each text is a QString that
// points into a block and holds a reference to it, so a block lives as long
// as any of its texts. Saves an allocation and its header per text when a
// reader makes hundreds of thousands of them. Not thread-safe: one arena per
// reading thread (the texts themselves are ordinary QStrings).
//
// Only for texts of passing records (a guide being read and stored), never
// for texts that live on in records that other code keeps and edits: when a
// copy of such a text is changed (appended to, say), Qt grows the copy from
// the start of its block, so it takes as many bytes as lie before the text in
// the block (up to 2 MB), and a kept text keeps its whole block alive.
//
// The blocks are kBlock units; an arena made with a smaller first block
// starts there and doubles up to kBlock, so a reader that makes only a few
// texts keeps only a small block alive.
class TextArena {
public:
    // A text of this size or more gets an allocation of its own.
    static constexpr qsizetype kLargeText = 2048;
    // UTF-16 units. A block with its header stays below malloc's threshold
    // for a mapping of its own (128 KiB): blocks come from the heap, so
    // releasing a reader's texts does not unmap hundreds of mappings one by
    // one, and the next reading reuses the memory.
    static constexpr qsizetype kBlock = 64 * 1024 - 64;

    static constexpr qsizetype kHugeBlock = 1024 * 1024; // UTF-16 units: 2 MB

    TextArena() = default;
    // hugeBlocks: once the blocks have grown to kBlock, a large reader goes
    // on in blocks of one 2 MB page each (bulk_memory.h), which spares 511 of
    // every 512 page faults; a text kept from such a block keeps 2 MB alive.
    explicit TextArena(qsizetype firstBlock, bool hugeBlocks = false)
        : m_next(std::clamp(firstBlock, kLargeText + 1, kBlock)), m_hugeBlocks(hugeBlocks) {}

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

    // UTF-8 bytes, decoded as QString::fromUtf8 does (a broken sequence
    // becomes a replacement character).
    QString fromUtf8(QByteArrayView bytes) {
        const qsizetype n = bytes.size();
        if (n == 0)
            return QStringLiteral("");
        if (n >= kLargeText)
            return QString::fromUtf8(bytes);
        // A UTF-8 text never has more UTF-16 units than bytes.
        char16_t *out = room(n);
        QChar *end = m_utf8.appendToBuffer(reinterpret_cast<QChar *>(out), bytes);
        return take(out, reinterpret_cast<char16_t *>(end) - out);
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
        if (!m_block.d_ptr() || m_used + n + 1 > m_size) {
            if (m_hugeBlocks && m_size >= kBlock) {
                // One 2 MB page per block: the data starts on a 2 MB boundary
                // (the header sits in front of it, on a page of its own).
                m_size = kHugeBlock;
                QArrayData *header = nullptr;
                void *data = QArrayData::allocate(&header, sizeof(char16_t), kHugeBlock * 2, kHugeBlock);
                if (!data)
                    qBadAlloc();
                adviseHugePages(data, size_t(kHugeBlock) * 2);
                m_block = QStringPrivate(static_cast<QTypedArrayData<char16_t> *>(header),
                                         static_cast<char16_t *>(data), 0);
            } else {
                m_size = m_next;
                m_next = std::min(m_next * 2, kBlock);
                auto [header, data] = QTypedArrayData<char16_t>::allocate(m_size);
                m_block = QStringPrivate(header, data, 0); // the arena's own reference
            }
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
    qsizetype m_size = 0;
    qsizetype m_next = kBlock;
    bool m_hugeBlocks = false;
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

} // namespace morvet
