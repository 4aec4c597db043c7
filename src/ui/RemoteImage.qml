import QtQuick
import QtQuick.Controls
import Lanternfox

// An image from an http(s) address, downloaded once and then taken from the memory and disk
// caches. While it loads it shows the placeholder with an activity indicator; when it cannot
// be loaded (a failed request, not an image, or an address that is not http(s)) it keeps the
// placeholder, which by default then shows a broken-image mark. Animated pictures play while
// they can be seen and hold their frame while hidden.
Item {
    id: root

    property string source
    property int fillMode: Image.PreserveAspectFit
    // Shown while loading and after a failure.
    property Component placeholder: defaultPlaceholder
    property color placeholderColor: "#eaeef2"
    property bool showsActivityIndicator: true
    // The image fades in over this many milliseconds once it is there; 0 shows it at once.
    property int fadeDuration: 160
    // Largest size to decode a still image at; unset keeps the image's own size.
    property size sourceSize

    // RemoteImageSource.Null, Loading, Ready or Error, for the download and the decoding together.
    readonly property int status: {
        if (imageSource.status !== RemoteImageSource.Ready)
            return imageSource.status
        const item = content.item
        if (!item || item.status === Image.Null || item.status === Image.Loading)
            return RemoteImageSource.Loading
        return item.status === Image.Ready ? RemoteImageSource.Ready : RemoteImageSource.Error
    }
    // The image's own size once it is loaded, else 0. Read from the picture, not the loader:
    // the loader takes its implicit size anew whenever it is resized, so a user that sizes
    // this view by these would resize it while they are being set, a binding loop (an
    // animated picture is ready the moment it is made).
    readonly property real naturalWidth: root.status === RemoteImageSource.Ready ? (content.item as Item).implicitWidth : 0
    readonly property real naturalHeight: root.status === RemoteImageSource.Ready ? (content.item as Item).implicitHeight : 0

    implicitWidth: root.naturalWidth
    implicitHeight: root.naturalHeight

    ShownWatch {
        id: shownWatch
        item: root
    }

    RemoteImageSource {
        id: imageSource
        objectName: "remoteImageSource"
        url: root.source
    }

    Loader {
        id: placeholderLoader
        objectName: "remoteImagePlaceholder"
        anchors.fill: parent
        active: root.status !== RemoteImageSource.Ready || content.opacity < 1
        sourceComponent: root.placeholder
    }

    Loader {
        id: content
        anchors.fill: parent
        active: imageSource.status === RemoteImageSource.Ready
        sourceComponent: imageSource.animated ? animatedComponent : stillComponent
        opacity: root.status === RemoteImageSource.Ready ? 1 : 0

        Behavior on opacity {
            enabled: root.fadeDuration > 0
            NumberAnimation {
                duration: root.fadeDuration
                easing.type: Easing.InOutQuad
            }
        }
    }

    // Made only while it turns: a grid of pictures makes many of these views at once.
    Loader {
        objectName: "remoteImageSpinner"
        anchors.centerIn: parent
        width: Math.min(24, root.width)
        height: width
        active: root.showsActivityIndicator && root.status === RemoteImageSource.Loading
        visible: active
        sourceComponent: ActivityIndicator {
            running: true
        }
    }

    // The one place the activity indicator is chosen.
    component ActivityIndicator: BusyIndicator {
        padding: 0
    }

    // Qt 6.4's qmllint does not let components use the ids around them; these are only
    // created here, in this file's context.
    // qmllint disable unqualified
    Component {
        id: stillComponent
        Image {
            objectName: "remoteImageContent"
            source: imageSource.localUrl
            fillMode: root.fillMode
            sourceSize: root.sourceSize
            asynchronous: true
            smooth: true
            mipmap: true
        }
    }

    Component {
        id: animatedComponent
        AnimatedImage {
            objectName: "remoteImageContent"
            source: imageSource.localUrl
            fillMode: root.fillMode
            smooth: true
            paused: !shownWatch.shown
        }
    }

    Component {
        id: defaultPlaceholder
        Rectangle {
            color: root.placeholderColor
            radius: 4

            Loader {
                objectName: "remoteImageFailure"
                anchors.centerIn: parent
                width: 22
                height: 18
                visible: root.status === RemoteImageSource.Error
                active: visible
                sourceComponent: Item {
                    id: mark
                    readonly property color markColor: Qt.darker(root.placeholderColor, 1.8)

                    Rectangle {
                        anchors.fill: parent
                        color: "transparent"
                        radius: 2
                        border.width: 1.5
                        border.color: mark.markColor
                    }
                    Rectangle {
                        anchors.centerIn: parent
                        width: Math.hypot(mark.width, mark.height)
                        height: 1.5
                        rotation: Math.atan2(mark.height, mark.width) * 180 / Math.PI
                        color: mark.markColor
                    }
                }
            }
        }
    }
    // qmllint enable unqualified
}
