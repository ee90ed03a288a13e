// The file and coroutine sides of XmltvParser: guide files (compressed or
// not) and reading on a worker thread.
#include "features/epg/xmltv_parser.h"

#include "core/utils/on_worker.h"
#include "features/epg/gzip_reader.h"

#include <QFileInfo>

namespace morvet {

QList<EpgProgram> XmltvParser::parseFile(const QString &path) {
    GuideFile file(path);
    // Compressed data is whole only once its end (with its check sum) was
    // read: the rest after the document is read too.
    auto checked = [&file] {
        if (!file.compressed())
            return true;
        char rest[16 << 10];
        while (file.device().read(rest, sizeof rest) > 0) {
        }
        return file.damage().isEmpty();
    };
    auto fail = [&file, &path]() {
        if (file.tooLarge())
            throw GuideTooLargeError(QStringLiteral("The guide file %1 inflates to more than %2 bytes")
                                         .arg(QFileInfo(path).fileName())
                                         .arg(file.limit()));
        throw XmltvError(QStringLiteral("The guide's compressed data cannot be read: ") + file.damage());
    };
    QList<EpgProgram> programs;
    try {
        programs = parse(file.device());
    } catch (const XmltvError &) {
        // Damaged compressed data gives damaged XML: the damage is the
        // news, not what the XML reader made of it.
        if (!checked())
            fail();
        throw;
    }
    if (!checked())
        fail();
    return programs;
}

QCoro::Task<QList<EpgProgram>> XmltvParser::parseAsync(QByteArray document) {
    QCoro::Task<QList<EpgProgram>> reading = onWorker([document = std::move(document)] { return parse(document); });
    co_return co_await reading;
}

QCoro::Task<QList<EpgProgram>> XmltvParser::parseFileAsync(QString path) {
    QCoro::Task<QList<EpgProgram>> reading = onWorker([path = std::move(path)] { return parseFile(path); });
    co_return co_await reading;
}

} // namespace morvet
