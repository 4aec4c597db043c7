import QtQuick
import Lanternfox

// Covers whatever lies below with a dimmed layer, a spinner and a message, and takes every
// click meanwhile.
Rectangle {
    id: loader
    property string message

    color: Qt.rgba(0, 0, 0, 0.35)

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
    }
    Rectangle {
        anchors.centerIn: parent
        width: 180
        height: 120
        radius: 14
        color: ColorResource.ivoryMedium
        Column {
            anchors.centerIn: parent
            spacing: 14
            AppLoaderSpinner {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: loader.visible
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: loader.message
                font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
                color: ColorResource.slateLight
            }
        }
    }
}
