import QtQuick
import Lanternfox

// The tray popover's card: the queries of the last 24 hours and 7 days, a refresh button and
// the rows "Open App", "Usage History" and "Quit App".
Rectangle {
    id: usageView

    implicitWidth: 280
    implicitHeight: content.implicitHeight
    color: ColorResource.ivoryMedium

    component UsageCountBlock: Column {
        property string title
        property string value
        property string subtitle
        property alias valueObjectName: valueText.objectName

        spacing: 6

        Text {
            text: qsTr(parent.title)
            color: ColorResource.cloudMedium
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 12)
        }
        Text {
            id: valueText
            text: parent.value
            color: ColorResource.slateLight
            font: AppFonts.font("GoogleSansFlex120pt-Bold", 36)
        }
        Text {
            text: qsTr(parent.subtitle)
            color: ColorResource.cloudMedium
            font: AppFonts.font("GoogleSansFlex120pt-Regular", 11)
        }
    }

    component UsageActionRow: Item {
        id: row

        property string icon
        property string title
        property bool destructive: false
        signal triggered

        width: parent ? parent.width : 0
        height: 30

        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10

            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                name: row.icon
                color: row.destructive ? ColorResource.miscError : ColorResource.slateLight
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr(row.title)
                color: row.destructive ? ColorResource.miscError : ColorResource.slateLight
                font: AppFonts.font("GoogleSansFlex120pt-Medium", 13)
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: row.triggered()
        }
    }

    component PopoverDivider: Rectangle {
        width: parent ? parent.width : 0
        height: 1
        color: ColorResource.miscBorder
        opacity: 0.6
    }

    Column {
        id: content

        x: 14
        y: 14
        width: parent.width - 28
        spacing: 0

        Item {
            width: parent.width
            height: title.implicitHeight + 10

            Text {
                id: title
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: -5
                text: qsTr("App Usage")
                color: ColorResource.slateLight
                font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 14)
            }
            AppIcon {
                objectName: "refreshUsageButton"
                anchors.right: parent.right
                anchors.verticalCenter: title.verticalCenter
                width: 14
                height: 14
                name: "Regenerate"
                color: ColorResource.cloudMedium

                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -6
                    cursorShape: Qt.PointingHandCursor
                    onClicked: DudavaUsageManager.refreshUsage()
                }
            }
        }

        PopoverDivider {}

        Column {
            topPadding: 10
            spacing: 10

            UsageCountBlock {
                valueObjectName: "usageCount"
                title: "Queries in Last 24h"
                value: String(DudavaUsageManager.currentSessionCount)
                subtitle: "Last 24h"
            }
            UsageCountBlock {
                valueObjectName: "weeklyUsageCount"
                title: "Queries in Last 7 Days"
                value: String(DudavaUsageManager.weeklyCount)
                subtitle: "Last 7d"
            }
        }

        Item {
            width: parent.width
            height: 11

            PopoverDivider {
                anchors.bottom: parent.bottom
            }
        }

        UsageActionRow {
            objectName: "openAppRow"
            icon: "laptop"
            title: "Open App"
            onTriggered: MenuBarActions.openApp()
        }
        UsageActionRow {
            objectName: "usageHistoryRow"
            icon: "Usage History"
            title: "Usage History"
            onTriggered: MenuBarActions.openUsageHistory()
        }
        UsageActionRow {
            objectName: "quitAppRow"
            icon: "right"
            title: "Quit App"
            destructive: true
            onTriggered: MenuBarActions.quitApp()
        }
    }
}
