import QtQuick
import Lanternfox

// One suggested prompt of the empty chat: shown in the interface language, and on a click
// hands the English text to action().
Item {
    id: row

    // English text.
    property string text
    readonly property bool isHovered: pointer.containsMouse
    // 0 at rest, 1 hovered: the fill, the text and icon colours and the arrow all follow it,
    // so they change together inside one animation.
    property real hoverProgress: row.isHovered ? 1 : 0
    Behavior on hoverProgress {
        NumberAnimation {
            objectName: "suggestionHoverAnimation"
            duration: 100
            easing.type: Easing.InOutQuad
        }
    }
    readonly property color tint: row.mix(ColorResource.cloudLight, ColorResource.slateLight)

    function mix(from: color, to: color): color {
        const t = row.hoverProgress
        return Qt.rgba(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
                       from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t)
    }

    signal action

    implicitHeight: 40
    height: 40

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: row.mix(Qt.rgba(ColorResource.ivoryMedium.r, ColorResource.ivoryMedium.g,
                               ColorResource.ivoryMedium.b, 0), ColorResource.ivoryMedium)
    }

    AppIcon {
        id: leading
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        name: "Regenerate"
        color: row.tint
    }

    Text {
        textFormat: Text.PlainText
        objectName: "suggestionText"
        anchors.left: leading.right
        anchors.leftMargin: 10
        anchors.right: trailing.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr(row.text)
        elide: Text.ElideRight
        maximumLineCount: 1
        font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
        color: row.tint
    }

    AppIcon {
        id: trailing
        objectName: "suggestionArrow"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        name: "arrow"
        color: row.tint
        opacity: row.hoverProgress
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.action()
    }
}
