import QtQuick
import Lanternfox

// A plain command of a composer menu.
Item {
    id: row

    property string icon
    // English text; the row looks it up.
    property string title

    readonly property bool isHovered: pointer.containsMouse

    signal action

    implicitWidth: 10 + 15 + 10 + label.implicitWidth + 10 + 0
    implicitHeight: 36
    height: 36

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: row.isHovered ? ColorResource.withOpacity(ColorResource.slateLight, 0.1) : ColorResource.withOpacity(ColorResource.slateLight, 0.00000001)
        Behavior on color {
            ColorAnimation { duration: 120; easing.type: Easing.InOutQuad }
        }
    }

    AppIcon {
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 15
        height: 15
        name: row.icon
        color: ColorResource.cloudMedium
    }

    Text {
        textFormat: Text.PlainText
        id: label
        x: 10 + 15 + 10
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr(row.title)
        font: AppFonts.font("GoogleSansFlex120pt-Medium", 13)
        color: ColorResource.slateLight
    }

    // The whole row takes the click, also its empty part.
    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.action()
    }
}
