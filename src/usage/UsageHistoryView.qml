pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Lanternfox

// The settings page "Usage History": queries over a chosen range as a line chart (or an empty
// state over a sample chart), the current year as a heatmap, and the CSV export. The settings
// screen creates it for its section and drops it on leaving, so each visit starts afresh.
Item {
    id: page

    objectName: "usageHistoryView"

    readonly property UsageHistoryViewModel model: viewModel

    UsageHistoryViewModel {
        id: viewModel

        plotWidth: chartSection.width
        plotHeight: 260
        windowActive: page.Window.active
    }

    Component.onCompleted: viewModel.pageShown()
    Component.onDestruction: viewModel.pageHidden()
    onVisibleChanged: visible ? viewModel.pageShown() : viewModel.pageHidden()

    Column {
        width: page.width
        spacing: 0

        Item {
            width: parent.width
            height: 59

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 15
                text: qsTr("Usage History")
                color: ColorResource.slateLight
                font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 14)
            }
        }

        Column {
            x: 16
            width: parent.width - 32
            spacing: 10

            Item {
                width: parent.width
                height: 36

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Usage Over Time")
                    color: ColorResource.slateLight
                    font: AppFonts.font("GoogleSansFlex120pt-Bold", 16)
                }
                Rectangle {
                    id: rangeButton

                    objectName: "rangeButton"
                    anchors.right: parent.right
                    width: rangeButtonRow.implicitWidth + 24
                    height: 36
                    radius: 8
                    color: ColorResource.ivoryMedium
                    border.color: ColorResource.miscBorder
                    border.width: 1

                    Row {
                        id: rangeButtonRow

                        anchors.centerIn: parent
                        spacing: 4

                        Text {
                            objectName: "rangeButtonTitle"
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr(viewModel.selectedRangeTitle)
                            color: ColorResource.slateLight
                            font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
                        }
                        AppIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 12
                            height: 12
                            name: "ChevronDown"
                            color: ColorResource.slateLight
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: rangePopover.open()
                    }

                    AppPopover {
                        id: rangePopover

                        objectName: "rangePopover"
                        arrowEdge: PopoverPlacement.Bottom
                        width: 150
                        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

                        contentItem: Column {
                            spacing: 6

                            Repeater {
                                model: viewModel.ranges

                                Rectangle {
                                    id: rangeRow

                                    required property var modelData
                                    required property int index
                                    readonly property bool current: viewModel.selectedRange === rangeRow.modelData.value

                                    objectName: "rangeRow"
                                    width: 134
                                    height: 34
                                    radius: 8
                                    color: rowHover.hovered ? Qt.rgba(ColorResource.slateLight.r,
                                                                      ColorResource.slateLight.g,
                                                                      ColorResource.slateLight.b,
                                                                      0.12) : "transparent"

                                    Text {
                                        objectName: "rangeRowTitle"
                                        x: 10
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: qsTr(rangeRow.modelData.title)
                                        color: ColorResource.slateLight
                                        font: AppFonts.font("GoogleSansFlex120pt-Medium", 13)
                                    }
                                    AppIcon {
                                        objectName: "rangeRowCheck"
                                        anchors.right: parent.right
                                        anchors.rightMargin: 10
                                        anchors.verticalCenter: parent.verticalCenter
                                        visible: rangeRow.current
                                        width: 12
                                        height: 12
                                        name: "checkmark"
                                        color: ColorResource.brandBase
                                    }
                                    HoverHandler {
                                        id: rowHover
                                    }
                                    MouseArea {
                                        anchors.fill: parent
                                        onClicked: {
                                            viewModel.selectedRange = rangeRow.modelData.value;
                                            rangePopover.close();
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Column {
                id: chartSection

                width: parent.width
                spacing: 12

                Rectangle {
                    id: plotCard

                    objectName: "plotCard"
                    visible: viewModel.hasUsageData
                    clip: true
                    width: parent.width
                    height: 260
                    radius: 12
                    color: ColorResource.ivoryMedium
                    border.color: ColorResource.miscBorder
                    border.width: 1

                    UsageChartLayers {
                        anchors.fill: parent
                        valueLabels: viewModel.valueLabels
                        areaPath: viewModel.areaPoints
                        linePath: viewModel.linePoints
                    }
                    MouseArea {
                        id: plotHover

                        objectName: "plotHover"
                        anchors.fill: parent
                        hoverEnabled: true
                        acceptedButtons: Qt.NoButton
                        // Only movement inside reports: entering the plot does not.
                        onPositionChanged: mouse => viewModel.chartPointerMoved(mouse.x, mouse.y)
                        onExited: viewModel.chartPointerExited()
                    }
                }

                Item {
                    objectName: "xAxisLabels"
                    visible: viewModel.hasUsageData
                    width: parent.width
                    height: 16

                    Repeater {
                        model: viewModel.tickLabels

                        Text {
                            required property int index
                            required property string modelData
                            readonly property real share: (parent.width - 8) / 5

                            objectName: "tickLabel"
                            x: 4 + share * index
                            width: share
                            horizontalAlignment: index === 0 ? Text.AlignLeft : index === 4 ? Text.AlignRight : Text.AlignHCenter
                            text: modelData
                            color: ColorResource.cloudMedium
                            font: AppFonts.font("GoogleSansFlex120pt-Regular", 11)
                        }
                    }
                }

                Rectangle {
                    objectName: "emptyUsageChart"
                    visible: !viewModel.hasUsageData
                    width: parent.width
                    height: 260
                    radius: 12
                    color: ColorResource.ivoryMedium
                    border.color: ColorResource.miscBorder
                    border.width: 1

                    UsageChartLayers {
                        anchors.fill: parent
                        valueLabels: viewModel.valueLabels
                        areaPath: viewModel.ghostAreaPoints
                        linePath: viewModel.ghostLinePoints
                        areaOpacity: 0.05
                        lineOpacity: 0.14
                    }
                    Column {
                        anchors.centerIn: parent
                        width: parent.width - 40
                        spacing: 10

                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: qsTr("No usage yet")
                            color: ColorResource.slateLight
                            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 18)
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            text: qsTr("Your graph will appear after your first few queries.")
                            color: ColorResource.cloudMedium
                            font: AppFonts.font("GoogleSansFlex120pt-Regular", 13)
                        }
                        Item {
                            width: parent.width
                            height: 32

                            Rectangle {
                                objectName: "startNewChatButton"
                                anchors.horizontalCenter: parent.horizontalCenter
                                anchors.bottom: parent.bottom
                                width: startLabel.implicitWidth + 28
                                height: 30
                                radius: 8
                                color: ColorResource.brandBase

                                Text {
                                    id: startLabel

                                    anchors.centerIn: parent
                                    text: qsTr("Start New Chat")
                                    color: ColorResource.miscWhite
                                    font: AppFonts.font("GoogleSansFlex120pt-Medium", 13)
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: viewModel.startNewChat()
                                }
                            }
                        }
                    }
                }

                Item {
                    width: parent.width
                    height: 32

                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8

                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 8
                            height: 8
                            radius: 4
                            color: ColorResource.brandBase
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Queries")
                            color: ColorResource.slateLight
                            font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
                        }
                    }
                    UsagePlainButton {
                        objectName: "exportButton"
                        anchors.right: parent.right
                        icon: "square.and.arrow.up"
                        label: qsTr("Export CSV")
                        enabledState: viewModel.hasUsageData
                        opacity: viewModel.hasUsageData ? 1 : 0.45
                        onClicked: viewModel.exportCSV()
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: 1
                color: ColorResource.miscBorder
            }

            Column {
                width: parent.width
                spacing: 12

                Text {
                    text: qsTr("Usage Activity")
                    color: ColorResource.slateLight
                    font: AppFonts.font("GoogleSansFlex120pt-Bold", 16)
                }
                Rectangle {
                    id: heatmapBox

                    width: parent.width
                    height: Math.max(158, heatmapRow.height + 20)
                    radius: 12
                    color: ColorResource.ivoryMedium
                    border.color: ColorResource.miscBorder
                    border.width: 1

                    Row {
                        id: heatmapRow

                        x: 4
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 8
                        spacing: 10

                        Item {
                            width: 24
                            height: heatmapFlick.height

                            Repeater {
                                model: ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]

                                Text {
                                    required property int index
                                    required property string modelData

                                    y: 26 + index * 15
                                    width: 24
                                    height: 10
                                    verticalAlignment: Text.AlignVCenter
                                    text: modelData
                                    color: ColorResource.cloudMedium
                                    font: AppFonts.font("GoogleSansFlex120pt-Regular", 12)
                                }
                            }
                        }

                        Flickable {
                            id: heatmapFlick

                            objectName: "heatmapFlick"
                            width: parent.width - 34
                            height: 26 + 7 * 15 - 5
                            contentWidth: viewModel.heatmapGridWidth
                            contentHeight: height
                            flickableDirection: Flickable.HorizontalFlick
                            boundsBehavior: Flickable.StopAtBounds
                            clip: true
                            onContentXChanged: viewModel.dismissHeatmapPopover()

                            Repeater {
                                model: viewModel.monthLabels

                                Text {
                                    required property var modelData

                                    objectName: "monthLabel"
                                    x: modelData.x - width / 2
                                    y: 9 - height / 2
                                    text: modelData.text
                                    color: ColorResource.cloudMedium
                                    font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                                }
                            }
                            Item {
                                id: heatmapGrid

                                y: 26
                                width: viewModel.heatmapGridWidth
                                height: 7 * 15 - 5

                                Repeater {
                                    id: cells

                                    model: viewModel.cellUsage

                                    Rectangle {
                                        required property int index
                                        required property int modelData
                                        readonly property var shade: viewModel.activityShade(modelData)
                                        readonly property color base: shade.brand ? ColorResource.brandBase : ColorResource.miscBorder

                                        x: Math.floor(index / 7) * 15
                                        y: (index % 7) * 15
                                        width: 10
                                        height: 10
                                        radius: 2
                                        color: modelData < 0 ? "transparent" : Qt.rgba(base.r, base.g, base.b, shade.opacity)
                                    }
                                }
                                MouseArea {
                                    id: heatmapHover

                                    objectName: "heatmapHover"
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    acceptedButtons: Qt.NoButton
                                    onEntered: viewModel.heatmapPointerMoved(heatmapHover.mouseX, heatmapHover.mouseY)
                                    onPositionChanged: mouse => viewModel.heatmapPointerMoved(mouse.x, mouse.y)
                                    onExited: viewModel.heatmapPointerExited()
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // A press anywhere closes an open popover, as a click outside a popover does, and then
    // goes on to whatever lies below.
    MouseArea {
        objectName: "popoverDismissArea"
        anchors.fill: parent
        z: 99
        acceptedButtons: Qt.AllButtons
        enabled: viewModel.chartPopoverShown || viewModel.heatmapPopoverIndex >= 0
        onPressed: mouse => {
            viewModel.dismissChartPopover();
            viewModel.dismissHeatmapPopover();
            mouse.accepted = false;
        }
    }

    UsageInfoPopup {
        objectName: "chartPopover"
        visible: viewModel.chartPopoverShown
        // A 2 by 2 anchor centred on the point; the card hangs below it.
        arrowEdge: PopoverPlacement.Bottom
        anchorX: plotCard.mapToItem(page, viewModel.chartPopoverX, 0).x - 1
        anchorY: plotCard.mapToItem(page, 0, viewModel.chartPopoverY).y - 1
        timestampText: viewModel.chartPopoverTimestamp
        sessionText: viewModel.chartPopoverText
    }

    UsageInfoPopup {
        readonly property int cell: viewModel.heatmapPopoverIndex
        readonly property point cellPoint: heatmapGrid.mapToItem(page, Math.floor(cell / 7) * 15, (cell % 7) * 15)

        objectName: "heatmapPopover"
        visible: cell >= 0
        // The day's square; the card stands above it.
        arrowEdge: PopoverPlacement.Top
        anchorX: cellPoint.x
        anchorY: cellPoint.y
        anchorWidth: 10
        anchorHeight: 10
        timestampText: viewModel.heatmapPopoverTimestamp
        sessionText: viewModel.heatmapPopoverText
    }

    FileExportSuccessDialog {
        objectName: "exportDialog"
        anchors.fill: parent
        z: 200
        visible: viewModel.exportDialogShown
        fileURL: viewModel.exportedFileURL
        onDismissed: viewModel.closeExportDialog()
    }
}
