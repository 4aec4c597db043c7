import QtQuick
import Lanternfox

// The gallery: every generated image in a grid, with a selection mode for saving and
// deleting and a menu for all items.
Item {
    id: screen
    objectName: "galleryScreen"
    readonly property var imageState: ImageGenerationController.state
    readonly property bool selecting: screen.imageState.imageGenerationIsSelectingGallery
    readonly property int selectedCount: screen.imageState.imageGenerationSelectedGalleryIDs.length

    ImageGenerationHeader {
        id: header
        x: 16
        width: parent.width - 32
        z: 2
        title: qsTr("Gallery")
        leading: [
            Item {
                objectName: "galleryBack"
                visible: !screen.selecting
                width: 32
                height: 32
                AppIcon {
                    objectName: "galleryBackIcon"
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    name: "arrow.left"
                    color: ColorResource.cloudMedium
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        screen.imageState.imageGenerationShowingGallery = false;
                        screen.imageState.imageGenerationShowingGalleryMenu = false;
                    }
                }
            },
            Rectangle {
                objectName: "galleryCancel"
                visible: screen.selecting
                width: cancelText.implicitWidth + 20
                height: 36
                radius: 8
                color: ColorResource.ivoryMedium
                border.width: 1
                border.color: ColorResource.miscBorder
                Text {
                    id: cancelText
                    anchors.centerIn: parent
                    text: qsTr("Cancel")
                    font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
                    color: ColorResource.slateLight
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: ImageGenerationController.gallery.cancelGallerySelection()
                }
            }
        ]
        trailing: [
            Row {
                visible: screen.selecting
                spacing: 8
                GalleryToolbarButton {
                    objectName: "galleryDownload"
                    title: qsTr("Download")
                    icon: "arrow.down.to.line"
                    enabled: screen.selectedCount > 0 && !screen.imageState.imageGenerationIsDownloading
                    onClicked: ImageGenerationController.gallery.downloadSelected()
                }
                GalleryToolbarButton {
                    objectName: "galleryDelete"
                    title: qsTr("Delete")
                    icon: "trash"
                    destructive: true
                    enabled: screen.selectedCount > 0 && !screen.imageState.imageGenerationIsDownloading
                    onClicked: ImageGenerationController.gallery.deleteSelected()
                }
            },
            Rectangle {
                objectName: "galleryMenuButton"
                visible: !screen.selecting
                width: 32
                height: 32
                radius: 8
                color: ColorResource.ivoryMedium
                Row {
                    anchors.centerIn: parent
                    spacing: 3
                    Repeater {
                        model: 3
                        Rectangle {
                            width: 4
                            height: 4
                            radius: 2
                            color: ColorResource.cloudMedium
                        }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: screen.imageState.imageGenerationShowingGalleryMenu = !screen.imageState.imageGenerationShowingGalleryMenu
                }
            }
        ]
    }

    Column {
        objectName: "emptyGallery"
        visible: ImageGenerationController.gallery.galleryModel.count === 0
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -18 + header.height / 2
        spacing: 12
        EmptyGalleryIllustration {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 176
            height: 116
            opacity: 0.42
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Ready to generate something?")
            font: AppFonts.font("GoogleSansFlex120pt-Bold", 16)
            color: ColorResource.slateLight
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("You don't have any generated images yet.")
            font: AppFonts.font("GoogleSansFlex120pt-Regular", 15)
            color: ColorResource.cloudMedium
        }
    }

    Column {
        visible: ImageGenerationController.gallery.galleryModel.count > 0
        x: 12
        y: header.height + (screen.selecting ? 0 : 22)
        width: parent.width - 24
        height: parent.height - y
        spacing: 18

        Text {
            objectName: "selectionCount"
            visible: screen.selecting
            topPadding: 16
            text: screen.selectedCount + " " + qsTr("Selected")
            font: AppFonts.font("GoogleSansFlex120pt-Bold", 26)
            color: ColorResource.slateLight
        }
        GridView {
            id: grid
            objectName: "galleryGrid"
            readonly property int columns: ImageGenerationController.galleryColumnCount(parent.width)
            // Padded 2 on every side; each cell holds a tile and the 8 points after it, so
            // the grid runs on past the last tile's spacing.
            x: 2
            width: parent.width - 4 + 8
            height: parent.height - (screen.selecting ? 70 : 0)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            cellWidth: width / columns
            cellHeight: cellWidth
            topMargin: 2
            bottomMargin: 2 + 24
            model: ImageGenerationController.gallery.galleryModel
            // Qt 6.4's qmllint does not let components use the ids around them.
            // qmllint disable unqualified
            delegate: GalleryTile {
                width: grid.cellWidth
                height: grid.cellHeight
                selecting: screen.selecting
            }
        }
    }

    CardShadow {
        anchors.fill: galleryMenu
        visible: galleryMenu.visible
        z: galleryMenu.z
        radius: 12
        blur: 18
        offsetY: 12
        strength: 0.24
    }
    Rectangle {
        id: galleryMenu
        objectName: "galleryMenu"
        visible: screen.imageState.imageGenerationShowingGalleryMenu && !screen.selecting
        z: 50
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: 44
        width: 174
        height: menuColumn.implicitHeight + 16
        radius: 12
        color: ColorResource.ivoryMedium
        border.width: 1
        border.color: ColorResource.miscBorder
        // Its padding and divider take their clicks too: nothing under the menu reacts.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
        }
        Column {
            id: menuColumn
            y: 8
            width: parent.width
            GalleryMenuRow {
                objectName: "menuSelect"
                width: parent.width
                title: qsTr("Select")
                icon: "square"
                onClicked: {
                    screen.imageState.imageGenerationIsSelectingGallery = true;
                    screen.imageState.imageGenerationShowingGalleryMenu = false;
                }
            }
            GalleryMenuRow {
                objectName: "menuDownloadAll"
                width: parent.width
                title: qsTr("Download All")
                icon: "arrow.down.to.line"
                onClicked: ImageGenerationController.gallery.downloadAll()
            }
            Item {
                width: parent.width
                height: 17
                Rectangle {
                    x: 12
                    y: 8
                    width: parent.width - 24
                    height: 1
                    color: ColorResource.miscBorder
                }
            }
            GalleryMenuRow {
                objectName: "menuDeleteAll"
                width: parent.width
                title: qsTr("Delete All")
                icon: "trash"
                destructive: true
                onClicked: ImageGenerationController.gallery.deleteAll()
            }
        }
    }
}
