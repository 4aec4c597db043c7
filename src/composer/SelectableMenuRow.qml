import QtQuick
import Lanternfox

// A choice of a composer menu; the current one keeps its highlight, which alone shows it.
Item {
    id: row

    property string icon
    // English text; the row looks it up.
    property string title
    // The current choice.
    property bool isSelected: false
    readonly property bool isHovered: pointer.containsMouse

    signal action

    implicitWidth: 8 + 16 + 10 + label.implicitWidth + 8
    implicitHeight: 34
    height: 34

    // The text colour at 0.1, seen in both appearances (white at 0.1 vanished on light).
    Rectangle {
        objectName: "rowFill"
        anchors.fill: parent
        radius: 8
        color: (row.isHovered || row.isSelected) ? ColorResource.withOpacity(ColorResource.slateLight, 0.1) : "transparent"
        Behavior on color {
            ColorAnimation { duration: 120; easing.type: Easing.InOutQuad }
        }
    }

    AppIcon {
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        name: row.icon
        color: ColorResource.cloudMedium
    }

    Text {
        textFormat: Text.PlainText
        id: label
        x: 8 + 16 + 10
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
