import QtQuick
import Lanternfox

// Every reference large over the whole screen, with "Add more" and "Remove All".
Item {
    id: overlay
    objectName: "referencePreviewOverlay"
    readonly property real side: ImageGenerationController.previewSide(overlay.width)

    // What the pictures' corners stand on: the backdrop over the screen's fill.
    readonly property color backdrop: Qt.tint(ColorResource.ivoryDark, ColorResource.withOpacity(ColorResource.miscBlack, 0.88))

    Rectangle {
        anchors.fill: parent
        color: ColorResource.withOpacity(ColorResource.miscBlack, 0.88)
        MouseArea {
            objectName: "previewBackdrop"
            anchors.fill: parent
            onClicked: ImageGenerationController.state.imageGenerationShowingReferencePreview = false
        }
    }
    Column {
        id: stack
        objectName: "previewStack"
        // Centred in what the top padding of 120 and the bottom padding of 32 leave.
        y: 120 + Math.max(0, (overlay.height - 120 - 32 - stack.height) / 2)
        width: parent.width
        spacing: 28
        ListView {
            objectName: "previewRow"
            width: Math.min(parent.width, contentWidth + 48)
            anchors.horizontalCenter: parent.horizontalCenter
            height: overlay.side
            orientation: ListView.Horizontal
            spacing: 8
            leftMargin: 24
            rightMargin: 24
            clip: true
            model: ImageGenerationController.references.referencesModel
            // Qt 6.4's qmllint does not let components use the ids around them.
            // qmllint disable unqualified
            delegate: Rectangle {
                id: thumb
                required property string fileURL
                objectName: "previewThumb"
                width: overlay.side
                height: overlay.side
                radius: 12
                clip: true
                color: ColorResource.ivoryDark
                Image {
                    anchors.fill: parent
                    asynchronous: true
                    fillMode: Image.PreserveAspectCrop
                    sourceSize.width: overlay.side * 2
                    sourceSize.height: overlay.side * 2
                    source: thumb.fileURL
                }
                RoundedCorners {
                    anchors.fill: parent
                    radius: 12
                    color: overlay.backdrop
                    visible: true
                }
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            ActionPill {
                objectName: "addMorePill"
                pillStyle: "secondary"
                title: qsTr("Add more")
                icon: "Plus"
                onClicked: ImageGenerationController.references.openImagePicker()
            }
            ActionPill {
                objectName: "removeAllPill"
                pillStyle: "outlineDestructive"
                title: qsTr("Remove All")
                icon: "trash"
                onClicked: {
                    ImageGenerationController.references.removeAllReferenceImages();
                    ImageGenerationController.state.imageGenerationShowingReferencePreview = false;
                }
            }
        }
    }
    CloseOverlayButton {
        objectName: "previewClose"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        onClicked: ImageGenerationController.state.imageGenerationShowingReferencePreview = false
    }
}
