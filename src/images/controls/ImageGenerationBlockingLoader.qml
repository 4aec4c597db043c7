import QtQuick
import Lanternfox

// Covers whatever lies below with a dimmed layer and a card with a spinner and the message,
// and takes every click meanwhile. The message is the English text; it is looked up here.
Item {
    id: loader
    property string message

    Rectangle {
        objectName: "blockingLoaderBackdrop"
        anchors.fill: parent
        color: ColorResource.miscBlack
        opacity: 0.52
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
    }
    CardShadow {
        anchors.fill: card
        radius: 14
        blur: 18
        offsetY: 12
        strength: 0.26
    }
    Rectangle {
        id: card
        objectName: "blockingLoaderCard"
        anchors.centerIn: parent
        width: Math.max(stack.implicitWidth, spinner.width) + 44
        height: 86
        radius: 14
        color: ColorResource.ivoryMedium
        border.width: 1
        border.color: ColorResource.miscBorder
        Column {
            id: stack
            anchors.centerIn: parent
            spacing: 12
            AppLoaderSpinner {
                id: spinner
                anchors.horizontalCenter: parent.horizontalCenter
                visible: loader.visible
            }
            Text {
                objectName: "blockingLoaderText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr(loader.message)
                textFormat: Text.PlainText
                font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
                color: ColorResource.slateLight
            }
        }
    }
}
