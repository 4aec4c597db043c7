import QtQuick
import Lanternfox

// A layer drawn over a screen or the window: its content is loaded (sourceComponent) or
// declared inside it. While it is enabled it takes every press, wheel turn, hover and key that
// reaches it, whether or not its content uses them, so nothing behind it reacts; it takes the
// keyboard when it shows (a field inside it with focus gets it), and counts as an overlay of
// its window while shown, so window-wide key rules stand aside.
Loader {
    id: layer
    property bool shown: false

    function takeKeyboard() {
        if (layer.shown && layer.enabled && layer.visible)
            layer.forceActiveFocus();
        else if (layer.activeFocus)
            // A layer that went keeps nothing: what is typed next reaches no hidden field.
            layer.focus = false;
    }

    anchors.fill: parent
    onShownChanged: layer.takeKeyboard()
    onEnabledChanged: layer.takeKeyboard()
    onVisibleChanged: layer.takeKeyboard()
    Component.onCompleted: layer.takeKeyboard()
    // The window's own shortcuts still work; typing reaches nothing behind the layer.
    Keys.onPressed: event => event.accepted = true
    Keys.onReleased: event => event.accepted = true

    OverlayPresence {
        visible: layer.shown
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
