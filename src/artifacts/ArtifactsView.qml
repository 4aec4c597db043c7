import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lanternfox

// The code artifact tools: a sidebar to find and pick a tool, and the selected tool's
// workspace (input, options, output). It keeps nothing of its own: everything is read from
// and written to ArtifactsViewModel, so leaving and returning shows the same
// workspace, a running run included.
Rectangle {
    id: screen
    objectName: "artifactsView"

    readonly property ArtifactsViewModel engine: ArtifactsViewModel
    readonly property var tool: screen.engine.selectedTool
    readonly property bool outputActionsEnabled: screen.engine.hasOutput
                                                 && !screen.engine.isGenerating

    color: ColorResource.ivoryDark

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // --- sidebar ------------------------------------------------------------------------
        Rectangle {
            id: sidebar
            objectName: "artifactsSidebar"
            Layout.preferredWidth: 232
            Layout.minimumWidth: 232
            Layout.maximumWidth: 232
            Layout.fillHeight: true
            color: ColorResource.ivoryMedium

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                Text {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 48
                    leftPadding: 12
                    rightPadding: 12
                    verticalAlignment: Text.AlignVCenter
                    text: qsTr("Code Artifacts")
                    font: AppFonts.font("GoogleSansFlex120pt-Bold", 20)
                    color: ColorResource.slateLight
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: ColorResource.miscBorder
                }

                Column {
                    Layout.fillWidth: true
                    Layout.margins: 8
                    spacing: 8

                    Rectangle {
                        width: parent.width
                        height: 36
                        radius: 7
                        color: ColorResource.ivoryDark
                        border.width: 1
                        border.color: ColorResource.miscBorder

                        TextField {
                            id: searchField
                            objectName: "artifactsSearchField"
                            x: 10
                            width: parent.width - 20 - 17 - 8
                            anchors.verticalCenter: parent.verticalCenter
                            leftPadding: 0
                            rightPadding: 0
                            background: null
                            placeholderText: qsTr("Search...")
                            placeholderTextColor: ColorResource.cloudMedium
                            selectByMouse: true
                            font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                            color: ColorResource.slateLight
                            text: screen.engine.searchText
                            onTextEdited: screen.engine.searchText = searchField.text
                        }
                        AppIcon {
                            anchors.right: parent.right
                            anchors.rightMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            width: 17
                            height: 17
                            name: "magnifyingglass"
                            color: ColorResource.cloudMedium
                        }
                    }

                    Row {
                        spacing: 6
                        Repeater {
                            model: screen.engine.categories
                            // Qt 6.4's qmllint does not let components use the ids around them.
                            // qmllint disable unqualified
                            delegate: Rectangle {
                                id: chip
                                objectName: "categoryChip_" + chip.modelData.raw
                                required property var modelData
                                readonly property bool selected: screen.engine.selectedCategory === chip.modelData.raw
                                width: chipLabel.implicitWidth + 18
                                height: 28
                                radius: 6
                                color: chip.selected ? ColorResource.brandBase : ColorResource.ivoryDark
                                border.width: 1
                                border.color: chip.selected ? "transparent" : ColorResource.miscBorder
                                Text {
                                    id: chipLabel
                                    anchors.centerIn: parent
                                    text: qsTr(chip.modelData.label)
                                    font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
                                    color: chip.selected ? ColorResource.miscWhite : ColorResource.slateLight
                                }
                                TapHandler {
                                    // Taken alone: a press on it reaches nothing under it.
                                    gesturePolicy: TapHandler.ReleaseWithinBounds
                                    onTapped: screen.engine.selectCategory(chip.modelData.raw)
                                }
                            }
                        }
                    }
                }

                ListView {
                    id: toolList
                    objectName: "artifactsToolList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    clip: true
                    bottomMargin: 16
                    boundsBehavior: Flickable.StopAtBounds
                    model: screen.engine.filteredTools
                    // Filtered on every keystroke: no rows built ahead. They are built in the
                    // window's spare time, and one filtered out half built leaves the list
                    // waiting for it (Qt warns "DelegateModel::cancel: index out range").
                    cacheBuffer: 0
                    // Qt 6.4's qmllint does not let components use the ids around them.
                    // qmllint disable unqualified
                    delegate: ArtifactToolRow {
                        id: toolRow
                        objectName: "toolRow_" + toolRow.toolId
                        required property string toolId
                        required property string subtitle
                        required property string title
                        width: toolList.width
                        toolTitle: toolRow.title
                        toolSubtitle: toolRow.subtitle
                        isSelected: toolRow.toolId === screen.engine.selectedToolId
                        isDisabled: screen.engine.isGenerating && !toolRow.isSelected
                        onActivated: screen.engine.selectTool(toolRow.toolId)
                    }
                }
            }
        }

        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: ColorResource.miscBorder
        }

        // --- workspace ----------------------------------------------------------------------
        ColumnLayout {
            id: workspace
            objectName: "artifactsWorkspace"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 64

                Text {
                    objectName: "workspaceTitle"
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: qsTr(screen.tool.title)
                    elide: Text.ElideRight
                    font: AppFonts.font("GoogleSansFlex120pt-Bold", 14)
                    color: ColorResource.slateLight
                }
                Rectangle {
                    id: historyButton
                    objectName: "historyButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: historyRow.implicitWidth + 24
                    height: 30
                    radius: 7
                    color: ColorResource.ivoryMedium
                    border.width: 1
                    border.color: ColorResource.miscBorder
                    Row {
                        id: historyRow
                        anchors.centerIn: parent
                        spacing: 6
                        AppIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 12
                            height: 12
                            name: "clock.arrow.circlepath"
                            color: ColorResource.slateLight
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("History")
                            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 13)
                            color: ColorResource.slateLight
                        }
                    }
                    TapHandler {
                        // Taken alone: a press on it reaches nothing under it.
                        gesturePolicy: TapHandler.ReleaseWithinBounds
                        onTapped: screen.engine.showingHistory = true
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 16
                spacing: 14

                // Input section, above the output so an open drop-down covers it.
                ColumnLayout {
                    objectName: "inputSection"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: 1
                    spacing: 8
                    z: 1

                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            text: qsTr("Input")
                            font: AppFonts.font("GoogleSansFlex120pt-Medium", 20)
                            color: ColorResource.cloudDark
                        }
                        Item { Layout.fillWidth: true }
                        ArtifactActionButton {
                            objectName: "pasteButton"
                            title: "Paste"
                            icon: "doc.on.clipboard"
                            style: ArtifactActionButton.Style.Secondary
                            onClicked: screen.engine.pasteInput()
                        }
                        ArtifactActionButton {
                            objectName: "generateButton"
                            visible: !screen.engine.isGenerating
                            title: "Generate"
                            icon: "wand.and.stars"
                            style: ArtifactActionButton.Style.Primary
                            onClicked: screen.engine.attemptGenerate()
                        }
                        ArtifactActionButton {
                            objectName: "stopButton"
                            visible: screen.engine.isGenerating
                            title: "Stop"
                            icon: "stop.fill"
                            style: ArtifactActionButton.Style.Destructive
                            onClicked: screen.engine.finishGeneration()
                        }
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        radius: 10
                        color: ColorResource.ivoryMedium
                        border.width: 1
                        border.color: ColorResource.miscBorder

                        ColumnLayout {
                            anchors.fill: parent
                            anchors.margins: 10
                            spacing: 0

                            ArtifactTextEditor {
                                id: inputEditor
                                objectName: "inputEditor"
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                text: screen.engine.inputText
                                placeholder: screen.tool.inputPlaceholder
                                isDisabled: screen.engine.isGenerating
                                onTextEdited: text => screen.engine.inputText = text
                            }
                            ArtifactInlineTextField {
                                objectName: "instructionField"
                                visible: screen.tool.hasInstructionField
                                Layout.fillWidth: true
                                Layout.preferredHeight: implicitHeight
                                enabled: !screen.engine.isGenerating
                                text: screen.engine.instructionText
                                placeholder: screen.tool.instructionPlaceholder
                                onTextEdited: text => screen.engine.instructionText = text
                            }
                            RowLayout {
                                objectName: "optionGrid"
                                visible: screen.tool.optionGroups.length > 0
                                Layout.fillWidth: true
                                Layout.topMargin: 10
                                spacing: 8
                                Repeater {
                                    model: screen.tool.optionGroups
                                    // Qt 6.4's qmllint does not let components use the ids around them.
                                    // qmllint disable unqualified
                                    delegate: ColumnLayout {
                                        id: optionColumn
                                        required property var modelData
                                        Layout.fillWidth: true
                                        spacing: 6
                                        Text {
                                            text: qsTr(optionColumn.modelData.title)
                                            font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                                            color: ColorResource.cloudMedium
                                        }
                                        ArtifactDropdown {
                                            objectName: "dropdown_" + optionColumn.modelData.id
                                            Layout.fillWidth: true
                                            Layout.preferredHeight: implicitHeight
                                            enabled: !screen.engine.isGenerating
                                            title: screen.engine.selectedOptions[optionColumn.modelData.id]
                                                   ?? optionColumn.modelData.defaultOption
                                            options: optionColumn.modelData.options
                                            onSelected: option => screen.engine.setOption(optionColumn.modelData.id, option)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                // Output section.
                ColumnLayout {
                    objectName: "outputSection"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: 1
                    spacing: 8

                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            text: qsTr("Output")
                            font: AppFonts.font("GoogleSansFlex120pt-Medium", 20)
                            color: ColorResource.cloudDark
                        }
                        Item { Layout.fillWidth: true }
                        ArtifactActionButton {
                            objectName: "clearButton"
                            enabled: screen.outputActionsEnabled
                            title: "Clear"
                            icon: "eraser"
                            style: ArtifactActionButton.Style.Secondary
                            onClicked: screen.engine.outputText = ""
                        }
                        ArtifactActionButton {
                            objectName: "exportButton"
                            enabled: screen.outputActionsEnabled
                            title: "Export"
                            icon: "square.and.arrow.up"
                            style: ArtifactActionButton.Style.Secondary
                            onClicked: screen.engine.exportOutput()
                        }
                        ArtifactActionButton {
                            objectName: "copyButton"
                            enabled: screen.outputActionsEnabled
                            title: "Copy"
                            icon: "doc.on.doc"
                            style: ArtifactActionButton.Style.Primary
                            onClicked: screen.engine.copyOutput()
                        }
                    }

                    ArtifactOutputPanel {
                        objectName: "outputPanel"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        source: screen.engine
                        isGenerating: screen.engine.isGenerating
                        cutOff: screen.engine.outputCutOff
                    }
                }
            }
        }
    }

    // --- the engine's alert -------------------------------------------------------------------
    Loader {
        objectName: "artifactsAlertLoader"
        anchors.fill: parent
        z: 200
        active: screen.engine.showAlert
        // Qt 6.4's qmllint does not let components use the ids around them.
        // qmllint disable unqualified
        sourceComponent: AppAlertView {
            objectName: "artifactsAlert"
            title: screen.engine.alertTitle
            message: screen.engine.alertMessage
            onDismiss: screen.engine.showAlert = false
        }
    }

    // --- the history sheet: a new panel at each presentation -----------------------------------
    Popup {
        id: historySheet
        objectName: "historySheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        dim: true
        padding: 0
        visible: screen.engine.showingHistory
        // Escape and the panel's own buttons close it; a press on the dim area does nothing.
        closePolicy: Popup.CloseOnEscape
        onClosed: screen.engine.showingHistory = false
        background: null
        // Covers the window: its key rules stand aside while it is shown.
        OverlayPresence {}
        // Qt 6.4's qmllint does not let components use the ids around them.
        // qmllint disable unqualified
        contentItem: Loader {
            active: historySheet.visible
            // Takes the keyboard from the editors while shown, so Escape reaches the sheet, and
            // gives it back to the editor that had it.
            KeyboardHold {
                active: true
            }
            // Qt 6.4's qmllint does not let components use the ids around them.
            // qmllint disable unqualified
            sourceComponent: ArtifactHistoryPanel {
                objectName: "historyPanel"
                items: screen.engine.historyItems
                onRestoreRequested: itemId => {
                    screen.engine.restore(itemId)
                    screen.engine.showingHistory = false
                }
                onDeleteRequested: itemId => screen.engine.deleteHistoryItem(itemId)
                onClearAllRequested: screen.engine.clearAllHistory()
                onCloseRequested: screen.engine.showingHistory = false
            }
        }
    }
}
