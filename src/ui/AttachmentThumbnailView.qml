import QtQuick
import QtQuick.Controls
import Lanternfox

// A square tile with the thumbnail of one attached image, and a spinner until it is there
// (also for good when no thumbnail can be made).
Item {
    id: view

    // A map as the message list's attachments role gives it.
    property var attachment
    // Side of the tile; the thumbnail is made at twice this many pixels.
    property real size: 80
    // The spinner's colour over the placeholder's cloudDark fill.
    required property color placeholderInk
    readonly property bool hasThumbnail: thumbnail.hasThumbnail

    width: view.size
    height: view.size
    implicitWidth: view.size
    implicitHeight: view.size

    Rectangle {
        objectName: "thumbnailPlaceholder"
        anchors.fill: parent
        radius: 8
        color: ColorResource.cloudDark
        visible: !thumbnail.hasThumbnail

        BusyIndicator {
            objectName: "thumbnailSpinner"
            anchors.centerIn: parent
            scale: 0.7
            running: parent.visible
            palette.dark: view.placeholderInk
        }
    }

    AttachmentThumbnail {
        id: thumbnail
        objectName: "thumbnail"
        anchors.fill: parent
        attachment: view.attachment ? view.attachment : ({})
        size: view.size
        radius: 8
    }
}
