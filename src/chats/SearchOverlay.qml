import QtQuick
import Lanternfox

// Placeholder until the search palette is built. The root view shows it while the palette
// flag is on and binds isPresented to that flag; the palette closes itself by emitting
// dismiss(animated): true fades it out over 0.15 s (a click on its backdrop), false closes it
// at once (before opening a chat or starting a new one).
Item {
    id: palette
    objectName: "searchOverlay"

    required property bool isPresented
    property string searchText: ""
    property var allChats: []

    signal dismiss(bool animated)

    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: ColorResource.withOpacity(ColorResource.miscBlack, 0.4)
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onClicked: palette.dismiss(true)
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: 480
        height: 120
        radius: 16
        color: ColorResource.ivoryMedium
        border.color: ColorResource.miscBorder
        Text {
            anchors.centerIn: parent
            text: "SearchOverlay"
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
            color: ColorResource.cloudLight
        }
    }
}
