import QtQuick
import Lanternfox

// One tool of the sidebar list: title, subtitle and a chevron. A disabled row ignores clicks
// and hover and is drawn at half opacity.
Item {
    id: row

    property string toolTitle
    property string toolSubtitle
    property bool isSelected: false
    property bool isDisabled: false
    property bool isHovered: false

    signal activated

    implicitHeight: 76

    Rectangle {
        objectName: "toolRowFill"
        anchors.fill: parent
        radius: 7
        color: row.isSelected ? ColorResource.brandBase
                              : row.isHovered ? ColorResource.withOpacity(ColorResource.slateLight, 0.08)
                                              : "transparent"
        opacity: row.isDisabled ? 0.5 : 1
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }

    Row {
        x: 12
        width: row.width - 24
        height: row.height
        spacing: 8
        opacity: row.isDisabled ? 0.5 : 1

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - chevron.width - 8
            spacing: 4
            Text {
                objectName: "toolRowTitle"
                width: parent.width
                text: qsTr(row.toolTitle)
                elide: Text.ElideRight
                maximumLineCount: 1
                font: AppFonts.font("GoogleSansFlex120pt-Medium", 15)
                color: row.isSelected ? ColorResource.miscWhite : ColorResource.slateLight
            }
            Text {
                width: parent.width
                text: qsTr(row.toolSubtitle)
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
                font: AppFonts.font("GoogleSansFlex120pt-Regular", 13)
                color: row.isSelected ? ColorResource.withOpacity(ColorResource.miscWhite, 0.82)
                                      : ColorResource.cloudMedium
            }
        }
        AppIcon {
            id: chevron
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            name: "chevron.right"
            color: row.isSelected ? ColorResource.miscWhite : ColorResource.cloudMedium
        }
    }

    Rectangle {
        visible: !row.isSelected
        x: 12
        width: row.width - 24
        height: 1
        anchors.bottom: parent.bottom
        color: ColorResource.miscBorder
    }

    HoverHandler {
        id: hover
        enabled: !row.isDisabled
        onHoveredChanged: row.isHovered = hover.hovered && !row.isDisabled
    }
    onIsDisabledChanged: if (row.isDisabled) row.isHovered = false

    TapHandler {
        // Taken alone: a press on it reaches nothing under it.
        gesturePolicy: TapHandler.ReleaseWithinBounds
        enabled: !row.isDisabled
        onTapped: row.activated()
    }
}
