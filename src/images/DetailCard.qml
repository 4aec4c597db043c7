import QtQuick
import Lanternfox

// A titled card of the viewer's details.
Rectangle {
    id: card
    property string title
    default property alias content: body.data
    // The card's height beside its content's.
    readonly property real chromeHeight: 24 + titleText.implicitHeight + column.spacing

    implicitHeight: column.implicitHeight + 24
    radius: 8
    color: ColorResource.ivoryMedium

    Column {
        id: column
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 10
        Text {
            id: titleText
            text: card.title
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 15)
            color: ColorResource.cloudMedium
        }
        Item {
            id: body
            width: parent.width
            // Follows its content both ways (childrenRect does not shrink when a child does).
            height: {
                let bottom = 0;
                for (let i = 0; i < body.children.length; ++i)
                    bottom = Math.max(bottom, body.children[i].y + body.children[i].height);
                return bottom;
            }
        }
    }
}
