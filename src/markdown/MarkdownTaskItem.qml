import QtQuick
import Lanternfox

// An item of a task list: a check box, ticked when done, in the indent; its blocks beside it.
MarkdownColumn {
    id: taskItem

    property bool tight: false
    property int task
    readonly property bool done: taskItem.task === MarkdownBlockModel.DoneTask

    leftPadding: taskItem.theme.listIndent
    spacing: taskItem.tight ? taskItem.theme.tightSpacing : taskItem.theme.blockSpacing

    // The height of the first line, to centre the box on.
    FontMetrics {
        id: lineMetrics
        font: taskItem.theme.font
    }

    Rectangle {
        readonly property real side: Math.round(taskItem.theme.pixelSize * 0.9)
        objectName: taskItem.done ? "markdownTaskDone" : "markdownTaskOpen"
        width: side
        height: side
        x: taskItem.theme.listIndent - 6 - side
        y: Math.round((lineMetrics.height - side) / 2)
        radius: 3
        color: taskItem.done ? taskItem.theme.linkColor : "transparent"
        border.width: taskItem.done ? 0 : 1
        border.color: taskItem.theme.secondaryTextColor

        Text {
            anchors.centerIn: parent
            visible: taskItem.done
            text: "\u2713"
            color: "white"
            font.pixelSize: parent.side - 2
            font.bold: true
        }
    }
}
