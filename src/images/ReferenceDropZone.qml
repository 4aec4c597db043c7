import QtQuick
import QtQuick.Shapes
import Lanternfox

// Where reference images are supplied: dropped files or picture data, or a click that opens
// the picker while empty and the preview once filled. Its trash button empties the list.
Item {
    id: zone
    objectName: "referenceDropZone"
    readonly property var imageState: ImageGenerationController.state
    readonly property int count: ImageGenerationController.references.referencesModel.count
    readonly property string firstReference: zone.count > 0 ? ImageGenerationController.references.referencesModel.firstValue("fileURL") : ""

    implicitHeight: 118

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: ColorResource.ivoryMedium
        border.width: zone.imageState.imageGenerationIsDropTargeted ? 0 : 1
        border.color: ColorResource.miscBorder
    }
    Shape {
        objectName: "dropZoneDashes"
        anchors.fill: parent
        visible: zone.imageState.imageGenerationIsDropTargeted
        ShapePath {
            strokeColor: ColorResource.brandBase
            strokeWidth: 1
            strokeStyle: ShapePath.DashLine
            dashPattern: [5, 4]
            fillColor: "transparent"
            startX: 10
            startY: 0.5
            PathLine { x: zone.width - 10; y: 0.5 }
            PathArc { x: zone.width - 0.5; y: 10; radiusX: 9.5; radiusY: 9.5 }
            PathLine { x: zone.width - 0.5; y: zone.height - 10 }
            PathArc { x: zone.width - 10; y: zone.height - 0.5; radiusX: 9.5; radiusY: 9.5 }
            PathLine { x: 10; y: zone.height - 0.5 }
            PathArc { x: 0.5; y: zone.height - 10; radiusX: 9.5; radiusY: 9.5 }
            PathLine { x: 0.5; y: 10 }
            PathArc { x: 10; y: 0.5; radiusX: 9.5; radiusY: 9.5 }
        }
    }

    MouseArea {
        objectName: "dropZoneTap"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            if (zone.count === 0)
                ImageGenerationController.references.openImagePicker();
            else
                zone.imageState.imageGenerationShowingReferencePreview = true;
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 12
        visible: zone.count === 0
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 42
            height: 42
            radius: 21
            color: Qt.rgba(ColorResource.brandBase.r, ColorResource.brandBase.g, ColorResource.brandBase.b, 0.11)
            AppIcon {
                anchors.centerIn: parent
                objectName: "dropZoneIcon"
                width: 24
                height: 24
                name: "photo.badge.plus"
                color: ColorResource.brandBase
            }
        }
        Text {
            text: qsTr("Upload or drop an image")
            font: AppFonts.font("GoogleSansFlex120pt-Regular", 15)
            color: ColorResource.cloudMedium
        }
    }
    Column {
        anchors.centerIn: parent
        spacing: 12
        visible: zone.count > 0
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 48
            radius: 12
            clip: true
            color: ColorResource.ivoryDark
            Image {
                anchors.fill: parent
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
                sourceSize.width: 96
                sourceSize.height: 96
                source: zone.firstReference
            }
            RoundedCorners {
                anchors.fill: parent
                radius: 12
                color: ColorResource.ivoryMedium
                visible: true
            }
        }
        Text {
            objectName: "droppedCount"
            text: zone.count + " " + qsTr("images dropped")
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 15)
            color: ColorResource.slateLight
        }
    }
    Item {
        objectName: "dropZoneTrash"
        visible: zone.count > 0
        anchors.top: parent.top
        anchors.right: parent.right
        width: 38
        height: 38
        AppIcon {
            anchors.centerIn: parent
            width: 18
            height: 18
            name: "trash-can"
            color: ColorResource.miscError
        }
        // Takes the click, so the zone behind it opens nothing.
        MouseArea {
            anchors.fill: parent
            onClicked: ImageGenerationController.references.removeAllReferenceImages()
        }
    }

    DropArea {
        anchors.fill: parent
        keys: ["text/uri-list", "application/x-qt-image", "image/png", "image/jpeg", "image/gif",
            "image/bmp", "image/tiff", "image/webp"]
        onEntered: drag => {
            zone.imageState.imageGenerationIsDropTargeted = true;
            drag.accept(Qt.CopyAction);
        }
        onExited: zone.imageState.imageGenerationIsDropTargeted = false
        onDropped: drop => {
            zone.imageState.imageGenerationIsDropTargeted = false;
            if (drop.hasUrls && drop.urls.length > 0) {
                ImageGenerationController.references.handleDroppedUrls(drop.urls);
                drop.accept(Qt.CopyAction);
                return;
            }
            const format = ImageGenerationController.references.droppedImageFormat(drop.formats);
            if (format !== "") {
                ImageGenerationController.references.handleDroppedImageData(drop.getDataAsArrayBuffer(format));
                drop.accept(Qt.CopyAction);
            }
        }
    }

    // Picked or dropped files are read off the main thread; meanwhile the app's loader turns.
    Rectangle {
        objectName: "referenceReadingLoader"
        anchors.fill: parent
        radius: 10
        visible: ImageGenerationController.references.isReadingReferences
        color: ColorResource.ivoryMedium
        opacity: 0.85

        AppLoaderSpinner {
            anchors.centerIn: parent
        }
    }
}
