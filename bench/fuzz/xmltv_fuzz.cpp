// libFuzzer target for the XMLTV reader: any bytes give programmes or an
// XmltvError, never a crash or a hang; what is read is well-formed.
#include "features/epg/xmltv_parser.h"
#include "features/sources/text_trim.h"

#include <cstdint>
#include <cstdlib>

using namespace morvet;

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
    return 0;
}
