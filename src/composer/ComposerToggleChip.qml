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
    property int iconSize: 20
    readonly property bool hovered: area.containsMouse
    // 0 to 1: switching on or off fades over 0.15 s, the pointer's hover over 0.12 s.
    property real activeProgress: chip.active ? 1 : 0
    Behavior on activeProgress { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
    property real hoverProgress: chip.hovered ? 1 : 0
    Behavior on hoverProgress { NumberAnimation { duration: 120; easing.type: Easing.InOutQuad } }
    readonly property color content: chip.mix(chip.mix(ColorResource.cloudMedium, ColorResource.slateLight,
                                                       chip.hoverProgress),
                                              ColorResource.brandBase, chip.activeProgress)

    function mix(from: color, to: color, t: real): color {
        return Qt.rgba(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
                       from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t)
    }

    signal clicked

    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    width: visible ? contentRow.implicitWidth + 12 : 0
    height: 32
    radius: 8
    color: chip.mix(chip.mix(ColorResource.ivoryMedium, ColorResource.ivoryDark, chip.hoverProgress),
                    ColorResource.opacityBase10, chip.activeProgress)

    Row {
        id: contentRow
        anchors.centerIn: parent
        spacing: 5
        AppIcon {
            objectName: "chipIcon"
            anchors.verticalCenter: parent.verticalCenter
            width: chip.iconSize
            height: chip.iconSize
            name: chip.icon
            color: chip.content
        }
        Text {
            objectName: "chipTitle"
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
