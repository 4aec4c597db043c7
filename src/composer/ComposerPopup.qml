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

    // Set while the event that closed it is still being delivered: a press outside that lands
    // on the menu's own button closes it first, and the button's click must not reopen it.
    property bool justClosed: false

    signal dismissed

    function closedByThisPress() {
        return popup.justClosed;
    }

    visible: popup.shown
    // Kept inside the window: a menu with no room below or to the side moves in.
    margins: 8
    focus: false
    modal: false
    closePolicy: popup.holdOpen ? Popup.CloseOnEscape : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    onClosed: {
        popup.justClosed = true;
        closingEvent.restart();
        popup.dismissed();
    }

    // Fires once the event that closed the menu has been delivered.
    Timer {
        id: closingEvent
        interval: 0
        onTriggered: popup.justClosed = false
    }
    background: Rectangle {
        radius: 10
        color: ColorResource.ivoryMedium
        border.color: ColorResource.miscBorder
    }
}
