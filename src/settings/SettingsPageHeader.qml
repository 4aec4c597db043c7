import QtQuick
import Lanternfox

// The title band every settings page opens with: the English title, looked up, centred in a
// 59-point band.
Item {
    id: header

    property string title

    width: parent ? parent.width : 0
    height: 59

    Text {
        objectName: "settingsPageTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 15
        height: header.height - 15 - 11
        verticalAlignment: Text.AlignVCenter
        text: qsTr(header.title)
        font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 14)
        color: ColorResource.slateLight
    }
}
