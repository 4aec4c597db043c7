import QtQuick
import Lanternfox

// The one application-wide alert: a modal card with a title, a message and "OK" over the
// whole window. Texts are shown as given (look them up before). OK, Return and Escape emit
// dismiss; the rest of the window takes no input meanwhile.
Item {
    id: alert
    objectName: "appAlert"

    property string title
    property string message

    signal dismiss

    anchors.fill: parent
    focus: true
    Component.onCompleted: alert.forceActiveFocus()
    Keys.onEscapePressed: alert.dismiss()
    Keys.onReturnPressed: alert.dismiss()
    Keys.onEnterPressed: alert.dismiss()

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
                    text: qsTr("OK")
                    font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 13)
                    color: "white"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: alert.dismiss()
                }
            }
        }
    }
}
