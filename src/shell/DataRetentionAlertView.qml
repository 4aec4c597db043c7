import QtQuick
import Lanternfox

// The data-processing consent card over the whole window, with "I Understand & Accept"
// (acknowledge) and "Not Now" (close). A click on the dimmed backdrop does nothing; the root
// view handles both signals.
Item {
    id: overlay

    signal acknowledge
    signal close

    anchors.fill: parent

    Rectangle {
        objectName: "consentBackdrop"
        anchors.fill: parent
        color: ColorResource.withOpacity(ColorResource.miscBlack, 0.68)
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
        }
    }

    Rectangle {
        objectName: "consentCard"
        anchors.centerIn: parent
        width: 400
        height: cardColumn.height + 64
        radius: 24
        color: ColorResource.ivoryMedium
        border.width: 1
        border.color: ColorResource.miscBorder

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
        }

        Column {
            id: cardColumn
            x: 32
            y: 32
            width: parent.width - 64
            spacing: 24

            Column {
                width: parent.width
                spacing: 16

                Text {
                    textFormat: Text.PlainText
                    objectName: "consentTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: qsTr("Data Processing & Privacy")
                    font: AppFonts.font("GoogleSansFlex120pt-Bold", 24)
                    color: ColorResource.slateLight
                }
                Text {
                    textFormat: Text.PlainText
                    id: body
                    objectName: "consentBody"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: qsTr("Before sending, your prompt, attachments, and relevant chat context will be sent to third-party providers, including Velorant and ModelsLab, for processing. The data will be deleted later according to our retention process.")
                    font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
                    color: ColorResource.cloudMedium
                    lineHeightMode: Text.FixedHeight
                    lineHeight: bodyMetrics.height + 4
                    FontMetrics {
                        id: bodyMetrics
                        font: body.font
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 12

                Rectangle {
                    objectName: "acceptButton"
                    width: parent.width
                    height: 48
                    radius: 14
                    color: ColorResource.brandBase
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: qsTr("I Understand & Accept")
                        font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 16)
                        color: "white"
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: overlay.acknowledge()
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "notNowButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Not Now")
                    font: AppFonts.font("GoogleSansFlex120pt-Medium", 16)
                    color: ColorResource.cloudMedium
                    MouseArea {
                        anchors.fill: parent
                        onClicked: overlay.close()
                    }
                }
            }
        }
    }
}
