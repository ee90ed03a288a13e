#pragma once

// The two ways XmltvParser reads a document, apart, so that tests and the
// fuzz target can hold them against each other.
#include "features/epg/epg_program.h"

#include <QByteArray>
#include <QList>

#include <optional>

class QIODevice;

namespace morvet::xmltv {

// The fast scanner alone: nothing when it declines the document (then
// XmltvParser reads it with expat).
std::optional<QList<EpgProgram>> readWithScanner(const QByteArray &document);
// The same through a window of the given size moving over the device.
std::optional<QList<EpgProgram>> readWithScanner(QIODevice &device, qsizetype window);

// expat alone; throws XmltvError when the document is not well-formed.
QList<EpgProgram> readWithExpat(const QByteArray &document);

} // namespace morvet::xmltv
