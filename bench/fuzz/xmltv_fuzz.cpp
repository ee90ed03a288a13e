// libFuzzer target for the XMLTV reader: any bytes give programmes or an
// XmltvError, never a crash or a hang; what is read is well-formed. The
// fast scanner and expat are held against each other: whatever the scanner
// reads, expat reads too, with the same programmes, also when the scanner
// sees the bytes through a small moving window.
#include "core/utils/log.h"
#include "features/epg/xmltv_parser.h"
#include "features/epg/xmltv_reading.h"
#include "features/sources/text_trim.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>
#include <optional>

using namespace morvet;

namespace {

bool same(const QList<EpgProgram> &a, const QList<EpgProgram> &b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const EpgProgram &x = a[i];
        const EpgProgram &y = b[i];
        if (x.channelId() != y.channelId() || x.title() != y.title() || x.description() != y.description() ||
            x.description().isNull() != y.description().isNull() || x.startMs() != y.startMs() ||
            x.stopMs() != y.stopMs() || x.categories() != y.categories())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The reader tells of zones it cannot read in a log line: not here.
    log::setSinkForTesting([](const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const QList<EpgProgram> programs = XmltvParser::parse(bytes);
        for (const EpgProgram &p : programs) {
            if (p.title().isEmpty() || trimmedView(p.title()).size() != p.title().size())
                std::abort();
            if (!p.description().isNull() && (p.description().isEmpty()))
                std::abort();
            for (const QString &c : p.categories())
                if (c.isEmpty())
                    std::abort();
            (void)p.progressAtMs(p.startMs() + 1);
        }
    } catch (const XmltvError &) {
    }

    const std::optional<QList<EpgProgram>> scanned = xmltv::readWithScanner(bytes);
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    const std::optional<QList<EpgProgram>> windowed = xmltv::readWithScanner(device, 1 + qsizetype(size % 7));
    if (scanned.has_value() != windowed.has_value() || (scanned && !same(*scanned, *windowed)))
        std::abort();
    if (scanned) {
        try {
            if (!same(*scanned, xmltv::readWithExpat(bytes)))
                std::abort();
        } catch (const XmltvError &) {
            std::abort(); // the scanner read a document that is not well-formed
        }
    }
    return 0;
}
