import QtQuick
import Lanternfox

// The "Sources" block under an answer: a header and one sideways-scrolling row of numbered
// cards, in the order the backend gave them. Takes no room without citations.
Item {
    id: root

    // List of {url, title, cited_text}.
    property var citations
    readonly property int count: root.citations ? root.citations.length : 0

    implicitHeight: root.count > 0 ? column.implicitHeight : 0
    visible: root.count > 0

    Column {
        id: column
        width: root.width
        spacing: 8

        Row {
            objectName: "sourcesHeader"
            spacing: 5

            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                name: "globe"
                color: ColorResource.cloudMedium
            }
            Text {
                textFormat: Text.PlainText
                objectName: "sourcesTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Sources")
                font: AppFonts.font("GoogleSansFlex120pt-Medium", 11)
                color: ColorResource.cloudMedium
            }
        }

        Flickable {
            id: scroller
            objectName: "citationRow"
            width: parent.width
            height: cards.implicitHeight + 4
            contentWidth: cards.implicitWidth + 4
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentWidth > width
            clip: true

            Row {
                id: cards
                x: 2
                y: 2
                spacing: 8

                Repeater {
                    model: root.count > 0 ? root.citations : []
                    // Numbered by position, so equal addresses still get a card each.
                    delegate: Item {
                        id: slot
                        required property int index
                        required property var modelData
                        width: card.width
                        height: card.height
                        CitationCard {
                            id: card
                            index: slot.index + 1
                            citation: slot.modelData
                        }
                    }
                }
            }
        }
    }
}
