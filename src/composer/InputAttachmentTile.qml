import QtQuick
import Lanternfox

// One waiting file of the composer: the shared attachment tile at 72 (its thumbnail, decoded
// off the GUI thread at twice the size, the remote image, or a placeholder naming the file),
// a veil while it uploads, and a remove button.
Item {
    id: tile

    // The attachment's map from the chat session.
    property var attachment
    property bool uploading: false

    signal remove

    width: 72
    height: 72

    AttachmentPreviewTile {
        objectName: "attachmentPreview"
        anchors.fill: parent
        attachment: tile.attachment
        size: 72
        namesFile: true
    }

    Rectangle {
        objectName: "uploadVeil"
        anchors.fill: parent
        radius: 8
        visible: tile.uploading
        color: ColorResource.withOpacity(ColorResource.miscBlack, 0.45)
        AppLoaderSpinner { anchors.centerIn: parent }
    }

    Rectangle {
        objectName: "removeAttachment"
        x: tile.width - 12
        y: -6
        width: 18
        height: 18
        radius: 9
        color: ColorResource.withOpacity(ColorResource.miscBlack, 0.75)
        AppIcon {
            anchors.centerIn: parent
            width: 10
            height: 10
            name: "trash-can"
            color: "white"
        }
        MouseArea {
            anchors.fill: parent
            onClicked: tile.remove()
        }
    }
}
