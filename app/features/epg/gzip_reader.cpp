/*
 * Inflates gzip data on demand behind QIODevice, and peels up to two gzip layers off a guide file
 * by stacking such readers. Each read pulls compressed bytes from the source into one input buffer
 * and runs zlib until the caller's room is full, the data ends or something is wrong. The first
 * damage sticks: later reads fail until a restart clears it. The source's position belongs to the
 * reader while it is in use, as both reading and rewinding move it.
 */
#include "features/epg/gzip_reader.h"

#include "features/epg/xmltv_parser.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace morvet {

bool isGzip(QByteArrayView head) {
    return head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0x1f &&
           static_cast<unsigned char>(head[1]) == 0x8b;
}

namespace {
constexpr qsizetype kInputBuffer = 64 << 10;
} // namespace

// Everything one pass over the data needs. sourceStart and limit outlive a restart; the position,
// the flags of the pass and the damage are reset.
struct GzipReader::State {
    explicit State(QIODevice &from) : source(from), sourceStart(from.pos()), input(size_t(kInputBuffer)) {
        // Zeroed allocator fields make zlib use its own allocation functions.
        std::memset(&stream, 0, sizeof(stream));
        // 16 + the widest window: gzip members only.
        ready = inflateInit2(&stream, 16 + MAX_WBITS) == Z_OK;
    }
    ~State() {
        if (ready)
            inflateEnd(&stream);
    }

    QIODevice &source;
    const qint64 sourceStart;
    std::vector<char> input;
    z_stream stream;
    bool ready = false;
    bool inMember = false; // inside a member, past its first byte
    bool pending = false;  // the last call filled the output: zlib may hold more
    bool ended = false;    // no more text
    qint64 position = 0;   // inflated bytes handed out on this pass
    qint64 limit = 0;      // 0: no bound
    bool tooLarge = false;
    QString damage;
};

