import QtQuick
import Lanternfox

// Stand-in for the attachment tile until the real view is merged: an 80 by 80 tile with the
// kind of file.
Rectangle {
    id: tile

    property var attachment

    width: 80
    height: 80
    implicitWidth: 80
    implicitHeight: 80
    radius: 8
    color: ColorResource.cloudDark

    Column {
        anchors.centerIn: parent
        spacing: 4
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 20
            height: 20
            name: "attachment"
            color: ColorResource.cloudMedium
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: tile.attachment && tile.attachment.isPDF ? "PDF" : "FILE"
            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 10)
            color: ColorResource.cloudMedium
        }
    }
}
