#pragma once

class QQmlEngine;

namespace morvet {

// Whether Qt Quick's file dialog can be made with this engine. Where the
// desktop offers a file dialog of its own (GNOME's through the GTK platform
// theme) Qt shows that one; elsewhere it builds its own from QML, which needs
// the module Qt.labs.folderlistmodel, and without that module opening the
// dialog ends the process. Checked once per engine, by compiling what the
// dialog's QML imports.
bool fileDialogAvailable(QQmlEngine &engine);

} // namespace morvet
