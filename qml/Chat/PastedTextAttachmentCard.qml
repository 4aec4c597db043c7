import QtQuick
import Lanternfox

// Stand-in for the pasted-text card until the real view is merged: title, counts and an
// optional remove button.
Rectangle {
    id: card

    property var attachment
    property bool removable: false

    signal tap()
    signal remove()

    implicitWidth: 240
    implicitHeight: 52
    radius: 10
    color: ColorResource.withOpacity(ColorResource.slateLight, 0.05)
    border.width: 1
    border.color: ColorResource.withOpacity(ColorResource.slateLight, 0.1)

    MouseArea {
        anchors.fill: parent
        onClicked: card.tap()
    }

    Column {
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: card.width - 24 - (card.removable ? 26 : 0)
        spacing: 2
        Text {
            width: parent.width
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: card.attachment ? card.attachment.title : ""
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 13)
            color: ColorResource.slateLight
        }
        Text {
            width: parent.width
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: card.attachment ? card.attachment.characterCount + " characters · "
                                    + card.attachment.wordCount + " words" : ""
            font: AppFonts.font("GoogleSansFlex120pt-Regular", 11)
            color: ColorResource.cloudMedium
        }
    }

    Rectangle {
        visible: card.removable
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 22
        height: 22
        radius: 11
        color: "transparent"
        AppIcon {
            anchors.centerIn: parent
            width: 10
            height: 10
            name: "xmark"
            color: ColorResource.cloudMedium
        }
        MouseArea {
            anchors.fill: parent
            onClicked: card.remove()
        }
    }
}
