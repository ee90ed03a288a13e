// The coroutine side of XmltvParser: reading on a worker thread.
#include "features/epg/xmltv_parser.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <exception>

namespace morvet {

namespace {

struct Outcome {
    QList<EpgProgram> programs;
    std::exception_ptr error;
};

template <class F>
Outcome capture(F &&read) {
    Outcome outcome;
    try {
        outcome.programs = read();
    } catch (...) {
        outcome.error = std::current_exception();
    }
    return outcome;
}

} // namespace

// (The futures are named locals: temporaries inside co_await expressions
// are not handled reliably by every compiler.)
QCoro::Task<QList<EpgProgram>> XmltvParser::parseAsync(QByteArray document) {
    QFuture<Outcome> future =
        QtConcurrent::run([document = std::move(document)]() { return capture([&] { return parse(document); }); });
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(outcome.programs);
}

QCoro::Task<QList<EpgProgram>> XmltvParser::parseFileAsync(QString path) {
    QFuture<Outcome> future = QtConcurrent::run([path = std::move(path)]() {
        return capture([&] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw XmltvError(QStringLiteral("Cannot read the guide file %1: %2").arg(path, file.errorString()));
            return parse(file);
        });
    });
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(outcome.programs);
}

} // namespace morvet