// A failed start is recorded as damage, so every read fails with a reason. Unbuffered keeps
// QIODevice from reading ahead, so inflatedBytes() counts what was asked for.
GzipReader::GzipReader(QIODevice &source) : d(std::make_unique<State>(source)) {
    if (!d->ready)
        d->damage = QStringLiteral("the inflater cannot start");
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

GzipReader::~GzipReader() = default;

qint64 GzipReader::inflatedBytes() const { return d->position; }

QString GzipReader::damage() const { return d->damage; }

// A negative bound becomes 0, which means none.
void GzipReader::setLimit(qint64 bytes) { d->limit = std::max<qint64>(bytes, 0); }

bool GzipReader::tooLarge() const { return d->tooLarge; }

// Keeps zlib's memory and the limit, but drops the unread input, which belongs to the old source
// position.
bool GzipReader::restart() {
    if (!d->ready || !d->source.seek(d->sourceStart))
        return false;
    inflateReset(&d->stream);
    d->stream.next_in = nullptr;
    d->stream.avail_in = 0;
    d->inMember = d->pending = d->ended = d->tooLarge = false;
    d->position = 0;
    d->damage.clear();
    return true;
}

bool GzipReader::seek(qint64 pos) {
    if (pos < 0 || !QIODevice::seek(pos))
        return false;
    // From position 100, a seek to 40 starts over and drops 40 bytes, while a seek to 150 drops
    // the next 50. Calling readData() directly leaves QIODevice's own position, already set above,
    // untouched.
    if (pos < d->position && !restart())
        return false;
    // Forward: inflate and drop the bytes up to pos.
    char scratch[16 << 10];
    while (d->position < pos) {
        const qint64 n = readData(scratch, std::min<qint64>(qint64(sizeof scratch), pos - d->position));
        if (n <= 0)
            return false;
    }
    return true;
}

qint64 GzipReader::readData(char *data, qint64 maxSize) {
    if (!d->damage.isEmpty())
        return -1;
    z_stream &z = d->stream;
    z.next_out = reinterpret_cast<Bytef *>(data);
    // With a bound, one byte beyond it at most, to tell that there is more.
    const qint64 room = d->limit > 0 ? std::min(maxSize, d->limit - d->position + 1) : maxSize;
    // zlib counts room in 32 bits; a larger request is answered in part, which a read may do.
    z.avail_out = uInt(std::min<qint64>(room, INT_MAX));
    auto fail = [&](const QString &why) { d->damage = why; };
    while (z.avail_out > 0 && !d->ended && d->damage.isEmpty()) {
        // With output still held inside zlib, inflate must run again before more input is fetched,
        // even though the input is used up.
        if (z.avail_in == 0 && !d->pending) {
            const qint64 n = d->source.read(d->input.data(), qint64(d->input.size()));
            if (n < 0) {
                fail(QStringLiteral("cannot read the compressed data: ") + d->source.errorString());
                break;
            }
            // The end of the source is normal between members, but inside one it means the data
            // was cut short.
            if (n == 0) {
                if (d->inMember)
                    fail(QStringLiteral("the compressed data ends early"));
                d->ended = true;
                break;
            }
            z.next_in = reinterpret_cast<Bytef *>(d->input.data());
            z.avail_in = uInt(n);
        }
        // Only the first byte is looked at, because the second may not be in the buffer yet; a
        // wrong second byte then fails in inflate's header check.
        if (!d->inMember) {
            // Between members: only gzip's mark opens another one.
            if (z.avail_in > 0 && static_cast<unsigned char>(*z.next_in) != 0x1f) {
                d->ended = true;
                break;
            }
            inflateReset(&z);
            d->inMember = true;
        }
        const uInt roomBefore = z.avail_out;
        const uInt inputBefore = z.avail_in;
        const int status = inflate(&z, Z_NO_FLUSH);
        d->pending = z.avail_out == 0;
        if (status == Z_STREAM_END) {
            d->inMember = false;
            d->pending = false;
            continue;
        }
        if (status == Z_OK)
            continue;
        // Here the error only says that no progress was possible without input, so the loop goes
        // round and reads some.
        if (status == Z_BUF_ERROR && z.avail_in == 0) {
            d->pending = false; // it needs more input
            continue;
        }
        if (status == Z_BUF_ERROR && (z.avail_out != roomBefore || z.avail_in != inputBefore))
            continue;
        fail(QStringLiteral("the compressed data is damaged (") +
             QString::fromLatin1(z.msg ? z.msg : zError(status)) + QLatin1Char(')'));
    }
    const qint64 produced = qint64(reinterpret_cast<char *>(z.next_out) - data);
    // With a limit of 100 and 90 bytes handed out, room is at most 11. Ten more bytes pass; an
    // eleventh makes 101 and fails the read.
    if (d->limit > 0 && d->position + produced > d->limit) {
        d->tooLarge = true;
        d->damage = QStringLiteral("the compressed data inflates to more than %1 bytes").arg(d->limit);
        return -1;
    }
    d->position += produced;
    // Bytes inflated before the damage are still handed out; the next call reports the failure.
    if (produced == 0 && !d->damage.isEmpty())
        return -1;
    return produced;
}

// ---- GuideFile ---------------------------------------------------------------

qint64 GuideFile::inflateLimit(qint64 fileBytes) {
    // An empty file counts as one byte, since a result of 0 would switch the bound off in
    // setLimit().
    const qint64 bytes = std::max<qint64>(fileBytes, 1);
    // Dividing the cap instead of multiplying the size avoids overflow. A file of 1,000,000 bytes
    // may give 40,000,000; above 107,374,182 bytes the cap applies.
    return bytes > kMaxInflatedBytes / kMaxInflateRatio ? kMaxInflatedBytes : bytes * kMaxInflateRatio;
}

GuideFile::GuideFile(const QString &path) : m_file(path) {
    if (!m_file.open(QIODevice::ReadOnly))
        throw XmltvError(QStringLiteral("Cannot read the guide file %1: %2").arg(path, m_file.errorString()));
    m_limit = inflateLimit(m_file.size());
    // A gzip layer may hold another one; two are unwrapped.
    QIODevice *text = &m_file;
    // Each round looks at the first two bytes of the current text and rewinds it, so the next
    // layer starts at byte 0. On an inflating layer that rewind restarts the inflation.
    for (int layer = 0; layer < 2; ++layer) {
        char head[2];
        const qint64 n = text->read(head, 2);
        if (!text->seek(0))
            throw XmltvError(QStringLiteral("Cannot read the guide file %1 again").arg(path));
        if (n < 2 || !isGzip(QByteArrayView(head, 2)))
            break;
        m_layers.push_back(std::make_unique<GzipReader>(*text));
        m_layers.back()->setLimit(m_limit);
        text = m_layers.back().get();
    }
}

GuideFile::~GuideFile() {
    // Inner layers read from outer ones: they go first.
    while (!m_layers.empty())
        m_layers.pop_back();
}

QIODevice &GuideFile::device() { return m_layers.empty() ? static_cast<QIODevice &>(m_file) : *m_layers.back(); }

qint64 GuideFile::inflatedBytes() const { return m_layers.empty() ? 0 : m_layers.back()->inflatedBytes(); }

bool GuideFile::tooLarge() const {
    // Any layer counts: when an outer one hits its bound, the inner one merely sees a failed read.
    return std::any_of(m_layers.begin(), m_layers.end(), [](const auto &layer) { return layer->tooLarge(); });
}

QString GuideFile::damage() const {
    // Outermost first, because damage there also makes the inner layer fail, with a less direct
    // message.
    for (const auto &layer : m_layers)
        if (!layer->damage().isEmpty())
            return layer->damage();
    return {};
}

} // namespace morvet
