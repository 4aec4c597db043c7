import QtQuick
import Lanternfox

// The 80 by 80 tile of one attachment of a user turn: its thumbnail, the uploaded image, or
// a placeholder saying "PDF" or "FILE".
Item {
    id: tile

    // A map as the message list's attachments role gives it.
    property var attachment
    readonly property int kind: choice.kind

    width: 80
    height: 80
    implicitWidth: 80
    implicitHeight: 80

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
            size: 80
        }
    }

    Component {
        id: remoteTile
        Item {
            objectName: "attachmentRemoteTile"
            // Qt Quick 6.4 has no shader-free rounded mask: the downloaded picture is cut
            // square, its placeholder is rounded.
            clip: true
            opacity: 0
            Component.onCompleted: opacity = 1
            Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.InOutQuad } }

            RemoteImage {
                objectName: "attachmentRemoteImage"
                anchors.fill: parent
                source: tile.attachment.publicURL
                fillMode: Image.PreserveAspectCrop
                sourceSize: Qt.size(160, 160)
                fadeDuration: 160
                placeholder: Rectangle {
                    radius: 8
                    color: ColorResource.cloudDark
                    AppIcon {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        name: "attachment"
                        color: ColorResource.cloudMedium
                    }
                }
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
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 20
                    height: 20
                    name: "attachment"
                    color: ColorResource.cloudMedium
                }
                Text {
                    objectName: "attachmentPlaceholderText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    // The platform's words, the same in every interface language.
                    text: choice.placeholderText
                    font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 10)
                    color: ColorResource.cloudMedium
                }
            }
        }
    }
    // qmllint enable unqualified
}
