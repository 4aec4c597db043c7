import QtQuick
import Lanternfox

// The square tile of one attachment, with corners of radius 8 whatever it shows: its
// thumbnail, the uploaded image, or a placeholder saying "PDF" or "FILE" (a user turn's, 80
// wide) or the start of the file name (a waiting file's in the composer, 72 wide).
Item {
    id: tile

    // A map as the message list's attachments role gives it.
    property var attachment
    property real size: 80
    // The placeholder names the file by its first characters rather than "FILE".
    property bool namesFile: false
    readonly property int kind: choice.kind
    // The glyph, label and spinners over the cloudDark fill take the surface colour: the muted
    // grey read at barely 1.4:1 on it and made the tile look disabled.
    readonly property color placeholderInk: ColorResource.ivoryMedium

    width: tile.size
    height: tile.size
    implicitWidth: tile.size
    implicitHeight: tile.size

    AttachmentPreviewChoice {
        id: choice
        attachment: tile.attachment ? tile.attachment : ({})
    }

    Loader {
        anchors.fill: parent
        sourceComponent: choice.kind === AttachmentPreviewChoice.Thumbnail ? thumbnailTile
                         : choice.kind === AttachmentPreviewChoice.Remote ? remoteTile
                         : placeholderTile
    }

    // qmllint disable unqualified
    Component {
        id: thumbnailTile
        AttachmentThumbnailView {
            objectName: "attachmentThumbnailView"
            attachment: tile.attachment
            size: tile.size
            placeholderInk: tile.placeholderInk
        }
    }

    Component {
        id: remoteTile
        Item {
            objectName: "attachmentRemoteTile"

            // Downloaded into the shared image cache, then painted from that file like a local
            // thumbnail, so the picture gets the tile's rounded corners too.
            RemoteImageSource {
                id: download
                objectName: "attachmentRemoteSource"
                url: tile.attachment.publicURL
            }

            Rectangle {
                objectName: "attachmentRemotePlaceholder"
                anchors.fill: parent
                radius: 8
                color: ColorResource.cloudDark
                visible: !picture.hasThumbnail || picture.opacity < 1
                AppIcon {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    name: "attachment"
                    color: tile.placeholderInk
                }
                SmallSpinner {
                    objectName: "attachmentRemoteSpinner"
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    tint: tile.placeholderInk
                    running: download.status === RemoteImageSource.Loading
                             || (download.status === RemoteImageSource.Ready && !picture.hasThumbnail)
                    visible: running
                }
            }

            AttachmentThumbnail {
                id: picture
                objectName: "attachmentRemoteImage"
                anchors.fill: parent
                size: tile.size
                radius: 8
                attachment: download.status === RemoteImageSource.Ready
                            ? ({ "id": tile.attachment.id, "localFileURL": download.localUrl.toString() })
                            : ({})
                opacity: hasThumbnail ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.InOutQuad } }
            }
        }
    }

    Component {
        id: placeholderTile
        Rectangle {
            objectName: "attachmentPlaceholderTile"
            radius: 8
            color: ColorResource.cloudDark

            Column {
                anchors.centerIn: parent
                spacing: 4
                AppIcon {
                    objectName: "attachmentPlaceholderIcon"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 20
                    height: 20
                    name: "attachment"
                    color: tile.placeholderInk
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "attachmentPlaceholderText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    // The platform's words, the same in every interface language.
                    text: tile.namesFile ? choice.shortName : choice.placeholderText
                    font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 10)
                    color: tile.placeholderInk
                }
            }
        }
    }
    // qmllint enable unqualified
}
