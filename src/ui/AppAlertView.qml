import QtQuick
import Lanternfox

// The one application-wide alert: a modal card with a title, a message and "OK" (or another
// dismissing title) over the whole window, and a second choice when one is given. Texts are
// shown as given (look them up before). OK, Return and Escape emit dismiss (Escape emits other
// when the second choice is a cancel); the rest of the window takes no input meanwhile. It
// holds the keyboard while shown and enabled, and when it goes (hidden, disabled, unloaded or
// its popup closed) gives it back to the item that had it (KeyboardHold), whatever wraps it.
Item {
    id: alert
    objectName: "appAlert"

    property string title
    property string message
    // The button that dismisses; a second one, shown only when given, emits other().
    property string okTitle: qsTr("OK")
    property string otherTitle
    // The second choice only cancels: drawn plain rather than as a warning, and Escape takes it.
    property bool otherCancels: false

    signal dismiss
    signal other

    anchors.fill: parent
    Keys.onEscapePressed: alert.otherCancels && alert.otherTitle.length > 0 ? alert.other()
                                                                             : alert.dismiss()
    Keys.onReturnPressed: alert.dismiss()
    Keys.onEnterPressed: alert.dismiss()

    KeyboardHold {
        active: true
    }

    OverlayPresence {}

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
                text: alert.title
                font: AppFonts.font("GoogleSansFlex120pt-Bold", 14)
                color: ColorResource.slateLight
            }
            Text {
                textFormat: Text.PlainText
                objectName: "alertMessage"
                width: parent.width
                visible: alert.message.length > 0
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: alert.message
                font: AppFonts.font("GoogleSansFlex120pt-Regular", 12)
                color: ColorResource.cloudMedium
            }
            Item { width: 1; height: 4 }
            Rectangle {
                objectName: "alertOkButton"
                width: parent.width
                height: 32
                radius: 8
                color: ColorResource.brandBase
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: alert.okTitle
                    font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 13)
                    color: "white"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: alert.dismiss()
                }
            }
            Rectangle {
                objectName: "alertOtherButton"
                width: parent.width
                height: 32
                radius: 8
                visible: alert.otherTitle.length > 0
                color: alert.otherCancels ? ColorResource.ivoryDark : "transparent"
                border.width: 1
                border.color: ColorResource.miscBorder
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: alert.otherTitle
                    font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 13)
                    color: alert.otherCancels ? ColorResource.slateLight : ColorResource.miscError
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: alert.other()
                }
            }
        }
    }
}
