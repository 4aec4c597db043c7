import QtQuick
import Lanternfox

// One pasted text as a card: icon, title, counts line and, when removable, a remove button at
// the trailing edge. A click anywhere but on the remove button is a tap. The owner sets the
// width; the card fills it.
Item {
    id: card

    // {id, title, content, characterCount, wordCount, lineCount}
    property var attachment
    property bool removable: false
    readonly property bool isHovered: cardHover.hovered
    readonly property bool removeHovered: card.removable && removeHover.hovered
    readonly property string metadataLabel: PastedTextFormat.metadataLabelFor(card.attachment)

    signal tap
    signal remove

    implicitWidth: texts.x + Math.max(title.implicitWidth, counts.implicitWidth)
                   + (card.removable ? 10 + removeButton.width : 0) + 12
    implicitHeight: Math.max(28, texts.implicitHeight) + 20

    Rectangle {
        objectName: "cardBackground"
        anchors.fill: parent
        radius: 10
        color: ColorResource.withOpacity(ColorResource.slateLight, card.isHovered ? 0.1 : 0.05)
        border.width: 1
        border.color: ColorResource.withOpacity(ColorResource.slateLight, 0.1)
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.InOutQuad } }
    }

    HoverHandler { id: cardHover }

    MouseArea {
        objectName: "cardBody"
        anchors.fill: parent
        onClicked: card.tap()
    }

    Item {
        id: icon
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 28
        AppIcon {
            anchors.centerIn: parent
            width: 22
            height: 22
            name: "doc.text.fill"
            color: ColorResource.brandBase
        }
    }

    Column {
        id: texts
        anchors.left: icon.right
        anchors.leftMargin: 10
        anchors.right: card.removable ? removeButton.left : parent.right
        anchors.rightMargin: card.removable ? 10 : 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            id: title
            objectName: "cardTitle"
            width: parent.width
            text: card.attachment ? (card.attachment.title || "") : ""
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 13)
            color: ColorResource.slateLight
        }
        Text {
            id: counts
            objectName: "cardCounts"
            width: parent.width
            text: card.metadataLabel
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font: AppFonts.font("GoogleSansFlex120pt-Regular", 11)
            color: ColorResource.cloudMedium
        }
    }

    Item {
        id: removeButton
        objectName: "removeButton"
        visible: card.removable
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 22
        height: 22

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: ColorResource.withOpacity(ColorResource.slateLight, card.removeHovered ? 0.1 : 0)
            Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.InOutQuad } }
        }
        AppIcon {
            anchors.centerIn: parent
            width: 16
            height: 16
            name: "xmark.bold"
            color: card.removeHovered ? ColorResource.slateLight : ColorResource.cloudMedium
            Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.InOutQuad } }
        }
        HoverHandler { id: removeHover }
        MouseArea {
            anchors.fill: parent
            onClicked: card.remove()
        }
    }
}
