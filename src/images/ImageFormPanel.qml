import QtQuick
import QtQuick.Controls
import Lanternfox

// The left column of the image screen: references, prompt, style and the Generate or Stop
// button. Availability follows the controller's rules.
Column {
    id: panel
    objectName: "imageFormPanel"
    readonly property var imageState: ImageGenerationController.state
    readonly property bool generating: panel.imageState.imageGenerationIsGenerating
    readonly property bool enhancing: panel.imageState.imageGenerationIsEnhancingPrompt
    readonly property bool onScreen: true

    spacing: 18

    Column {
        width: parent.width
        spacing: 10
        ImageGenerationLabel {
            text: qsTr("Add reference image")
        }
        ReferenceDropZone {
            width: parent.width
            enabled: !panel.generating
            opacity: panel.generating ? 0.6 : 1
        }
    }

    Column {
        width: parent.width
        spacing: 10
        ImageGenerationLabel {
            text: qsTr("Describe your image")
        }
        Rectangle {
            objectName: "promptBox"
            width: parent.width
            height: 140
            radius: 10
            color: ColorResource.ivoryMedium
            border.width: 1
            border.color: ColorResource.miscBorder

            // The field is only as tall as its text: a press anywhere else in the box puts the
            // caret at its end. The field and the buttons above take their own presses.
            MouseArea {
                objectName: "promptBoxArea"
                anchors.fill: parent
                enabled: promptScroll.enabled
                cursorShape: Qt.IBeamCursor
                onPressed: {
                    promptField.forceActiveFocus();
                    promptField.cursorPosition = promptField.length;
                }
            }

            Flickable {
                id: promptScroll
                x: 12
                y: 15
                width: parent.width - 24
                // One to four lines, then it scrolls.
                height: Math.min(contentHeight, promptField.lineHeight * 4)
                contentHeight: promptField.implicitHeight
                clip: true
                enabled: !panel.generating && !panel.enhancing
                opacity: enabled ? 1 : 0.65
                boundsBehavior: Flickable.StopAtBounds

                TextEdit {
                    id: promptField
                    objectName: "promptField"
                    readonly property real lineHeight: fontMetrics.lineSpacing
                    width: promptScroll.width
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    selectByMouse: true
                    font: AppFonts.font("GoogleSansFlex120pt-Regular", 16)
                    color: ColorResource.slateLight
                    text: panel.imageState.imageGenerationPrompt
                    onTextChanged: {
                        if (panel.imageState.imageGenerationPrompt !== promptField.text)
                            panel.imageState.imageGenerationPrompt = promptField.text;
                    }
                    onCursorRectangleChanged: {
                        if (promptField.cursorRectangle.y + promptField.cursorRectangle.height > promptScroll.contentY + promptScroll.height)
                            promptScroll.contentY = promptField.cursorRectangle.y + promptField.cursorRectangle.height - promptScroll.height;
                        else if (promptField.cursorRectangle.y < promptScroll.contentY)
                            promptScroll.contentY = promptField.cursorRectangle.y;
                    }
                    FontMetrics {
                        id: fontMetrics
                        font: promptField.font
                    }
                }
            }
            Text {
                objectName: "promptPlaceholder"
                x: 12
                y: 16
                width: parent.width - 24
                wrapMode: Text.Wrap
                visible: panel.imageState.imageGenerationPrompt.length === 0
                text: qsTr("Example: Kangaroo carrying a corgi in cartoon style")
                font: AppFonts.font("GoogleSansFlex120pt-Regular", 16)
                color: ColorResource.cloudMedium
            }
            Item {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 12
                height: 24

                Item {
                    id: enhanceButton
                    objectName: "enhanceButton"
                    readonly property color tint: panel.enhancing ? ColorResource.cloudMedium : ColorResource.brandBase
                    width: enhanceRow.implicitWidth
                    height: 24
                    enabled: ImageGenerationController.run.canEnhance
                    opacity: enabled || panel.enhancing ? 1 : 0.5
                    Row {
                        id: enhanceRow
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        AppIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            name: "AI Wand"
                            color: enhanceButton.tint
                        }
                        Text {
                            objectName: "enhanceLabel"
                            anchors.verticalCenter: parent.verticalCenter
                            text: panel.enhancing ? qsTr("Enhancing...") : qsTr("Inspire me")
                            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 13)
                            color: enhanceButton.tint
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: ImageGenerationController.run.enhancePrompt()
                    }
                }
                Item {
                    id: clearButton
                    objectName: "clearPromptButton"
                    anchors.right: parent.right
                    width: 24
                    height: 24
                    enabled: ImageGenerationController.run.canClearPrompt
                    opacity: enabled ? 1 : 0.5
                    AppIcon {
                        anchors.centerIn: parent
                        width: 15
                        height: 15
                        name: "eraser"
                        color: ColorResource.brandBase
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: panel.imageState.imageGenerationPrompt = ""
                    }
                    InstantTooltip {
                        look: InstantTooltipLook.Floating
                        text: panel.onScreen ? qsTr("Clear prompt") : ""
                    }
                }
            }
        }
    }

    Column {
        objectName: "styleSection"
        width: parent.width
        spacing: 12
        enabled: !panel.generating
        opacity: panel.generating ? 0.6 : 1

        Item {
            width: parent.width
            height: resetStyles.implicitHeight
            ImageGenerationLabel {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Select style")
            }
            Text {
                id: resetStyles
                objectName: "resetStyles"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Reset styles")
                font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 12)
                color: ColorResource.brandBase
                MouseArea {
                    anchors.fill: parent
                    onClicked: panel.imageState.imageGenerationSelectedStyle = -1
                }
            }
        }
        Row {
            spacing: 10
            Repeater {
                model: ImageGenerationController.selectableStyles
                // Qt 6.4's qmllint does not let components use the ids around them.
                // qmllint disable unqualified
                delegate: Item {
                    id: tile
                    required property var modelData
                    readonly property bool chosen: panel.imageState.imageGenerationSelectedStyle === tile.modelData.style
                    objectName: "styleTile_" + tile.modelData.title
                    width: 62
                    height: 62
                    Image {
                        anchors.fill: parent
                        source: tile.modelData.picture
                        sourceSize.width: 124
                        sourceSize.height: 124
                        fillMode: Image.PreserveAspectCrop
                    }
                    RoundedCorners {
                        anchors.fill: parent
                        radius: 8
                        color: ColorResource.ivoryDark
                        // Painted on every renderer: the tile stands on the screen's plain fill.
                        visible: true
                    }
                    Rectangle {
                        objectName: "styleHighlight"
                        anchors.fill: parent
                        radius: 8
                        color: "transparent"
                        border.width: 2
                        border.color: tile.chosen ? ColorResource.brandBase : "transparent"
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: panel.imageState.imageGenerationSelectedStyle = tile.modelData.style
                    }
                    InstantTooltip {
                        look: InstantTooltipLook.Floating
                        text: panel.onScreen ? tile.modelData.title : ""
                    }
                }
            }
        }
    }

    Rectangle {
        id: bottomButton
        objectName: panel.generating ? "stopButton" : "generateButton"
        width: parent.width
        height: 48
        radius: 10
        color: panel.generating ? ColorResource.miscError : ColorResource.brandBase
        // Drawn below the button (negative z).
        CardShadow {
            anchors.fill: parent
            z: -1
            visible: !panel.generating
            radius: 10
            blur: 14
            offsetY: 8
            strength: 0.22
            color: ColorResource.brandBase
        }
        Row {
            anchors.centerIn: parent
            spacing: 10
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: panel.generating ? 14 : 20
                height: width
                name: panel.generating ? "stop.fill" : "AI Wand"
                color: ColorResource.miscWhite
            }
            Text {
                objectName: "bottomButtonLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: panel.generating ? qsTr("Stop Generation") : qsTr("Generate Image")
                font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 16)
                color: ColorResource.miscWhite
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (panel.generating)
                    ImageGenerationController.run.stopGeneration();
                else
                    ImageGenerationController.run.attemptGenerateImage();
            }
        }
    }
}
