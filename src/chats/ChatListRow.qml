pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Lanternfox

// One chat of the chats screen: title, relative time and project, and a menu button with the
// chat's actions. The row changes nothing itself: every entry asks the screen.
Item {
    id: row
    objectName: "chatListRow"

    required property string chatId
    // Already "Untitled Chat" for an empty stored title.
    required property string title
    required property string relativeTime
    // "" when the chat is in no project.
    required property string projectName
    required property bool isPinned
    // Raw values of the export formats, in menu order.
    property var exportFormats: []
    property bool showActionsPopover: false
    onShowActionsPopoverChanged: {
        if (showActionsPopover && !popoverLoader.item)
            popoverLoader.setSource(Qt.resolvedUrl("ChatRowActionsPopover.qml"),
                                    { row: row, parent: menuButton });
    }
    readonly property bool isHovered: pointer.containsMouse || menuPointer.containsMouse

    signal tapped
    signal renameRequested
    signal pinRequested
    signal archiveRequested
    signal moveProjectRequested
    signal deleteRequested
    signal exportRequested(string rawFormat)

    height: 66

    Rectangle {
        objectName: "rowHighlight"
        anchors.fill: parent
        radius: 8
        color: ColorResource.withOpacity(ColorResource.slateLight, row.isHovered ? 0.06 : 0)
        Behavior on color {
            ColorAnimation { duration: 120; easing.type: Easing.InOutQuad }
        }
    }

    // The whole row opens the chat; the menu button above it takes its own clicks.
    MouseArea {
        id: pointer
        objectName: "rowArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.tapped()
    }

    Column {
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: menuButton.x - 12 - 8
        spacing: 4

        Text {
            objectName: "rowTitle"
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
            color: ColorResource.slateLight
        }

        Row {
            width: parent.width
            spacing: 6

            Text {
                id: timeText
                objectName: "rowRelativeTime"
                text: row.relativeTime
                textFormat: Text.PlainText
                font: AppFonts.font("GoogleSansFlex120pt-Regular", 11)
                color: ColorResource.cloudMedium
            }
            Text {
                id: dot
                visible: row.projectName !== ""
                text: "•"
                font: timeText.font
                color: ColorResource.cloudMedium
            }
            Text {
                objectName: "rowProjectName"
                visible: row.projectName !== ""
                width: Math.max(0, Math.min(implicitWidth, parent.width - timeText.width - dot.width - 12))
                text: row.projectName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: AppFonts.font("GoogleSansFlex120pt-Medium", 11)
                color: ColorResource.brandBase
            }
        }
    }

    Rectangle {
        id: menuButton
        objectName: "rowMenuButton"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        radius: 8
        color: ColorResource.withOpacity(ColorResource.ivoryMedium, row.isHovered ? 1 : 0)
        // Fades with the row's own fill.
        Behavior on color {
            ColorAnimation { duration: 120; easing.type: Easing.InOutQuad }
        }

        AppIcon {
            anchors.centerIn: parent
            width: 20
            height: 20
            name: "menu"
            color: ColorResource.slateLight
        }

        Loader {
            id: popoverLoader
        }

        MouseArea {
            id: menuPointer
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: row.showActionsPopover = true
        }
    }

    Rectangle {
        x: 12
        anchors.bottom: parent.bottom
        width: parent.width - 24
        height: 0.5
        color: ColorResource.withOpacity(ColorResource.miscBorder, 0.4)
    }
}
