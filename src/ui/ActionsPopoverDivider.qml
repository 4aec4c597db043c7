import QtQuick
import Lanternfox

// The line between groups of an actions popover's rows: a hairline with 6 points above and
// below, as wide as its user makes it (the popover's width).
Item {
    id: divider

    // The border colour, faded as most popovers draw it.
    property color lineColor: ColorResource.withOpacity(ColorResource.miscBorder, 0.35)

    implicitHeight: 13

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 1
        color: divider.lineColor
    }
}
