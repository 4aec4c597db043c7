import QtQuick
import Lanternfox

// The rounded action button of the viewer and the reference preview, in the primary,
// secondary or outlineDestructive style. The title is shown as given.
Rectangle {
    id: pill
    property string title
    property string icon
    property string pillStyle: "primary"
    signal clicked

    readonly property color foreground: pillStyle === "primary" ? ColorResource.miscWhite
                                        : pillStyle === "secondary" ? ColorResource.ivoryDark
                                        : ColorResource.miscError
    implicitWidth: Math.max(152, row.implicitWidth + 48)
    implicitHeight: 46
    radius: 8
    // The primary pill's hover dims its fill only, never its text.
    color: pillStyle === "primary" ? ColorResource.withOpacity(ColorResource.brandBase, hover.hovered ? 0.92 : 1)
           : pillStyle === "secondary" ? ColorResource.slateLight
           : (hover.hovered ? ColorResource.ivoryMedium : ColorResource.ivoryDark)
    border.width: pillStyle === "outlineDestructive" ? 1 : 0
    border.color: ColorResource.miscError
    // The hovered look comes and goes over 0.12 s.
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: 15
            name: pill.icon
            color: pill.foreground
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.title
            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 14)
            color: pill.foreground
        }
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    InstantTooltip {
        text: pill.title
        look: InstantTooltipLook.Floating
    }
    TapHandler {
        // Taken alone: a press on the control reaches nothing under it.
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: pill.clicked()
    }
}
