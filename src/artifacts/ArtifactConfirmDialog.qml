import QtQuick
import Lanternfox

// A confirmation over its parent: title, message, "Cancel" and a destructive confirm button.
// Escape and a click beside the card cancel. Texts are shown as given. It holds the keyboard
// while shown and gives it back when it goes (KeyboardHold).
Item {
    id: dialog

    property string title
    property string message
    property string confirmTitle

    signal cancelled
    signal confirmed

    anchors.fill: parent
    z: 100
    Keys.onEscapePressed: dialog.cancelled()

    KeyboardHold {
        active: true
    }

    OverlayPresence {}

    Rectangle {
        anchors.fill: parent
        color: ColorResource.withOpacity(ColorResource.miscBlack, 0.3)
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onClicked: dialog.cancelled()
            onWheel: wheel => wheel.accepted = true
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: 300
        height: content.implicitHeight + 40
        radius: 14
        color: ColorResource.ivoryMedium
        border.width: 1
        border.color: ColorResource.miscBorder
        MouseArea {
            anchors.fill: parent
        }

        Column {
            id: content
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 8
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: dialog.title
                font: AppFonts.font("GoogleSansFlex120pt-Bold", 14)
                color: ColorResource.slateLight
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: dialog.message
                font: AppFonts.font("GoogleSansFlex120pt-Regular", 13)
                color: ColorResource.cloudMedium
            }
            Item { width: 1; height: 6 }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                Rectangle {
                    objectName: "confirmCancel"
                    width: 110
                    height: 32
                    radius: 7
                    color: ColorResource.ivoryDark
                    border.width: 1
                    border.color: ColorResource.miscBorder
                    Text {
                        anchors.centerIn: parent
                        text: qsTr("Cancel")
                        font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 13)
                        color: ColorResource.slateLight
                    }
                    TapHandler {
                        // Taken alone: a press on it reaches nothing under it.
                        gesturePolicy: TapHandler.ReleaseWithinBounds
                        onTapped: dialog.cancelled()
                    }
                }
                Rectangle {
                    objectName: "confirmAccept"
                    width: 110
                    height: 32
                    radius: 7
                    color: ColorResource.miscError
                    Text {
                        anchors.centerIn: parent
                        text: dialog.confirmTitle
                        font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 13)
                        color: ColorResource.miscWhite
                    }
                    TapHandler {
                        // Taken alone: a press on it reaches nothing under it.
                        gesturePolicy: TapHandler.ReleaseWithinBounds
                        onTapped: dialog.confirmed()
                    }
                }
            }
        }
    }
}
