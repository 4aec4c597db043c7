import QtQuick
import Lanternfox

// The image screen: the form and the library, or the gallery; over them the reference
// preview, the delete confirmation, the save loader, the viewer sheet and the two alerts.
// All its state is the controller's, so it survives switching screens.
Item {
    id: view
    objectName: "imageGenerationView"
    readonly property var imageState: ImageGenerationController.state

    Component.onCompleted: ImageGenerationController.screenShown()

    // A layer that fades in and out (ease-out) rather than switching; its content lives until
    // it has faded out, and takes no input meanwhile. While shown it takes every click and key
    // over it (ModalLayer).
    component FadingLayer: ModalLayer {
        id: layer
        property int fadeDuration: 120
        active: layer.shown || layer.opacity > 0
        visible: layer.shown || layer.opacity > 0
        enabled: layer.shown
        opacity: layer.shown ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: layer.fadeDuration; easing.type: Easing.OutQuad }
        }
    }

    Rectangle {
        anchors.fill: parent
        color: ColorResource.ivoryDark
    }

    Item {
        id: generationScreen
        readonly property bool shown: !view.imageState.imageGenerationShowingGallery
        readonly property int fadeDuration: 160
        objectName: "generationScreen"
        anchors.fill: parent
        visible: generationScreen.shown || generationScreen.opacity > 0
        enabled: generationScreen.shown
        opacity: generationScreen.shown ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: generationScreen.fadeDuration; easing.type: Easing.OutQuad }
        }

        ImageGenerationHeader {
            id: header
            x: 16
            width: parent.width - 32
            title: qsTr("Image Generation")
            trailing: HeaderButton {
                objectName: "galleryButton"
                title: qsTr("Gallery")
                icon: "tray.full.fill"
                enabled: !view.imageState.imageGenerationIsGenerating
                onClicked: ImageGenerationController.gallery.openGallery()
            }
        }
        Row {
            y: header.height + 22
            x: 16
            width: parent.width - 16
            height: parent.height - y - 8
            spacing: 16
            ImageFormPanel {
                id: form
                width: Math.max(390, Math.min(426, parent.width * 0.4))
            }
            LibraryPanel {
                width: parent.width - form.width - 16
                height: parent.height
                enabled: !view.imageState.imageGenerationIsGenerating
                opacity: enabled ? 1 : 0.6
            }
        }
    }

    // Qt 6.4's qmllint does not let components use the ids around them; these are only made
    // here, in this file's context.
    // qmllint disable unqualified
    FadingLayer {
        objectName: "galleryLayer"
        shown: view.imageState.imageGenerationShowingGallery
        fadeDuration: 160
        sourceComponent: GalleryScreen {}
    }

    FadingLayer {
        objectName: "referencePreviewLayer"
        shown: view.imageState.imageGenerationShowingReferencePreview
        sourceComponent: ReferencePreviewOverlay {}
    }

    FadingLayer {
        objectName: "deleteDialogLayer"
        shown: view.imageState.imageGenerationShowingDeleteHistoryDialog
        sourceComponent: DeleteImageHistoryDialog {
            itemCount: view.imageState.pendingDeleteCount >= 0 ? view.imageState.pendingDeleteCount
                                                          : view.imageState.galleryCount
            onCancel: ImageGenerationController.gallery.cancelDelete()
            onDeleteConfirmed: ImageGenerationController.gallery.deletePendingGalleryItems()
        }
    }

    FadingLayer {
        objectName: "downloadLayer"
        z: 100
        shown: view.imageState.imageGenerationIsDownloading && !view.imageState.hasSelectedOutput
        sourceComponent: ImageGenerationBlockingLoader {
            objectName: "downloadLoader"
            message: "Downloading..." // looked up by the loader
        }
    }

    // The viewer: a modal sheet over a dimmed screen.
    ModalLayer {
        objectName: "outputSheetLoader"
        z: 200
        shown: view.imageState.hasSelectedOutput
        active: view.imageState.hasSelectedOutput
        visible: view.imageState.hasSelectedOutput
        sourceComponent: Item {
            Rectangle {
                anchors.fill: parent
                color: Qt.rgba(0, 0, 0, 0.3)
            }
            GeneratedOutputSheet {
                anchors.centerIn: parent
            }
        }
    }

    Loader {
        objectName: "downloadAlert"
        anchors.fill: parent
        z: 300
        active: view.imageState.imageGenerationDownloadSuccessMessage !== null
        sourceComponent: AppAlertView {
            title: qsTr("Download Complete")
            message: view.imageState.imageGenerationDownloadSuccessMessage || ""
            onDismiss: view.imageState.imageGenerationDownloadSuccessMessage = null
        }
    }
    Loader {
        objectName: "errorAlert"
        anchors.fill: parent
        z: 301
        active: view.imageState.imageGenerationError !== null
        sourceComponent: AppAlertView {
            title: qsTr("Image Generation")
            message: view.imageState.imageGenerationError || ""
            onDismiss: view.imageState.imageGenerationError = null
        }
    }
}
