import QtQuick
import Lanternfox

// The image screen's header row: a title with optional leading and trailing views.
Item {
    id: header
    property string title
    property alias leading: leadingSlot.data
    property alias trailing: trailingSlot.data

    implicitHeight: 52

    Row {
        id: leadingRow
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        // Rows: a hidden view takes no room.
        Row {
            id: leadingSlot
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "headerTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: header.title
            textFormat: Text.PlainText
            font: AppFonts.font("GoogleSansFlex120pt-Bold", 20)
            color: ColorResource.slateLight
        }
    }
    Row {
        id: trailingSlot
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
    }
}
