import QtQuick
import Lanternfox

// One numbered source of an answer: the host of its address, its title and, while the
// pointer is over it, an arrow. A click opens a web address in the default browser.
Item {
    id: card
    objectName: "citationCard"

    // 1-based number of the source.
    property int index
    // {url, title, cited_text}
    property var citation
    readonly property bool isHovered: pointer.containsMouse
    readonly property alias displayTitle: logic.displayTitle
    readonly property alias host: logic.host

    width: 180
    implicitWidth: 180
    implicitHeight: label.implicitHeight + 16
    height: implicitHeight

    CitationCardViewModel {
        id: logic
        citation: card.citation ? card.citation : ({})
        index: card.index
    }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: ColorResource.ivoryMedium
        border.width: 1
        border.color: ColorResource.miscBorder
    }

    Column {
        id: label
        x: 10
        y: 8
        width: card.width - 20
        spacing: 4

        Item {
            width: parent.width
            height: 16

            Rectangle {
                id: badge
                width: 16
                height: 16
                radius: 8
                color: ColorResource.withOpacity(ColorResource.brandBase, 0.15)
                Text {
                    objectName: "citationNumber"
                    anchors.centerIn: parent
                    text: logic.number
                    textFormat: Text.PlainText
                    font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 10)
                    color: ColorResource.brandBase
                }
            }

            Text {
                objectName: "citationHost"
                anchors.left: badge.right
                anchors.leftMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, arrow.x - 4 - x)
                visible: logic.host !== ""
                text: logic.host
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: AppFonts.font("GoogleSansFlex120pt-Regular", 10)
                color: ColorResource.cloudMedium
            }

            AppIcon {
                id: arrow
                objectName: "citationArrow"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10
                name: "arrow"
                color: ColorResource.cloudMedium
                opacity: card.isHovered ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.InOutQuad } }
            }
        }

        Text {
            objectName: "citationTitle"
            width: parent.width
            text: logic.displayTitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 12)
            // White on the light card would vanish: the strongest text colour serves there.
            color: !card.isHovered ? ColorResource.cloudMedium
                                   : ColorResource.dark ? ColorResource.miscWhite : ColorResource.slateLight
            Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.InOutQuad } }
        }
    }

    MouseArea {
        id: pointer
        objectName: "citationCardButton"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: logic.open()
    }
}
