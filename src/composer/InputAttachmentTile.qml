import QtQuick
import QtQuick.Controls
import Lanternfox

// One waiting file of the composer: its thumbnail (decoded off the GUI thread at twice the
// tile size), the remote image, or a placeholder; a veil while it uploads; a remove button.
Item {
    id: tile

    // The attachment's map from the chat session.
    property var attachment
    property bool uploading: false
    readonly property string localSource: {
        const path = tile.attachment && tile.attachment.localFileURL ? tile.attachment.localFileURL : ""
        if (path === "")
            return ""
        return path.startsWith("file://") ? path : "file://" + path
    }
    readonly property bool showsImage: tile.attachment && !tile.attachment.isPDF
                                       && (tile.localSource !== "" || tile.attachment.publicURL !== "")

    signal remove

    width: 72
    height: 72

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: ColorResource.cloudDark
        visible: !tile.showsImage || image.status !== Image.Ready
        Column {
            anchors.centerIn: parent
            spacing: 4
            visible: !tile.showsImage
            AppIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 20
                height: 20
                name: "attachment"
                color: ColorResource.cloudMedium
            }
            Text {
                textFormat: Text.PlainText
                objectName: "placeholderLabel"
                anchors.horizontalCenter: parent.horizontalCenter
                text: !tile.attachment ? "" : tile.attachment.isPDF ? "PDF"
                                                                    : tile.attachment.fileName.substring(0, 4).toUpperCase()
                font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 10)
                color: ColorResource.cloudMedium
            }
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: tile.showsImage
            running: visible
            scale: 0.7
        }
    }

    Image {
        id: image
        objectName: "thumbnail"
        anchors.fill: parent
        visible: tile.showsImage
        source: !tile.showsImage ? "" : tile.localSource !== "" ? tile.localSource : tile.attachment.publicURL
        sourceSize.width: 144
        sourceSize.height: 144
        asynchronous: true
        autoTransform: true
        fillMode: Image.PreserveAspectCrop
        clip: true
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
