// The coroutine side of XmltvParser: reading on a worker thread.
#include "features/epg/xmltv_parser.h"

#include "core/utils/on_worker.h"

#include <QFile>

namespace morvet {

QCoro::Task<QList<EpgProgram>> XmltvParser::parseAsync(QByteArray document) {
    QCoro::Task<QList<EpgProgram>> reading = onWorker([document = std::move(document)] { return parse(document); });
    co_return co_await reading;
}

QCoro::Task<QList<EpgProgram>> XmltvParser::parseFileAsync(QString path) {
    QCoro::Task<QList<EpgProgram>> reading = onWorker([path = std::move(path)] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw XmltvError(QStringLiteral("Cannot read the guide file %1: %2").arg(path, file.errorString()));
        return parse(file);
    });
    co_return co_await reading;
}

} // namespace morvet
