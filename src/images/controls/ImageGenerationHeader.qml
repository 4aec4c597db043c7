import QtQuick
import Lanternfox

// The image screen's header: the title centred whatever the side views are, with optional
// leading and trailing views at the edges drawn over it.
Item {
    id: header
    property string title
    property alias leading: leadingSlot.data
    property alias trailing: trailingSlot.data

    implicitHeight: 48

    Text {
        objectName: "headerTitle"
        anchors.centerIn: parent
        text: header.title
        textFormat: Text.PlainText
        font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 15)
        color: ColorResource.slateLight
    }
    // Rows: a hidden view takes no room.
    Row {
        id: leadingSlot
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
    }
    Row {
        id: trailingSlot
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
    }
}
