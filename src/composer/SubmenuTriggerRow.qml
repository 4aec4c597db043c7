import QtQuick
import Lanternfox

// A composer menu entry that opens a submenu; highlighted while its submenu is open.
Item {
    id: row

    property string icon
    // English text; the row looks it up.
    property string title
    // Its submenu is open.
    property bool isActive: false
    readonly property bool isHovered: pointer.containsMouse
    // Its submenu (a ComposerPopup): a press on this row that closed it does not reopen it.
    property var submenu: null

    signal action

    implicitWidth: 10 + 15 + 10 + label.implicitWidth + 10 + 21
    implicitHeight: 36
    height: 36

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: (row.isHovered || row.isActive) ? ColorResource.withOpacity(ColorResource.slateLight, 0.1) : ColorResource.withOpacity(ColorResource.slateLight, 0.00000001)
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

    AppIcon {
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 11
        height: 11
        name: "chevron.right"
        color: ColorResource.cloudMedium
    }
    // The whole row takes the click, also its empty part.
    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        property bool pressClosedMenu: false
        onPressed: pointer.pressClosedMenu = row.submenu !== null && row.submenu.closedByThisPress()
        onClicked: {
            if (!pointer.pressClosedMenu)
                row.action();
        }
    }
}
