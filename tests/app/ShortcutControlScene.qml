import QtQuick
import QtQuick.Controls

// Without the root view's key handling: a window shortcut for Ctrl+K and a text field that
// takes Ctrl+K as desktop text fields do (see RootViewScene.qml).
Item {
    id: scene

    property bool shortcutFired: false

    width: 400
    height: 100

    Shortcut {
        sequence: "Ctrl+K"
        context: Qt.WindowShortcut
        onActivated: scene.shortcutFired = true
    }

    TextField {
        id: field
        objectName: "composerField"
        width: 300
        text: "keep this draft"
        Keys.onShortcutOverride: event => {
            event.accepted = event.key === Qt.Key_K && event.modifiers === Qt.ControlModifier;
        }
        Keys.onPressed: event => {
            if (event.key === Qt.Key_K && event.modifiers === Qt.ControlModifier) {
                field.remove(field.cursorPosition, field.length);
                event.accepted = true;
            }
        }
    }

    Item {
        objectName: "elsewhere"
        y: 60
        width: 10
        height: 10
        activeFocusOnTab: true
    }
}
