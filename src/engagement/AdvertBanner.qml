import QtQuick
import Lanternfox

// The advert strip under the screens: the configured advert for the user's region as a
// capsule over its image. A tap opens the advert's link; the close button hides the strip
// for as long as the strip stays in the window. It takes no room while it does not show.
Item {
    id: banner
    objectName: "advertBanner"

    readonly property alias model: model
    readonly property bool shown: model.shouldShow
    // 1 while the strip shows, 0 while it does not. The strip comes in and goes out with it:
    // the room under the screens opens and closes, the strip rises from the window's bottom
    // edge with it and fades.
    property real reveal: banner.shown ? 1 : 0
    Behavior on reveal {
        NumberAnimation {
            duration: 200
            easing.type: Easing.OutQuad
        }
    }

    implicitHeight: (56 + 12) * banner.reveal
    height: implicitHeight
    width: parent ? parent.width : 0

    AdvertBannerModel {
        id: model
        window: banner.Window.window
    }

    Item {
        id: strip
        objectName: "advertStripContent"
        visible: banner.reveal > 0
        opacity: banner.reveal
        // A strip on its way out takes no more clicks.
        enabled: banner.shown
        x: 16
        width: parent.width - 32
        height: 56

        Item {
            id: capsule
            objectName: "advertCapsule"
            readonly property bool hovered: hover.hovered
            anchors.fill: parent
            // Its transparent corners take no pointer: a tap or hover there is not on the advert.
            containmentMask: CapsuleMask {
                item: capsule
            }

            Item {
                id: imageLayer
                anchors.fill: parent
                // Drawn through the mask where the scene graph has shaders; the software
                // renderer draws it unmasked.
                visible: GraphicsInfo.api === GraphicsInfo.Software
                clip: true
                // The shared download and cache; drawn here so a GIF plays at aspect fill.
                RemoteImageSource {
                    id: imageSource
                    objectName: "advertImageSource"
                    url: model.imageUrl
                }
                Rectangle {
                    anchors.fill: parent
                    color: ColorResource.ivoryMedium
                }
                Loader {
                    id: imageContent
                    objectName: "advertImage"
                    anchors.fill: parent
                    active: imageSource.status === RemoteImageSource.Ready
                    sourceComponent: imageSource.animated ? animatedImage : stillImage
                    property bool loaded: false
                    property bool decoding: true
                    // A picture that goes (a new address, one that fails) leaves nothing loaded.
                    onActiveChanged: {
                        if (!active) {
                            loaded = false;
                            decoding = true;
                        }
                    }
                    opacity: loaded ? 1 : 0
                    Behavior on opacity {
                        NumberAnimation { duration: 160; easing.type: Easing.InOutQuad }
                    }
                }
                // Qt 6.4's qmllint does not let components use the ids around them; these are
                // only created here, in this file's context.
                // qmllint disable unqualified
                Component {
                    id: stillImage
                    Image {
                        source: imageSource.localUrl
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        smooth: true
                        onStatusChanged: {
                            imageContent.loaded = status === Image.Ready;
                            imageContent.decoding = status === Image.Loading;
                        }
                    }
                }
                Component {
                    id: animatedImage
                    AnimatedImage {
                        source: imageSource.localUrl
                        fillMode: Image.PreserveAspectCrop
                        smooth: true
                        playing: model.playsAnimation
                        onStatusChanged: {
                            imageContent.loaded = status === Image.Ready;
                            imageContent.decoding = status === Image.Loading;
                        }
                    }
                }
                // qmllint enable unqualified
            }
            Rectangle {
                id: capsuleMask
                anchors.fill: parent
                radius: height / 2
                visible: false
            }
            // The image clipped to the capsule where the scene graph has shaders.
            Loader {
                id: imageLayerMask
                anchors.fill: parent
                // Not before the window has picked its renderer: the effect would load for nothing.
                active: GraphicsInfo.api !== GraphicsInfo.Unknown
                        && GraphicsInfo.api !== GraphicsInfo.Software
                source: Qt.resolvedUrl("ShaderOpacityMask.qml")
            }
            Binding {
                target: imageLayerMask.item
                when: imageLayerMask.item !== null
                property: "source"
                value: imageLayer
            }
            Binding {
                target: imageLayerMask.item
                when: imageLayerMask.item !== null
                property: "maskSource"
                value: capsuleMask
            }
            // Without the mask, the capsule's ends are painted in the colour around them.
            RoundedCorners {
                anchors.fill: parent
                radius: height / 2
                color: ColorResource.ivoryDark
            }

            // Over the placeholder, under the headings, while the picture downloads or decodes.
            SmallSpinner {
                objectName: "advertImageSpinner"
                anchors.centerIn: parent
                width: 20
                height: 20
                visible: imageSource.status === RemoteImageSource.Loading
                         || (imageContent.active && imageContent.decoding)
                running: visible
            }

            // The headings' shadow over the picture: black at 35 %, radius 4, 1 down.
            Repeater {
                model: headings.visible && headings.overPicture ? [headingTitle, headingSubtitle] : []
                // qmllint disable unqualified
                delegate: TextShadowItem {
                    required property Text modelData
                    objectName: "advertHeadingShadow"
                    margin: 8
                    x: headings.x + modelData.x - margin
                    y: headings.y + modelData.y - margin
                    width: modelData.width + 2 * margin
                    height: modelData.height + 2 * margin
                    text: modelData.text
                    font: modelData.font
                    blur: 4
                    offsetY: 1
                    color: ColorResource.withOpacity("black", 0.35)
                }
                // qmllint enable unqualified
            }

            Column {
                id: headings
                objectName: "advertHeadings"
                // White with a shadow over the picture; over the plain placeholder, while the
                // picture loads or when it fails, the page's text colours, which read on it.
                readonly property bool overPicture: imageContent.loaded
                visible: model.showHeadings
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 28 - action.width - 18
                spacing: 2
                Text {
                    id: headingTitle
                    objectName: "advertTitle"
                    width: parent.width
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                    text: model.title
                    font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 14)
                    color: headings.overPicture ? ColorResource.miscWhite : ColorResource.slateLight
                }
                Text {
                    id: headingSubtitle
                    objectName: "advertSubtitle"
                    width: parent.width
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                    text: model.subtitle
                    font: AppFonts.font("GoogleSansFlex120pt-Regular", 12)
                    color: headings.overPicture ? ColorResource.withOpacity(ColorResource.miscWhite, 0.85)
                                                : ColorResource.cloudMedium
                }
            }

            Rectangle {
                id: action
                objectName: "advertAction"
                readonly property real backdropOpacity: capsule.hovered ? 0.55 : 0.4
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: model.showTextButton ? Math.max(32, actionText.implicitWidth + 32) : 36
                height: model.showTextButton ? 32 : 36
                radius: height / 2
                color: ColorResource.withOpacity(ColorResource.miscBlack, backdropOpacity)
                Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
                Text {
                    id: actionText
                    objectName: "advertActionText"
                    visible: model.showTextButton
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: model.buttonText
                    font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 13)
                    color: ColorResource.miscWhite
                }
                AppIcon {
                    objectName: "advertChevron"
                    visible: !model.showTextButton
                    anchors.centerIn: parent
                    width: 14
                    height: 14
                    name: "chevron.right"
                    color: ColorResource.miscWhite
                }
            }

            HoverHandler { id: hover }
            TapHandler { onTapped: model.openAdvert() }
        }

        Rectangle {
            objectName: "advertCloseButton"
            x: parent.width - width + 6
            y: -6
            width: 20
            height: 20
            radius: 10
            color: ColorResource.ivoryMedium
            border.width: 1
            border.color: ColorResource.miscBorder
            AppIcon {
                anchors.centerIn: parent
                width: 9
                height: 9
                name: "xmark.bold"
                color: ColorResource.slateLight
            }
            // Takes the press for itself: the capsule's tap under the overhang never sees it.
            MouseArea {
                objectName: "advertCloseArea"
                anchors.fill: parent
                onClicked: model.close()
            }
        }
    }
}
