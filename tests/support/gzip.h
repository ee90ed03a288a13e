#pragma once

// gzip-compressed copies of test data, as guide providers publish them.

#include <QByteArray>

#include <zlib.h>

#include <stdexcept>

namespace morvet::test {

// One gzip member holding the bytes.
inline QByteArray gzipped(const QByteArray &bytes, int level = 6) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    QByteArray out;
    out.resize(qsizetype(deflateBound(&z, uLong(bytes.size()))) + 64);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int status = deflate(&z, Z_FINISH);
    deflateEnd(&z);
    if (status != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    out.resize(qsizetype(z.total_out));
    return out;
}

} // namespace morvet::test
