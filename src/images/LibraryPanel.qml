import QtQuick
import Lanternfox

// The right column: sample prompts with their pictures; a tile puts its prompt into the form.
Column {
    id: panel
    objectName: "libraryPanel"
    // The grid is padded 2 on every side inside the panel's 8-point trailing padding.
    readonly property real gridWidth: panel.width - 8 - 4
    readonly property int columns: ImageGenerationController.libraryColumnCount(panel.gridWidth)

    spacing: 10

    Text {
        text: qsTr("Get started from library")
        font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 15)
        color: ColorResource.slateLight
    }

    GridView {
        id: grid
        objectName: "libraryGrid"
        visible: count > 0
        // Each cell holds a tile and the 8 points after it.
        x: 2
        width: panel.gridWidth + 8
        height: parent.height - 35
        topMargin: 2
        bottomMargin: 2
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        cellWidth: width / panel.columns
        cellHeight: cellWidth
        model: ImageGenerationController.references.libraryModel
        // Qt 6.4's qmllint does not let components use the ids around them.
        // qmllint disable unqualified
        delegate: Item {
            id: tile
            required property int index
            required property string prompt
            required property string url
            width: grid.cellWidth
            height: grid.cellHeight
            Rectangle {
                id: frame
                objectName: "libraryTile"
                width: parent.width - 8
                height: width
                radius: 12
                clip: true
                color: ColorResource.ivoryMedium
                RemoteImage {
                    // Sized by its frame: its picture's own size must not feed back into the layout.
                    implicitWidth: 0
                    implicitHeight: 0
                    sourceSize.width: 400
                    sourceSize.height: 400
                    anchors.fill: parent
                    source: tile.url
                    fillMode: Image.PreserveAspectCrop
                    placeholderColor: ColorResource.ivoryMedium
                    showsActivityIndicator: false
                    placeholder: ImagePlaceholder {
                        color: ColorResource.ivoryMedium
                        tint: ColorResource.miscWhite
                    }
                }
                // Brightened by 0.035 while hovered.
                Rectangle {
                    objectName: "libraryTileBrightening"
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
                    opacity: hover.hovered ? 1 : 0
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: "transparent" }
                        GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.78) }
                    }
                    Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
                }
                Text {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 12
                    opacity: hover.hovered ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
                    text: tile.prompt
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    font: AppFonts.font("GoogleSansFlex120pt-Medium", 13)
                    color: ColorResource.miscWhite
                }
                RoundedCorners {
                    anchors.fill: parent
                    radius: 12
                    color: ColorResource.ivoryDark
                    // Painted on every renderer: the tile stands on the screen's plain fill.
                    visible: true
                }
                Rectangle {
                    objectName: "libraryTileOutline"
                    anchors.fill: parent
                    radius: 12
                    color: "transparent"
                    border.width: 1.5
                    border.color: ColorResource.withOpacity(ColorResource.brandBase, hover.hovered ? 0.9 : 0)
                    Behavior on border.color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
                }
                HoverHandler {
                    id: hover
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: ImageGenerationController.references.useLibraryImage(tile.index)
                }
            }
        }
    }

    Column {
        objectName: "emptyLibrary"
        visible: grid.count === 0
        width: parent.width - 8
        topPadding: Math.max(0, (panel.height - 35 - implicitHeight) / 2)
        spacing: 12
        EmptyGalleryIllustration {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 150
            height: 98
            opacity: 0.36
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("No library images yet")
            font: AppFonts.font("GoogleSansFlex120pt-Bold", 15)
            color: ColorResource.slateLight
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Library images will appear here once loaded.")
            font: AppFonts.font("GoogleSansFlex120pt-Regular", 13)
            color: ColorResource.cloudMedium
        }
    }
}
