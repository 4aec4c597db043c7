import QtQuick
import Lanternfox

// One generated image of the gallery grid: its picture with the prompt on hover, a tick box
// in selection mode. A click opens the viewer, or toggles the selection while selecting.
Item {
    id: tile
    required property string id
    required property string originalPrompt
    required property string outputURL
    required property bool selected
    property bool selecting: false
    // Whether the pointer has been over it, which makes its hover overlay.
    property bool hoveredOnce: false

    objectName: "galleryTile"

    Rectangle {
        id: frame
        width: parent.width - 8
        height: width
        radius: 12
        clip: true
        color: ColorResource.ivoryDark

        // A grid makes many tiles at once: what only some of them show is made when it shows.
        Loader {
            anchors.fill: parent
            active: tile.outputURL.length === 0
            sourceComponent: placeholderComponent
        }
        RemoteImage {
            // Sized by its frame: its picture's own size must not feed back into the layout.
            implicitWidth: 0
            implicitHeight: 0
            sourceSize.width: 480
            sourceSize.height: 480
            anchors.fill: parent
            visible: tile.outputURL.length > 0
            source: tile.outputURL
            fillMode: Image.PreserveAspectCrop
            placeholderColor: ColorResource.ivoryDark
            // The placeholder's own spinner stands for the view's activity indicator.
            showsActivityIndicator: false
            placeholder: placeholderComponent
        }
        Component {
            id: placeholderComponent
            ImagePlaceholder {
                color: ColorResource.ivoryDark
                tint: ColorResource.cloudMedium
            }
        }
        // Made on the first hover and kept, so that leaving fades it out.
        // Qt 6.4's qmllint does not let components use the ids around them.
        // qmllint disable unqualified
        Loader {
            anchors.fill: parent
            active: tile.hoveredOnce
            sourceComponent: Item {
                // Brightened by 0.035 while hovered.
                Rectangle {
                    objectName: "galleryTileBrightening"
                    anchors.fill: parent
                    color: "white"
                    opacity: hover.hovered ? 0.035 : 0
                    Behavior on opacity {
                        NumberAnimation {
                            duration: 120
                            easing.type: Easing.OutQuad
                        }
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    visible: !tile.selecting
                    opacity: hover.hovered ? 1 : 0
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: "transparent" }
                        GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.8) }
                    }
                    Text {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 12
                        text: tile.originalPrompt
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
                        color: ColorResource.miscWhite
                    }
                    Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
                }
            }
        }
        Loader {
            x: 10
            y: 10
            active: tile.selecting
            sourceComponent: Rectangle {
                objectName: "tileCheckBox"
                width: 14
                height: 14
                radius: 4
                color: tile.selected ? ColorResource.brandBase : "transparent"
                border.width: 1.5
                border.color: tile.selected ? ColorResource.brandBase : ColorResource.miscWhite
                AppIcon {
                    anchors.centerIn: parent
                    visible: tile.selected
                    width: 8
                    height: 8
                    name: "tick"
                    color: ColorResource.miscWhite
                }
            }
        }
        // qmllint enable unqualified
        RoundedCorners {
            anchors.fill: parent
            radius: 12
            color: ColorResource.ivoryDark
            // Painted on every renderer: the tile stands on the screen's plain fill.
            visible: true
        }
        Rectangle {
            objectName: "galleryTileOutline"
            anchors.fill: parent
            radius: 12
            color: "transparent"
            border.width: 1.5
            border.color: ColorResource.withOpacity(ColorResource.brandBase, hover.hovered ? 0.9 : 0)
            Behavior on border.color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
        }
        HoverHandler {
            id: hover
            onHoveredChanged: {
                if (hovered)
                    tile.hoveredOnce = true;
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: {
                if (tile.selecting)
                    ImageGenerationController.gallery.toggleGallerySelection(tile.id);
                else
                    ImageGenerationController.gallery.openOutput(tile.id);
            }
        }
    }
}
