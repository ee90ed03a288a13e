import QtQuick
import QtQuick.Window

Window {
    id: root
    visible: false
    color: "#0B0B0F"
}
