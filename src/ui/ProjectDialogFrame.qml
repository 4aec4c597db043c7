import QtQuick
import Lanternfox

// The frame of every naming and confirmation dialog: a dimmed backdrop over the whole area
// it is given and a centred 360-point card with icon, title, subtitle, close button and the
// dialog's own controls (the children declared inside it, laid out top to bottom in the
// card's 328-point inner width). A click on the backdrop or the close button emits
// cancel(); the frame never closes itself and has no keyboard shortcut. No field has the
// keyboard until the user clicks into one; what is typed meanwhile reaches nothing behind,
// and when the dialog goes the keyboard is back where it was before (ModalLayer).
//     ProjectDialogFrame { icon: "pen"; title: "Rename Chat"; subtitle: "..."; onCancel: ... }
ModalLayer {
    id: frame

    // Image name; "trash-can" is drawn in the error colour.
    property string icon
    // English texts; the frame looks them up.
    property string title
    property string subtitle
    readonly property real innerWidth: 328
    default property alias content: contentColumn.data

    signal cancel

    shown: frame.visible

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
                    frame.cancel();
            }
            onWheel: wheel => wheel.accepted = true
        }
    }

    Rectangle {
        id: card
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
            width: frame.innerWidth
            spacing: 16

            Column {
                width: parent.width
                spacing: 4

                Item {
                    width: parent.width
                    height: 32

                    AppIcon {
                        objectName: "dialogIcon"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 24
                        height: 24
                        name: frame.icon
                        color: frame.icon === "trash-can" ? ColorResource.miscError
                                                          : ColorResource.slateLight
                    }

                    Rectangle {
                        objectName: "dialogCloseButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 32
                        height: 32
                        radius: 8
                        color: ColorResource.ivoryDark
                        border.color: ColorResource.miscBorder
                        border.width: 1

                        AppIcon {
                            anchors.centerIn: parent
                            width: 16
                            height: 16
                            name: "CrossIcon"
                            color: ColorResource.cloudMedium
                        }

                        MouseArea {
                            anchors.fill: parent
                            onClicked: frame.cancel()
                        }
                    }
                }

                Column {
                    width: parent.width
                    spacing: 0

                    Text {
                        objectName: "dialogTitle"
                        width: parent.width
                        text: qsTr(frame.title)
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: AppFonts.font("GoogleSansFlex120pt-Bold", 20)
                        color: ColorResource.slateLight
                    }

                    Text {
                        objectName: "dialogSubtitle"
                        width: parent.width
                        text: qsTr(frame.subtitle)
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                        color: ColorResource.cloudMedium
                    }
                }
            }

            Column {
                id: contentColumn
                objectName: "dialogContent"
                width: parent.width
            }
        }
    }
}
