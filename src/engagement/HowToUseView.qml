import QtQuick
import Lanternfox

// Placeholder until the how-to-use walkthrough is built. It starts at step 0 of totalSteps
// (one per walkthrough video); a click on the backdrop emits close, on which the root view
// hides it.
Item {
    id: walkthrough
    objectName: "howToUseView"

    property int currentStep: 0
    property int totalSteps: 10

    signal close

    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: ColorResource.withOpacity(ColorResource.miscBlack, 0.6)
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onClicked: walkthrough.close()
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: 480
        height: 200
        radius: 16
        color: ColorResource.ivoryMedium
        Text {
            anchors.centerIn: parent
            text: "HowToUseView " + (walkthrough.currentStep + 1) + "/" + walkthrough.totalSteps
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
            color: ColorResource.cloudLight
        }
    }
}
