// libFuzzer target for the M3U reader: any bytes, read straight as UTF-8
// and as decoded text, must give the same entries and never crash or hang.
#include "features/sources/m3u_parser.h"

#include <cstdint>
#include <cstdlib>

using namespace morvet;

namespace {

// QString's == takes a null and an empty string as equal, so nullness is compared as well.
bool same(const QString &a, const QString &b) { return a.isNull() == b.isNull() && a == b; }

} // namespace

// Parses the input along both paths and compares them entry by entry. A broken rule calls abort,
// which libFuzzer records as a crash together with the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const M3uParseResult fast = M3uParser::parseUtf8(bytes);
    const M3uParseResult text = M3uParser::parse(QString::fromUtf8(bytes));
    if (fast.entries.size() != text.entries.size())
        std::abort();
    for (qsizetype i = 0; i < fast.entries.size(); ++i) {
        const M3uEntry &a = fast.entries[i];
        const M3uEntry &b = text.entries[i];
        if (!same(a.title, b.title) || !same(a.url, b.url) || !same(a.tvgId, b.tvgId) || !same(a.tvgName, b.tvgName) ||
            !same(a.tvgLogo, b.tvgLogo) || !same(a.groupTitle, b.groupTitle))
            std::abort();
        // An entry has an address, no line break in address or title, and a tvgId that is null
        // when missing, not empty.
        if (a.url.isEmpty() || a.url.contains(u'\n') || a.title.contains(u'\n') || a.tvgId.isEmpty() != a.tvgId.isNull())
            std::abort();
    }
    // Conversion must keep one item per entry, each with an id under the source's prefix.
    const QList<MediaItem> items = M3uParser::toMediaItems(QStringLiteral("src"), fast);
    if (items.size() != fast.entries.size())
        std::abort();
    for (const MediaItem &item : items)
        if (!item.id().startsWith(QLatin1StringView("src|")) || item.name().isNull())
            std::abort();
    return 0;
}
