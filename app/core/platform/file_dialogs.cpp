/*
 * Compiles a small piece of QML against the given engine to learn whether the file dialog's
 * imports resolve, and keeps the answer as a dynamic property on that engine.
 */
#include "core/platform/file_dialogs.h"

#include "core/utils/log.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

namespace morvet {

bool fileDialogAvailable(QQmlEngine &engine) {
    static const char *const kChecked = "morvetFileDialogAvailable";
    const QVariant known = engine.property(kChecked);
    // A property never set reads as an invalid QVariant, so a stored false still counts as an
    // answer.
    if (known.isValid())
        return known.toBool();
    QQmlComponent probe(&engine);
    probe.setData("import Qt.labs.folderlistmodel\nimport QtQuick.Dialogs\nimport QtQuick.Dialogs.quickimpl\n"
                  "import QtQml\nQtObject {}\n",
                  QUrl(QStringLiteral("qrc:/morvet/FileDialogProbe.qml")));
    const bool available = probe.isReady();
    if (!available)
        log::app(QStringLiteral("no file dialog can be made: ") + probe.errorString().trimmed());
    engine.setProperty(kChecked, available);
    return available;
}

} // namespace morvet
