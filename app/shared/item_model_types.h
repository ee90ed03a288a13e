#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QQmlEngine>

namespace morvet {

// Describes QAbstractItemModel to the QML tooling. Qt 6.4 ships no type
// information for it, so the linter cannot tell that a property holding one
// of our list models is a QObject (a `Connections` target, say). Nothing is
// created from QML.
struct AbstractItemModelForeign {
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

} // namespace morvet
