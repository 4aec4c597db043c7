import QtQuick
import Lanternfox

// The confirmation of a settings action: its texts as given (already looked up), and a
// confirm button that stays disabled until "I understand this action cannot be undone." is
// ticked, whatever the action. The accent is the error colour for destructive actions. The
// close cross and the backdrop emit cancel(); every showing starts unticked. Its card is its
// own, not the naming dialogs' frame: the header stands 16 above the title. While shown it
// takes every click and key its controls leave.
ModalLayer {
    id: dialog
    objectName: "dataControlConfirmationDialog"

    property string title
    property string subtitle
    // Image name.
    property string icon
    property string confirmTitle
    property bool destructive: false
    readonly property bool confirmed: tick.checked
    readonly property color accent: dialog.destructive ? ColorResource.miscError
                                                       : ColorResource.brandBase

    signal cancel
    signal confirm

    shown: dialog.visible
    onVisibleChanged: tick.checked = false

    QtObject {
        id: tick
        property bool checked: false
    }

    Rectangle {
        objectName: "dialogBackdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.6)

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onClicked: mouse => {
                if (mouse.button === Qt.LeftButton)
                    dialog.cancel();
            }
            onWheel: wheel => wheel.accepted = true
        }
    }

    Rectangle {
        objectName: "dialogCard"
        anchors.centerIn: parent
        width: 360
        height: cardColumn.implicitHeight + 32
        radius: 16
        color: ColorResource.ivoryMedium

        // Clicks on the card's empty parts stay on the card.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
        }

        Column {
            id: cardColumn
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 16

            Item {
                objectName: "dialogHeader"
                width: parent.width
                height: 24

                AppIcon {
                    objectName: "dialogIcon"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    name: dialog.icon
                    color: dialog.destructive ? ColorResource.miscError : ColorResource.slateLight
                }

                // A bare cross: no box round it, unlike the naming dialogs' close button.
                AppIcon {
                    objectName: "dialogCloseButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    name: ImageResource.crossIcon
                    color: ColorResource.cloudMedium

                    MouseArea {
                        anchors.fill: parent
                        onClicked: dialog.cancel()
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 4

                Text {
                    objectName: "dialogTitle"
                    width: parent.width
                    text: dialog.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppFonts.font("GoogleSansFlex120pt-Bold", 20)
                    color: ColorResource.slateLight
                }

                Text {
                    objectName: "dialogSubtitle"
                    width: parent.width
                    text: dialog.subtitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                    color: ColorResource.cloudMedium
                }
            }

            DialogAcknowledgementToggle {
                objectName: "acknowledgementToggle"
                width: parent.width
                text: qsTr("I understand this action cannot be undone.")
                boxSize: 20
                boxRadius: 5
                tickIcon: ImageResource.tick
                tickSize: 10
                spacing: 10
                accentColor: dialog.accent
                checked: dialog.confirmed
                onToggled: checked => tick.checked = checked
            }

            DialogMainButton {
                objectName: "confirmButton"
                width: parent.width
                text: dialog.confirmTitle
                textColor: ColorResource.miscWhite
                fillColor: dialog.accent
                enabled: dialog.confirmed
                opacity: dialog.confirmed ? 1 : 0.5
                onClicked: dialog.confirm()
            }
        }
    }
}
