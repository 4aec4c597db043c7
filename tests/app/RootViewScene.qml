import QtQuick
import QtQuick.Controls
import Lanternfox

// The root view as the main window holds it, with a text field standing in for the
// composer's field (under the root view, so it is not drawn; it only takes focus and keys).
Item {
    width: 1320
    height: 749

    TextField {
        id: field
        objectName: "composerField"
        x: 700
        y: 680
        width: 400
        text: "keep this draft"

        // Linux desktops bind Ctrl+K in text fields to "delete to end of line" and the field
        // claims the key ahead of window shortcuts; the headless platform binds nothing, so
        // the field does both by hand here.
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

    RootView {}
}
