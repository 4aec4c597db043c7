import QtQuick
import Lanternfox

// The confirmation before gallery items are deleted. Only the close button cancels; the
// backdrop takes clicks and does nothing. "Delete" waits for the tick, which starts clear
// each time the dialog is made.
Item {
    id: dialog
    objectName: "deleteImageHistoryDialog"
    property int itemCount: 0
    property bool confirmed: false
    signal cancel
    signal deleteConfirmed

    Rectangle {
        objectName: "deleteDialogBackdrop"
        anchors.fill: parent
        color: Qt.rgba(ColorResource.miscBlack.r, ColorResource.miscBlack.g, ColorResource.miscBlack.b, 0.76)
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
        }
    }

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: 360
        height: content.implicitHeight + 32
        radius: 16
        color: ColorResource.ivoryMedium

        MouseArea {
            anchors.fill: parent
        }

        Column {
            id: content
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 16

            Item {
                width: parent.width
                height: 32
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    name: "folder-remove"
                    color: ColorResource.miscError
                }
                CloseOverlayButton {
                    objectName: "deleteDialogClose"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    color: ColorResource.ivoryDark
                    onClicked: dialog.cancel()
                }
            }
            Column {
                width: parent.width
                spacing: 4
                Text {
                    text: qsTr("Delete History")
                    font: AppFonts.font("GoogleSansFlex120pt-Bold", 20)
                    color: ColorResource.slateLight
                }
                Text {
                    objectName: "deleteDialogMessage"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: qsTr("This will remove") + " "
                          + (dialog.itemCount === 1 ? qsTr("this generated image")
                                                    : dialog.itemCount + " " + qsTr("generated images")) + "."
                    font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                    color: ColorResource.cloudMedium
                }
            }
            DialogAcknowledgementToggle {
                id: tick
                objectName: "deleteDialogTick"
                width: parent.width
                text: qsTr("I understand this will delete the selected image history.")
                checked: dialog.confirmed
                boxSize: 20
                boxRadius: 5
                tickIcon: "tick"
                tickSize: 10
                spacing: 10
                textSize: 16
                onToggled: checked => dialog.confirmed = checked
            }
            DialogMainButton {
                objectName: "deleteDialogConfirm"
                width: parent.width
                text: dialog.itemCount === 1 ? qsTr("Delete Image") : qsTr("Delete Images")
                enabled: dialog.confirmed
                radius: 8
                textColor: ColorResource.miscWhite
                fillColor: Qt.rgba(ColorResource.miscError.r, ColorResource.miscError.g, ColorResource.miscError.b,
                                   dialog.confirmed ? 0.82 : 0.5)
                onClicked: dialog.deleteConfirmed()
            }
        }
    }
}
