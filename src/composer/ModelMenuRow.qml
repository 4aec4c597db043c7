import QtQuick
import Lanternfox

// One model of the composer's model menu: name and summary, a check mark on the model in use.
Item {
    id: row

    // {id, displayName, summary}
    property var model
    property bool isSelected: false
    readonly property bool isHovered: pointer.containsMouse

    signal action

    implicitWidth: 274
    implicitHeight: 52
    height: 52

    // The highlight is the text colour at 0.1: white at 0.1 vanished on the light surface.
    Rectangle {
        objectName: "rowFill"
        anchors.fill: parent
        radius: 9
        color: (row.isHovered || row.isSelected) ? ColorResource.withOpacity(ColorResource.slateLight, 0.1)
                                                 : "transparent"
        Behavior on color {
            ColorAnimation { duration: 120; easing.type: Easing.InOutQuad }
        }
    }

    AppIcon {
        id: layersIcon
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        name: "layers"
        color: row.isSelected ? ColorResource.brandBase : ColorResource.cloudMedium
    }

    Column {
        x: 10 + 16 + 10
        anchors.verticalCenter: parent.verticalCenter
        width: row.width - x - 10 - (check.visible ? 24 : 0)
        spacing: 2
        Text {
            textFormat: Text.PlainText
            objectName: "modelName"
            width: parent.width
            elide: Text.ElideRight
            text: row.model ? row.model.displayName : ""
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 13)
            color: ColorResource.slateLight
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            elide: Text.ElideRight
            text: row.model ? qsTr(row.model.summary) : ""
            font: AppFonts.font("GoogleSansFlex120pt-Regular", 11)
            color: ColorResource.cloudMedium
        }
    }

    AppIcon {
        id: check
        objectName: "selectedMark"
        visible: row.isSelected
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        name: "checkmark.circle.fill"
        color: ColorResource.brandBase
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.action()
    }
}
