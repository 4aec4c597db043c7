import QtQuick
import QtQuick.Controls
import Lanternfox

// An alert of the composer, drawn over the whole window as the application's alert: shown
// while `shown` is true. OK, Return and Escape emit dismissed() (OK also accepted()); with a
// rejectText a second button dismisses only. It never hides itself: its user clears the flag
// behind `shown`, so closing writes nothing back while that flag is being changed. The card
// holds the keyboard while shown and gives it back to the item that had it (KeyboardHold).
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
            id: okLoader
            anchors.fill: parent
            active: alert.shown && alert.rejectText === ""
            sourceComponent: AppAlertView {}
            Binding {
                when: okLoader.item !== null
                target: okLoader.item
                property: "title"
                value: alert.title
            }
            Binding {
                when: okLoader.item !== null
                target: okLoader.item
                property: "message"
                value: alert.message
            }
            Connections {
                target: okLoader.item
                ignoreUnknownSignals: true
                function onDismiss() {
                    alert.accepted();
                    alert.dismissed();
                }
            }
        }
        // Two buttons in the same card: the first accepts, the second only dismisses.
        Loader {
            id: choiceLoader
            anchors.fill: parent
            active: alert.shown && alert.rejectText !== ""
            sourceComponent: ChoiceAlert {}
            Binding {
                when: choiceLoader.item !== null
                target: choiceLoader.item
                property: "title"
                value: alert.title
            }
            Binding {
                when: choiceLoader.item !== null
                target: choiceLoader.item
                property: "message"
                value: alert.message
            }
            Binding {
                when: choiceLoader.item !== null
                target: choiceLoader.item
                property: "acceptText"
                value: alert.acceptText
            }
            Binding {
                when: choiceLoader.item !== null
                target: choiceLoader.item
                property: "rejectText"
                value: alert.rejectText
            }
            Connections {
                target: choiceLoader.item
                ignoreUnknownSignals: true
                function onAccepted() { alert.accepted(); }
                function onDismissed() { alert.dismissed(); }
            }
        }
    }

    component ChoiceAlert: Item {
        id: choice
        property string title
        property string message
        property string acceptText
        property string rejectText
        signal accepted
        signal dismissed
        objectName: "appAlert"
        Keys.onEscapePressed: choice.dismissed()
        Keys.onReturnPressed: {
            choice.accepted()
            choice.dismissed()
        }
        Keys.onEnterPressed: {
            choice.accepted()
            choice.dismissed()
        }

        KeyboardHold {
            active: true
        }

        Rectangle {
            anchors.fill: parent
            color: ColorResource.withOpacity(ColorResource.miscBlack, 0.3)
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                hoverEnabled: true
                onWheel: wheel => wheel.accepted = true
            }
        }

        Rectangle {
            objectName: "alertCard"
            anchors.centerIn: parent
            width: 280
            height: column.height + 40
            radius: 14
            color: ColorResource.ivoryMedium
            border.width: 1
            border.color: ColorResource.miscBorder

            Column {
                id: column
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 8

                Text {
                    textFormat: Text.PlainText
                    objectName: "alertTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: choice.title
                    font: AppFonts.font("GoogleSansFlex120pt-Bold", 14)
                    color: ColorResource.slateLight
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "alertMessage"
                    width: parent.width
                    visible: choice.message.length > 0
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: choice.message
                    font: AppFonts.font("GoogleSansFlex120pt-Regular", 12)
                    color: ColorResource.cloudMedium
                }
                Item { width: 1; height: 4 }
                AlertButton {
                    objectName: "alertOkButton"
                    text: choice.acceptText
                    primary: true
                    onClicked: {
                        choice.accepted()
                        choice.dismissed()
                    }
                }
                AlertButton {
                    objectName: "alertRejectButton"
                    text: choice.rejectText
                    primary: false
                    onClicked: choice.dismissed()
                }
            }
        }
    }

    component AlertButton: Rectangle {
        id: button
        property string text
        property bool primary: true
        signal clicked
        width: parent.width
        height: 32
        radius: 8
        color: button.primary ? ColorResource.brandBase : ColorResource.ivoryDark
        border.width: button.primary ? 0 : 1
        border.color: ColorResource.miscBorder
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: button.text
            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 13)
            color: button.primary ? "white" : ColorResource.slateLight
        }
        MouseArea {
            anchors.fill: parent
            onClicked: button.clicked()
        }
    }
}
