pragma ComponentBehavior: Bound
import QtQuick
import Lanternfox

// Stand-in for the sources block until the real view is merged: a header and one line per
// source. Nothing to lay out without sources.
Item {
    id: sources

    property var citations: []

    readonly property int sourceCount: sources.citations ? sources.citations.length : 0

    visible: sources.sourceCount > 0
    implicitHeight: sources.sourceCount > 0 ? column.height : 0

    Column {
        id: column
        width: sources.width
        spacing: 8

        Text {
            text: "Sources"
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 11)
            color: ColorResource.cloudMedium
        }

        Repeater {
            model: sources.citations
            delegate: Text {
                required property var modelData
                required property int index
                width: column.width
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: (index + 1) + "  " + (modelData.title ? modelData.title : modelData.url)
                font: AppFonts.font("GoogleSansFlex120pt-Medium", 12)
                color: ColorResource.cloudMedium
            }
        }
    }
}
