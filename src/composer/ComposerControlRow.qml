pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Lanternfox

// The composer's control row: plus menu, web search, context, style and model chips, then
// enhance, voice and send or stop. None of them takes the keyboard focus. A menu's rows are
// made while it is open, so closed menus cost the screen nothing. Each keeps the arrow over
// it, not the box's I-beam: its area gives it, or a hover handler where the area may be
// disabled or covers only a part.
Item {
    id: row

    required property ComposerHost viewModel
    required property ComposerController controller
    property bool plusHovered: false

    readonly property color chipIdle: ColorResource.ivoryMedium

    Row {
        id: left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        // Plus button and its menu.
        Rectangle {
            id: plusButton
            objectName: "plusButton"
            width: 32
            height: 32
            radius: 8
            color: plusArea.containsMouse ? ColorResource.ivoryDark : ColorResource.ivoryMedium
            Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.InOutQuad } }
            AppIcon {
                anchors.centerIn: parent
                width: 20
                height: 20
                name: "Plus"
                color: plusArea.containsMouse ? ColorResource.slateLight : ColorResource.cloudMedium
            }
            MouseArea {
                id: plusArea
                property bool pressClosedMenu: false
                anchors.fill: parent
                hoverEnabled: true
                onPressed: plusArea.pressClosedMenu = plusMenu.closedByThisPress()
                onClicked: {
                    if (!plusArea.pressClosedMenu)
                        row.controller.plusButtonClicked();
                }
            }
            // Not beside its own open menu, where the bubble would be cut off.
            InstantTooltip {
                objectName: "plusTooltip"
                enabled: !row.controller.showPlusMenu
                text: qsTr("Add attachments or a project")
                delay: 0.1
            }

            ComposerPopup {
                id: plusMenu
                objectName: "plusMenu"
                shown: row.controller.showPlusMenu
                holdOpen: row.controller.showProjectMenu || row.controller.showStyleMenu
                onDismissed: row.controller.showPlusMenu = false
                y: -height - 6
                padding: 8
                Column {
                    Repeater {
                        model: plusMenu.visible ? 1 : 0
                        Column {
                            spacing: 2
                            HoverMenuRow {
                                objectName: "addFilesRow"
                                width: 220
                                icon: "attachment"
                                title: "Add files or photos"
                                onAction: row.controller.addFilesClicked()
                            }
                            SubmenuTriggerRow {
                                id: projectTrigger
                                objectName: "addToProjectRow"
                                width: 220
                                icon: "folder-parent"
                                title: "Add to project"
                                isActive: row.controller.showProjectMenu
                                submenu: projectMenu
                                onAction: row.controller.projectMenuTriggerClicked()

                                ComposerPopup {
                                    id: projectMenu
                                    objectName: "projectMenu"
                                    shown: row.controller.showProjectMenu
                                    onDismissed: row.controller.showProjectMenu = false
                                    x: projectTrigger.width + 14
                                    y: -8
                                    padding: 12
                                    Column {
                                        Repeater {
                                            model: projectMenu.visible ? 1 : 0
                                            Column {
                                                spacing: 2
                                                Repeater {
                                                    model: ProjectViewModel.projects
                                                    SelectableMenuRow {
                                                        required property var modelData
                                                        objectName: "projectRow"
                                                        width: 220
                                                        icon: "folder"
                                                        title: modelData.name
                                                        isSelected: row.viewModel.currentProjectID === modelData.id
                                                        onAction: row.controller.projectRowClicked(modelData.id)
                                                    }
                                                }
                                                Item {
                                                    objectName: "projectMenuDivider"
                                                    visible: ProjectViewModel.projects.length > 0
                                                    width: 220
                                                    height: visible ? 13 : 0
                                                    Rectangle {
                                                        anchors.verticalCenter: parent.verticalCenter
                                                        width: parent.width
                                                        height: 1
                                                        color: ColorResource.withOpacity(ColorResource.miscBorder, 0.35)
                                                    }
                                                }
                                                SubmenuTriggerRow {
                                                    objectName: "createProjectRow"
                                                    width: 220
                                                    icon: "folder-parent"
                                                    title: "Create project"
                                                    onAction: row.controller.createProjectClicked()
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                            SubmenuTriggerRow {
                                id: styleTrigger
                                objectName: "responseStyleRow"
                                width: 220
                                icon: "pen"
                                title: "Response style"
                                isActive: row.controller.showStyleMenu
                                submenu: styleMenu
                                onAction: row.controller.styleMenuTriggerClicked()

                                ComposerPopup {
                                    id: styleMenu
                                    objectName: "styleMenu"
                                    shown: row.controller.showStyleMenu
                                    onDismissed: row.controller.showStyleMenu = false
                                    x: styleTrigger.width + 14
                                    y: -8
                                    padding: 4
                                    Column {
                                        Repeater {
                                            model: styleMenu.visible ? 1 : 0
                                            Column {
                                                spacing: 4
                                                Repeater {
                                                    model: row.controller.responseStyles
                                                    SelectableMenuRow {
                                                        required property string modelData
                                                        objectName: "styleRow_" + modelData
                                                        width: 180
                                                        icon: "pen"
                                                        title: modelData
                                                        isSelected: row.viewModel.selectedResponseStyles.indexOf(modelData) >= 0
                                                        onAction: row.controller.styleRowClicked(modelData)
                                                    }
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        ComposerToggleChip {
            objectName: "webSearchChip"
            icon: "globe"
            title: "Web Search"
            active: row.viewModel.webSearchEnabled
            tooltip: qsTr(row.controller.webSearchTooltip)
            onClicked: row.viewModel.webSearchEnabled = !row.viewModel.webSearchEnabled
        }

        ComposerToggleChip {
            objectName: "contextChip"
            visible: row.controller.showContextToggle
            icon: "text.bubble"
            iconSize: 14
            title: "Context"
            active: row.viewModel.contextEnabled
            tooltip: qsTr(row.controller.contextTooltip)
            onClicked: row.viewModel.contextEnabled = !row.viewModel.contextEnabled
        }

        // Response style.
        Rectangle {
            objectName: "styleChip"
            visible: row.viewModel.selectedResponseStyles !== ""
            width: styleContent.implicitWidth + 16
            height: 26
            anchors.verticalCenter: parent.verticalCenter
            radius: 8
            color: ColorResource.opacityBase10
            HoverHandler { cursorShape: Qt.ArrowCursor }
            Row {
                id: styleContent
                anchors.centerIn: parent
                spacing: 6
                AppIcon { anchors.verticalCenter: parent.verticalCenter; width: 12; height: 12; name: "pen"; color: ColorResource.brandBase }
                Text {
                    textFormat: Text.PlainText
                    objectName: "styleChipText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr(row.viewModel.selectedResponseStyles)
                    font: AppFonts.font("GoogleSansFlex120pt-Medium", 12)
                    color: ColorResource.brandBase
                }
                AppIcon {
                    objectName: "clearStyle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 9
                    height: 9
                    name: "xmark"
                    color: ColorResource.brandBase
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -5
                        onClicked: row.controller.clearStyle()
                    }
                }
            }
        }

        // Model chip and menu.
        Rectangle {
            id: modelChip
            objectName: "modelChip"
            width: modelContent.implicitWidth + 16
            height: 26
            anchors.verticalCenter: parent.verticalCenter
            radius: 8
            color: ColorResource.opacityBase10
            Row {
                id: modelContent
                anchors.centerIn: parent
                spacing: 6
                AppIcon { anchors.verticalCenter: parent.verticalCenter; width: 12; height: 12; name: "layers"; color: ColorResource.brandBase }
                Text {
                    textFormat: Text.PlainText
                    objectName: "modelChipText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.viewModel.resolvedModelConfig.displayName
                    font: AppFonts.font("GoogleSansFlex120pt-Medium", 12)
                    color: ColorResource.brandBase
                }
            }
            MouseArea {
                id: modelChipArea
                property bool pressClosedMenu: false
                anchors.fill: parent
                onPressed: modelChipArea.pressClosedMenu = modelMenu.closedByThisPress()
                onClicked: {
                    if (!modelChipArea.pressClosedMenu)
                        row.controller.modelChipClicked();
                }
            }
            InstantTooltip {
                objectName: "modelChipTooltip"
                enabled: !row.controller.showModelMenu
                text: qsTr("Choose the model")
                delay: 0.1
            }

            ComposerPopup {
                id: modelMenu
                objectName: "modelMenu"
                shown: row.controller.showModelMenu
                onDismissed: row.controller.showModelMenu = false
                y: -height - 6
                padding: 8
                Column {
                    Repeater {
                        model: modelMenu.visible ? 1 : 0
                        Column {
                            width: 274
                            spacing: 6
                            Text {
                                textFormat: Text.PlainText
                                leftPadding: 8
                                rightPadding: 8
                                topPadding: 4
                                text: qsTr("Choose a model")
                                font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 13)
                                color: ColorResource.slateLight
                            }
                            Repeater {
                                model: row.controller.enabledModels
                                ModelMenuRow {
                                    required property var modelData
                                    objectName: "modelRow_" + modelData.id
                                    width: 274
                                    model: modelData
                                    isSelected: row.viewModel.resolvedModelConfig.id === modelData.id
                                    onAction: row.controller.modelRowClicked(modelData.id)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Row {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        // Enhance.
        Rectangle {
            objectName: "enhanceButton"
            readonly property bool enabled_: !row.viewModel.isStreaming && !row.viewModel.isEnhancingPrompt
                                            && row.controller.inputHasText
            width: 32
            height: 32
            radius: 8
            opacity: enabled_ ? 1 : 0.5
            color: wandArea.containsMouse ? ColorResource.ivoryDark : ColorResource.ivoryMedium
            Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.InOutQuad } }
            SmallSpinner {
                objectName: "enhanceSpinner"
                anchors.centerIn: parent
                width: 18
                height: 18
                visible: row.viewModel.isEnhancingPrompt
                running: visible
            }
            AppIcon {
                anchors.centerIn: parent
                visible: !row.viewModel.isEnhancingPrompt
                width: 18
                height: 18
                name: "AI Wand"
                color: wandArea.containsMouse ? ColorResource.slateLight : ColorResource.cloudMedium
            }
            MouseArea {
                id: wandArea
                anchors.fill: parent
                hoverEnabled: true
                enabled: parent.enabled_
                onClicked: row.controller.enhance()
            }
            HoverHandler { cursorShape: Qt.ArrowCursor }
            InstantTooltip { text: qsTr("Enhance Prompt"); delay: 0.1 }
        }

        // Voice.
        Rectangle {
            objectName: "voiceButton"
            readonly property bool enabled_: !row.viewModel.isStreaming && !row.viewModel.isEnhancingPrompt
            width: 32
            height: 32
            radius: 8
            opacity: enabled_ ? 1 : 0.5
            color: voiceArea.containsMouse ? ColorResource.brandSecondary : ColorResource.brandBase
            Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.InOutQuad } }
            AppIcon {
                anchors.centerIn: parent
                width: 18
                height: 18
                name: "audio-lines"
                color: ColorResource.miscWhite
            }
            MouseArea {
                id: voiceArea
                anchors.fill: parent
                hoverEnabled: true
                enabled: parent.enabled_
                onClicked: row.controller.microphonePressed()
            }
            HoverHandler { cursorShape: Qt.ArrowCursor }
            InstantTooltip { text: qsTr("Start Voice Input"); delay: 0.1 }
        }

        // Send or stop.
        Rectangle {
            objectName: "sendButton"
            readonly property bool enabled_: !row.viewModel.isEnhancingPrompt
                                            && (row.viewModel.isStreaming || !row.viewModel.composerAttachments.isUploadingAttachment)
            visible: row.viewModel.isStreaming || row.controller.localHasContent
            width: 32
            height: 32
            radius: 16
            opacity: enabled_ ? 1 : 0.5
            color: ColorResource.miscError
            // From the top leading corner to the bottom trailing one: a vertical gradient on a
            // circle turned by 45 degrees.
            Rectangle {
                objectName: "sendGradient"
                anchors.fill: parent
                radius: width / 2
                rotation: -45
                visible: !row.viewModel.isStreaming
                gradient: Gradient {
                    GradientStop { position: 0; color: ColorResource.brandBase }
                    GradientStop { position: 1; color: ColorResource.brandSecondary }
                }
            }
            Rectangle {
                objectName: "sendRing"
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.width: 1
                border.color: ColorResource.withOpacity("white", 0.5)
                opacity: sendArea.containsMouse ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.InOutQuad } }
            }
            AppIcon {
                objectName: "sendSymbol"
                anchors.centerIn: parent
                width: 14
                height: 14
                name: row.viewModel.isStreaming ? "stop.fill" : "arrow.up"
                color: "white"
            }
            MouseArea {
                id: sendArea
                anchors.fill: parent
                hoverEnabled: true
                enabled: parent.enabled_
                onClicked: row.controller.sendOrStop()
            }
            HoverHandler { cursorShape: Qt.ArrowCursor }
            InstantTooltip { text: row.viewModel.isStreaming ? qsTr("Stop Response") : qsTr("Send"); delay: 0.1 }
        }
    }
}
