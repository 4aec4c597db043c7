import QtQuick
import Lanternfox

// The small card of a hovered chart point or heatmap day: a time line and one metric row.
Rectangle {
    id: card

    property string timestampText
    property string sessionText

    implicitWidth: Math.max(170, content.implicitWidth + 24)
    implicitHeight: content.implicitHeight + 24
    radius: 10
    color: ColorResource.ivoryDark
    border.color: ColorResource.miscBorder
    border.width: 1

    Column {
        id: content

        x: 12
        y: 12
        spacing: 10

        Text {
            objectName: "hoverTimestamp"
            text: qsTr(card.timestampText)
            color: ColorResource.cloudMedium
            font: AppFonts.font("GoogleSansFlex120pt-Regular", 13)
        }
        Row {
            spacing: 8

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: ColorResource.brandBase
            }
            Text {
                objectName: "hoverSessionText"
                anchors.verticalCenter: parent.verticalCenter
                text: card.sessionText
                color: ColorResource.slateLight
                font: AppFonts.font("GoogleSansFlex120pt-Medium", 12)
            }
        }
    }
}
