import QtQuick
import Lanternfox

// One row of a settings page: the title over its subtitle on the left (both English,
// looked up), the row's control (the children declared inside it) on the right, and a
// 1-point line under it.
Item {
    id: row

    property string title
    property string subtitle
    // Shown as given when set (texts built from a looked-up format).
    property string shownTitle: qsTr(row.title)
    property color background: "transparent"
    default property alias control: controlSlot.data
    // What the row leaves its control beside the title and subtitle at their full width.
    readonly property real controlRoom: row.width - 16 - 16 - 16
                                        - Math.max(rowTitle.implicitWidth, rowSubtitle.implicitWidth)

    width: parent ? parent.width : 0
    height: 40 + 48 + 1

    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: 1
        color: row.background
    }

    Column {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -0.5
        width: row.width - 32 - controlSlot.width - 16
        Text {
            id: rowTitle
            objectName: "settingsRowTitle"
            width: parent.width
            text: row.shownTitle
            elide: Text.ElideRight
            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 14)
            color: ColorResource.slateLight
        }
        Text {
            id: rowSubtitle
            objectName: "settingsRowSubtitle"
            width: parent.width
            text: qsTr(row.subtitle)
            elide: Text.ElideRight
            font: AppFonts.font("GoogleSansFlex120pt-Regular", 12)
            color: ColorResource.cloudMedium
        }
    }

    Item {
        id: controlSlot
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -0.5
        width: childrenRect.width
        height: childrenRect.height
    }

    Rectangle {
        objectName: "settingsRowDivider"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: ColorResource.miscBorder
    }
}
