import QtQuick
import Lanternfox

// One navigation entry of the sidebar: a leading view, the title (an English text, looked up
// here), an optional trailing view, the selected look and a hover highlight. The views are
// items the row places; the row handles no taps, the sidebar puts its own handler inside it.
//     SidebarRow { title: "Projects"; leftView: AppIcon { ... }; isSelected: ... }
Item {
    id: row

    property string title
    property Item leftView
    property Item rightView
    property bool isSelected: false
    readonly property bool isHovered: hover.hovered

    implicitWidth: 216
    implicitHeight: 34
    height: 34

    HoverHandler {
        id: hover
    }

    Rectangle {
        objectName: "rowBackground"
        anchors.fill: parent
        radius: 6
        color: row.isSelected ? ColorResource.brandBase
                              : ColorResource.withOpacity(ColorResource.slateLight,
                                                          row.isHovered ? 0.08 : 0)
        Behavior on color {
            enabled: !row.isSelected
            ColorAnimation { duration: 120; easing.type: Easing.InOutQuad }
        }
    }

    Item {
        id: leading
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: row.leftView ? row.leftView.width : 0
        height: row.leftView ? row.leftView.height : 0
        children: row.leftView ? [row.leftView] : []
    }

    Text {
        textFormat: Text.PlainText
        id: label
        objectName: "rowTitle"
        x: leading.x + leading.width + 8
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, (row.rightView ? trailing.x - 8 : row.width - 8) - x)
        height: 18
        verticalAlignment: Text.AlignVCenter
        text: qsTr(row.title)
        font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
        // Shrinks down to half its size before it is cut.
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 7
        elide: Text.ElideRight
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        color: row.isSelected ? ColorResource.miscWhite : ColorResource.slateLight
    }

    Item {
        id: trailing
        objectName: "rowTrailing"
        x: row.width - 8 - width
        anchors.verticalCenter: parent.verticalCenter
        width: row.rightView ? row.rightView.width : 0
        height: row.rightView ? row.rightView.height : 0
        children: row.rightView ? [row.rightView] : []
        opacity: row.isSelected || row.isHovered ? 1 : 0.6
        Behavior on opacity {
            NumberAnimation { duration: 120; easing.type: Easing.InOutQuad }
        }
    }
}
