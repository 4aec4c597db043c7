import QtQuick
import Lanternfox

// The tray popover's content. Until the usage statistics build their own view here, it shows
// the app icon and the number of queries of the last 24 hours.
Rectangle {
    id: usageView

    implicitWidth: 280
    implicitHeight: 400
    color: ColorResource.ivoryDark
    border.color: ColorResource.miscBorder
    border.width: 1

    Column {
        anchors.centerIn: parent
        spacing: 12

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 48
            name: "icon"
        }

        Text {
            objectName: "usageCount"
            anchors.horizontalCenter: parent.horizontalCenter
            text: DudavaUsageManager.currentSessionCount
            color: ColorResource.slateLight
            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 32)
        }
    }
}
