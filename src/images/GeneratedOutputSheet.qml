import QtQuick
import QtQuick.Controls
import Lanternfox

// The viewer of one generated image: the picture, its details and the Regenerate (or
// Recreate) and Download actions. It shows the gallery's selectedOutput.
Rectangle {
    id: sheet
    objectName: "generatedOutputSheet"
    readonly property var item: ImageGenerationController.gallery.selectedOutput
    readonly property var references: sheet.item.references || []
    readonly property bool hasReferences: sheet.references.length > 0
    readonly property bool hasStyle: (sheet.item.styleTitle || "").length > 0

    width: 900
    height: 556
    color: ColorResource.ivoryDark
    radius: 12

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
    }

    Row {
        id: content
        // The sheet's own sizes leave 34, not 36, on each side: the padding yields.
        x: Math.max(0, (sheet.width - content.width) / 2)
        y: 28
        spacing: 32

        Rectangle {
            width: 440
            height: 500
            radius: 8
            clip: true
            color: ColorResource.ivoryMedium
            ImagePlaceholder {
                anchors.fill: parent
                visible: (sheet.item.outputURL || "").length === 0
                color: ColorResource.ivoryMedium
                tint: ColorResource.cloudMedium
            }
            RemoteImage {
                // Sized by its frame: its picture's own size must not feed back into the layout.
                implicitWidth: 0
                implicitHeight: 0
                sourceSize.width: 1000
                sourceSize.height: 1000
                objectName: "outputImage"
                anchors.fill: parent
                visible: (sheet.item.outputURL || "").length > 0
                source: sheet.item.outputURL || ""
                fillMode: Image.PreserveAspectFit
                placeholderColor: ColorResource.ivoryMedium
                showsActivityIndicator: false
                placeholder: ImagePlaceholder {
                    color: ColorResource.ivoryMedium
                    tint: ColorResource.cloudMedium
                }
            }
            RoundedCorners {
                anchors.fill: parent
                radius: 8
                color: ColorResource.ivoryDark
                visible: true
            }
        }

        Item {
            id: details
            objectName: "outputDetails"
            width: 360
            height: 500
            // What the cards other than the prompt's, and the actions, leave for the prompt.
            readonly property real promptRoom: details.height - pills.height - 4 - heading.height
                                               - cards.spacing - promptCard.chromeHeight
                                               - (referenceCard.visible ? referenceCard.height + cards.spacing : 0)
                                               - (styleCard.visible ? styleCard.height + cards.spacing : 0)

            Column {
                id: cards
                width: parent.width
                spacing: 8
                Text {
                    id: heading
                    bottomPadding: 4
                    text: qsTr("Generated Output")
                    font: AppFonts.font("GoogleSansFlex120pt-Bold", 22)
                    color: ColorResource.slateLight
                }
                DetailCard {
                    id: referenceCard
                    objectName: "referenceCard"
                    visible: sheet.hasReferences
                    width: parent.width
                    title: qsTr("Reference Image")
                    // Four references need 402 points in a 336-point card: they scroll sideways.
                    Flickable {
                        objectName: "referenceScroll"
                        width: parent.width
                        height: 96
                        contentWidth: referenceRow.width
                        contentHeight: 96
                        clip: true
                        flickableDirection: Flickable.HorizontalFlick
                        boundsBehavior: Flickable.StopAtBounds
                        Row {
                            id: referenceRow
                            spacing: 6
                            Repeater {
                                model: sheet.references
                                // Qt 6.4's qmllint does not let components use the ids around them.
                                // qmllint disable unqualified
                                delegate: Rectangle {
                                    id: thumb
                                    required property var modelData
                                    width: 96
                                    height: 96
                                    radius: 8
                                    clip: true
                                    color: ColorResource.ivoryDark
                                    Image {
                                        anchors.fill: parent
                                        visible: thumb.modelData.fileURL.length > 0
                                        asynchronous: true
                                        fillMode: Image.PreserveAspectCrop
                                        sourceSize.width: 192
                                        sourceSize.height: 192
                                        source: thumb.modelData.fileURL
                                    }
                                    RemoteImage {
                                        id: remoteReference
                                        // Sized by its frame: its picture's own size must not feed back into the layout.
                                        implicitWidth: 0
                                        implicitHeight: 0
                                        sourceSize.width: 1000
                                        sourceSize.height: 1000
                                        anchors.fill: parent
                                        visible: thumb.modelData.fileURL.length === 0 && thumb.modelData.publicURL.length > 0
                                        source: visible ? thumb.modelData.publicURL : ""
                                        fillMode: Image.PreserveAspectCrop
                                        // The placeholder's spinner, tinted as the screen's others are,
                                        // stands for the view's own.
                                        showsActivityIndicator: false
                                        // A picture that cannot be loaded leaves the plain fill, no mark.
                                        placeholder: Rectangle {
                                            objectName: "referencePlaceholder"
                                            color: ColorResource.ivoryDark
                                            SmallSpinner {
                                                objectName: "referenceSpinner"
                                                anchors.centerIn: parent
                                                width: 24
                                                height: 24
                                                tint: ColorResource.cloudMedium
                                                visible: remoteReference.status === RemoteImageSource.Loading
                                                running: visible
                                            }
                                        }
                                    }
                                    RoundedCorners {
                                        anchors.fill: parent
                                        radius: 8
                                        color: ColorResource.ivoryMedium
                                        visible: true
                                    }
                                }
                            }
                        }
                    }
                }
                DetailCard {
                    id: promptCard
                    objectName: "promptCard"
                    width: parent.width
                    title: qsTr("Prompt")
                    Flickable {
                        objectName: "promptScroll"
                        width: parent.width
                        height: ImageGenerationController.viewerPromptHeight(details.promptRoom, promptText.implicitHeight)
                        contentHeight: promptText.implicitHeight
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollIndicator.vertical: ScrollIndicator {
                            objectName: "promptScrollIndicator"
                        }
                        Text {
                            id: promptText
                            objectName: "outputPrompt"
                            width: parent.width
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                            text: sheet.item.originalPrompt || ""
                            font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                            color: ColorResource.slateLight
                        }
                    }
                }
                DetailCard {
                    id: styleCard
                    objectName: "styleCard"
                    visible: sheet.hasStyle
                    width: parent.width
                    title: qsTr("Style")
                    Row {
                        spacing: 10
                        Image {
                            objectName: "styleThumbnail"
                            width: 72
                            height: 72
                            source: sheet.item.stylePicture || ""
                            sourceSize.width: 144
                            sourceSize.height: 144
                            fillMode: Image.PreserveAspectCrop
                            RoundedCorners {
                                anchors.fill: parent
                                radius: 8
                                color: ColorResource.ivoryMedium
                                visible: true
                            }
                        }
                        Column {
                            spacing: 5
                            width: 230
                            Text {
                                text: sheet.item.styleTitle || ""
                                textFormat: Text.PlainText
                                font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 16)
                                color: ColorResource.slateLight
                            }
                            Text {
                                width: parent.width
                                wrapMode: Text.Wrap
                                text: sheet.item.styleDescription || ""
                                textFormat: Text.PlainText
                                font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                                color: ColorResource.cloudMedium
                            }
                        }
                    }
                }
            }

            Row {
                id: pills
                objectName: "outputActions"
                anchors.bottom: parent.bottom
                width: parent.width
                spacing: 8
                ActionPill {
                    objectName: "recreatePill"
                    width: (parent.width - 8) / 2
                    pillStyle: "secondary"
                    title: sheet.hasReferences ? qsTr("Regenerate") : qsTr("Recreate")
                    icon: sheet.hasReferences ? "arrow.clockwise" : "wand.and.stars"
                    onClicked: ImageGenerationController.gallery.recreateGeneration(sheet.item.id)
                }
                ActionPill {
                    objectName: "downloadPill"
                    width: (parent.width - 8) / 2
                    title: qsTr("Download")
                    icon: "arrow.down.to.line"
                    onClicked: ImageGenerationController.gallery.downloadOutput()
                }
            }
        }
    }

    CloseOverlayButton {
        objectName: "outputClose"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 14
        z: 2
        onClicked: ImageGenerationController.gallery.closeOutput()
    }

    ImageGenerationBlockingLoader {
        id: loader
        readonly property bool shown: ImageGenerationController.state.imageGenerationIsDownloading
        objectName: "outputLoader"
        anchors.fill: parent
        z: 100
        // Fades in and out; while fading out it takes no clicks.
        visible: loader.shown || loader.opacity > 0
        enabled: loader.shown
        opacity: loader.shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
        message: "Downloading..." // looked up by the loader
    }
}
