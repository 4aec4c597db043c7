import QtQuick
import Lanternfox

// The review request card, shown when ReviewPrompt decides to ask.
ModalLayer {
    id: popup
    objectName: "reviewPromptPopup"

    shown: true

    Rectangle {
        anchors.fill: parent
        color: ColorResource.withOpacity(ColorResource.miscBlack, 0.68)
    }

    Rectangle {
        anchors.centerIn: parent
        width: 340
        height: stack.implicitHeight + 48
        radius: 16
        color: ColorResource.ivoryMedium
        border.width: 1
        border.color: ColorResource.miscBorder

        Column {
            id: stack
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 16

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Rate us")
                font: AppFonts.font("GoogleSansFlex120pt-Bold", 20)
                color: ColorResource.slateLight
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("Share your feedback and rating")
                font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                color: ColorResource.cloudMedium
            }
            DialogMainButton {
                objectName: "reviewPromptRateButton"
                text: qsTr("Rate us")
                fillColor: ColorResource.brandBase
                textColor: ColorResource.miscWhite
                onClicked: ReviewPrompt.rateUs()
            }
            Text {
                objectName: "reviewPromptNotNowButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Not Now")
                font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 14)
                color: ColorResource.cloudMedium
                TapHandler { onTapped: ReviewPrompt.notNow() }
            }
        }
    }
}
