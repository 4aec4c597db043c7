import QtQuick
import Lanternfox

// A remote image of a Markdown text, fitted to the text's width and the theme's height; a
// click opens its link when it has one.
Item {
    id: picture

    property MarkdownTheme theme
    property MarkdownDocument document
    property string imageUrl
    property string linkUrl

    objectName: "markdownImage"
    implicitHeight: image.height

    RemoteImage {
        id: image
        readonly property bool sized: image.naturalWidth > 0 && image.naturalHeight > 0
        readonly property real fittedWidth: Math.min(picture.width, image.naturalWidth,
                                                     image.naturalWidth * picture.theme.imageMaxHeight / Math.max(1, image.naturalHeight))
        source: picture.imageUrl
        width: image.sized ? image.fittedWidth : Math.min(picture.width, 240)
        height: image.sized ? image.fittedWidth * image.naturalHeight / image.naturalWidth : 135
        placeholderColor: picture.theme.imagePlaceholderColor
    }
    HoverHandler {
        enabled: picture.linkUrl !== ""
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        enabled: picture.linkUrl !== ""
        onTapped: picture.document.activateLink(picture.linkUrl)
    }
}
