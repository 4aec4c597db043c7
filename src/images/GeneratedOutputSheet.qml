import QtQuick
import QtQuick.Controls
import Lanternfox

// The viewer of one generated image: the picture, its details and the Regenerate (or
// Recreate) and Download actions. It shows the controller's selectedOutput.
Rectangle {
    id: sheet
    objectName: "generatedOutputSheet"
    property FastTooltipBubble tooltipBubble
    readonly property var item: ImageGenerationController.selectedOutput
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
        x: 36
        y: 28
        spacing: 32

        Rectangle {
            width: 440
            height: 500
            radius: 8
            clip: true
            color: ColorResource.ivoryMedium
            AppLoaderSpinner {
                anchors.centerIn: parent
                visible: (sheet.item.outputURL || "").length === 0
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
            }
        }

        Item {
            width: 360
            height: 500

            Column {
                width: parent.width
                spacing: 8
                Text {
                    bottomPadding: 4
                    text: qsTr("Generated Output")
                    font: AppFonts.font("GoogleSansFlex120pt-Bold", 22)
                    color: ColorResource.slateLight
                }
                DetailCard {
                    objectName: "referenceCard"
                    visible: sheet.hasReferences
                    width: parent.width
                    title: qsTr("Reference Image")
                    Row {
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
                                    // Sized by its frame: its picture's own size must not feed back into the layout.
                                    implicitWidth: 0
                                    implicitHeight: 0
                                    sourceSize.width: 1000
                                    sourceSize.height: 1000
                                    anchors.fill: parent
                                    visible: thumb.modelData.fileURL.length === 0 && thumb.modelData.publicURL.length > 0
                                    source: visible ? thumb.modelData.publicURL : ""
                                    fillMode: Image.PreserveAspectCrop
                                    placeholderColor: ColorResource.ivoryDark
                                }
                            }
                        }
                    }
                }
                DetailCard {
                    objectName: "promptCard"
                    width: parent.width
                    title: qsTr("Prompt")
                    Flickable {
                        width: parent.width
                        height: Math.min(80, promptText.implicitHeight)
                        contentHeight: promptText.implicitHeight
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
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
                    objectName: "styleCard"
                    visible: sheet.hasStyle
                    width: parent.width
                    title: qsTr("Style")
                    Row {
                        spacing: 10
                        Image {
                            width: 72
                            height: 72
                            source: sheet.item.stylePicture || ""
                            sourceSize.width: 144
                            sourceSize.height: 144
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
                anchors.bottom: parent.bottom
                width: parent.width
                spacing: 8
                ActionPill {
                    objectName: "recreatePill"
                    width: (parent.width - 8) / 2
                    tooltipBubble: sheet.tooltipBubble
                    pillStyle: "secondary"
                    title: sheet.hasReferences ? qsTr("Regenerate") : qsTr("Recreate")
                    icon: sheet.hasReferences ? "Regenerate" : "AI Wand"
                    onClicked: ImageGenerationController.recreateGeneration(sheet.item.id)
                }
                ActionPill {
                    objectName: "downloadPill"
                    width: (parent.width - 8) / 2
                    tooltipBubble: sheet.tooltipBubble
                    title: qsTr("Download")
                    icon: "arrow.down"
                    onClicked: ImageGenerationController.downloadOutput()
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
        onClicked: ImageGenerationController.closeOutput()
    }

    ImageGenerationBlockingLoader {
        objectName: "outputLoader"
        anchors.fill: parent
        z: 100
        visible: ImageGenerationController.state.imageGenerationIsDownloading
        message: "Downloading..."
    }
}
