import QtQuick
import Lanternfox

// A layer drawn over a screen or the window: its content is loaded (sourceComponent) or
// declared inside it. While it is enabled it takes every press, wheel turn, hover and key that
// reaches it, whether or not its content uses them, so nothing behind it reacts. It holds the
// keyboard while it is shown and enabled (a field inside it with focus gets it) and gives it
// back when it goes (KeyboardHold); it counts as an overlay of its window while shown and
// enabled, so window-wide key rules stand aside. Disabled, it is on its way out (fading):
// it neither holds nor swallows keys.
Loader {
    id: layer
    property bool shown: false

    anchors.fill: parent
    // The window's own shortcuts still work; typing reaches nothing behind the layer.
    Keys.onPressed: event => event.accepted = true
    Keys.onReleased: event => event.accepted = true

    KeyboardHold {
        active: layer.shown
    }

    OverlayPresence {
        visible: layer.shown && layer.enabled
    }

    // Under the content: whatever the content leaves, this takes.
    MouseArea {
        objectName: "modalLayerShield"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }
}
