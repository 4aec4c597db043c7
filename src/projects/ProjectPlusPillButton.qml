import QtQuick
import Lanternfox

// The plus pill of the projects screens: "Plus" and the looked-up title on a dark pill.
Rectangle {
    id: pill

    property string title

    signal clicked

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 16
    width: implicitWidth
    height: implicitHeight
    radius: 8
    color: ColorResource.slateLight

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            name: "Plus"
            color: ColorResource.ivoryDark
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr(pill.title)
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
            color: ColorResource.ivoryDark
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: pill.clicked()
    }
}
