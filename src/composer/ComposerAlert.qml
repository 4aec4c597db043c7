import QtQuick
import QtQuick.Controls
import Lanternfox

// An alert of the composer, drawn over the whole window as the application's alert: shown
// while `shown` is true. OK, Return and Escape emit dismissed() (OK also accepted()); with a
// rejectText a second button, and Escape, dismiss only. It never hides itself: its user clears
// the flag behind `shown`, so closing writes nothing back while that flag is being changed.
// The card holds the keyboard while shown and gives it back to the item that had it
// (KeyboardHold).
Popup {
    id: alert

    property bool shown: false
    property string title
    property string message
    property string acceptText: qsTr("OK")
    // Empty: one button only.
    property string rejectText: ""

    signal dismissed
    signal accepted

    parent: Overlay.overlay
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: false
    closePolicy: Popup.NoAutoClose
    background: null
    visible: alert.shown

    // Each made afresh at every showing.
    Item {
        anchors.fill: parent

        OverlayPresence {}

        Loader {
            id: loader
            anchors.fill: parent
            active: alert.shown
            sourceComponent: AppAlertView {
                otherCancels: true
            }
            Binding {
                when: loader.item !== null
                target: loader.item
                property: "title"
                value: alert.title
            }
            Binding {
                when: loader.item !== null
                target: loader.item
                property: "message"
                value: alert.message
            }
            Binding {
                when: loader.item !== null
                target: loader.item
                property: "okTitle"
                value: alert.acceptText
            }
            Binding {
                when: loader.item !== null
                target: loader.item
                property: "otherTitle"
                value: alert.rejectText
            }
            Connections {
                target: loader.item
                ignoreUnknownSignals: true
                function onDismiss() {
                    alert.accepted();
                    alert.dismissed();
                }
                function onOther() {
                    alert.dismissed();
                }
            }
        }
    }
}
