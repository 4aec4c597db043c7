import QtQuick
import Lanternfox

// A switch of the control row (web search, context): accent colours while on.
Rectangle {
    id: chip

    property string icon
    // English; looked up here.
    property string title
    property bool active: false
    // Looked up by the caller.
    property string tooltip
    readonly property bool hovered: area.containsMouse
    readonly property color content: chip.active ? ColorResource.brandBase
                                                 : chip.hovered ? ColorResource.slateLight : ColorResource.cloudMedium

    signal clicked

    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    width: visible ? contentRow.implicitWidth + 12 : 0
    height: 32
    radius: 8
    color: chip.active ? ColorResource.opacityBase10 : chip.hovered ? ColorResource.ivoryDark : ColorResource.ivoryMedium
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.InOutQuad } }

    Row {
        id: contentRow
        anchors.centerIn: parent
        spacing: 5
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: chip.icon
            color: chip.content
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr(chip.title)
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 12)
            color: chip.content
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: chip.clicked()
    }
    InstantTooltip { text: chip.tooltip; delay: 0.1 }
}
