import QtQuick
import QtQuick.Controls
import Lanternfox

// A composer menu: open while `shown` is true; closing it any way emits dismissed(). It takes
// no keyboard focus, so the field keeps it.
Popup {
    id: popup

    property bool shown: false
    // While a submenu of it is open, a press outside closes only the submenu.
    property bool holdOpen: false

    signal dismissed

    visible: popup.shown
    focus: false
    modal: false
    closePolicy: popup.holdOpen ? Popup.CloseOnEscape : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    onClosed: popup.dismissed()
    background: Rectangle {
        radius: 10
        color: ColorResource.ivoryMedium
        border.color: ColorResource.miscBorder
    }
}
