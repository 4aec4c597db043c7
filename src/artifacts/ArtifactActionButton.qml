import QtQuick
import Lanternfox

// A labelled button of the artifacts screen in one of three colour schemes. The caller
// disables it with `enabled`; it then ignores clicks and hover and is drawn dimmed.
Item {
    id: button

    enum Style { Primary, Secondary, Destructive }

    property string title
    property string icon
    property int style: ArtifactActionButton.Style.Secondary
    property bool isHovered: false

    signal clicked

    readonly property color fillColor: button.style === ArtifactActionButton.Style.Primary
                                       ? ColorResource.brandBase
                                       : button.style === ArtifactActionButton.Style.Destructive
                                         ? ColorResource.miscError : ColorResource.slateLight
    readonly property color labelColor: button.style === ArtifactActionButton.Style.Secondary
                                        ? ColorResource.ivoryDark : ColorResource.miscWhite
    readonly property real hoveredOpacity: button.style === ArtifactActionButton.Style.Secondary ? 0.85 : 0.9

    implicitWidth: row.implicitWidth + 28
    implicitHeight: 30
    // The whole label, its fill included, dims while disabled.
    opacity: button.enabled ? 1 : 0.55

    Rectangle {
        objectName: "actionButtonFill"
        anchors.fill: parent
        radius: 7
        color: button.fillColor
        opacity: button.isHovered ? button.hoveredOpacity : 1
        Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 7

        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            name: button.icon
            color: button.labelColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr(button.title)
            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 13)
            color: button.labelColor
        }
    }

    HoverHandler {
        id: hover
        enabled: button.enabled
        onHoveredChanged: button.isHovered = hover.hovered && button.enabled
    }
    onEnabledChanged: if (!button.enabled) button.isHovered = false

    TapHandler {
        // Taken alone: a press on it reaches nothing under it.
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: button.clicked()
    }
}
