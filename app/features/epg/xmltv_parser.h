#pragma once

#include "core/utils/app_error.h"
#include "features/epg/epg_program.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoroTask>

class QIODevice;

namespace morvet {

// The guide document is not well-formed XML (or is cut short). Nothing of
// it is returned.
class XmltvError : public AppError {
public:
    using AppError::AppError;
};

// A compressed guide file that inflates beyond its bound
// (GuideFile::inflateLimit). Nothing of it is returned.
class GuideTooLargeError : public XmltvError {
public:
    using XmltvError::XmltvError;
};

// Reads XMLTV guides into programmes, in document order. The document is
// read as a stream (never held as a tree or decoded whole) in one pass:
// every "programme" element at any depth with "channel", a readable "start"
// and a non-empty first "title" child becomes one EpgProgram. Its stop is
// the "stop" attribute (an unreadable one skips the programme); without
// one, the programme ends where the next programme of its channel starts,
// and the last programme of a channel without a stop is left out. A
// document that is not well-formed fails as a whole with XmltvError.
class XmltvParser {
public:
    static QList<EpgProgram> parse(const QString &text);
    // The document's bytes (encoding as its XML declaration says, UTF-8 by
    // default). The bytes are shared, not copied.
    static QList<EpgProgram> parse(const QByteArray &document);
    static QList<EpgProgram> parse(QIODevice &device);
    // A guide file, plain or gzip-compressed (once or twice) whatever its
    // name says, streamed from disk; damaged compressed data fails it, and
    // so does data that inflates beyond its bound (GuideTooLargeError).
    static QList<EpgProgram> parseFile(const QString &path);

    // The same, run on a worker thread and awaited.
    static QCoro::Task<QList<EpgProgram>> parseAsync(QByteArray document);
    static QCoro::Task<QList<EpgProgram>> parseFileAsync(QString path);
};

} // namespace morvet
