import QtQuick
import QtQuick.Controls
import Lanternfox

// A value picker whose list drops down over the views below it. The list opens and closes
// only by a click on the control or by choosing an option; choosing reports the raw option
// through selected() and the caller passes the new value back in as title.
Item {
    id: dropdown

    property string title
    property var options: []
    property bool isExpanded: false
    property string hoveredOption
    readonly property int rowHeight: 34
    readonly property int listInset: 4
    readonly property int maxListHeight: 240
    readonly property real listHeight: Math.min(dropdown.options.length * dropdown.rowHeight
                                                + 2 * dropdown.listInset, dropdown.maxListHeight)
    readonly property alias popup: list

    signal selected(string option)

    implicitHeight: 38
    z: dropdown.isExpanded ? 10 : 0

    function choose(option) {
        dropdown.selected(option)
        dropdown.isExpanded = false
    }

    Rectangle {
        objectName: "dropdownControl"
        anchors.fill: parent
        radius: 7
        color: ColorResource.ivoryDark
        border.width: 1
        border.color: dropdown.isExpanded ? ColorResource.withOpacity(ColorResource.brandBase, 0.5)
                                          : ColorResource.miscBorder
        // In the same 0.15 s as the chevron's turn and the list's entrance.
        Behavior on border.color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }

        Text {
            objectName: "dropdownTitle"
            x: 12
            width: parent.width - 24 - 16
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr(dropdown.title)
            elide: Text.ElideRight
            maximumLineCount: 1
            font: AppFonts.font("GoogleSansFlex120pt-Regular", 15)
            color: ColorResource.slateLight
        }
        AppIcon {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            name: "chevron.down"
            color: ColorResource.cloudMedium
            rotation: dropdown.isExpanded ? -180 : 0
            Behavior on rotation { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
        }
        TapHandler {
            // Taken alone: a press on it reaches nothing under it.
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: dropdown.isExpanded = !dropdown.isExpanded
        }
    }

    Popup {
        id: list
        objectName: "dropdownList"
        y: 42
        width: dropdown.width
        height: dropdown.listHeight
        padding: 0
        visible: dropdown.isExpanded
        closePolicy: Popup.NoAutoClose
        // Slides down from its top edge while fading in, and leaves the same way; a short way,
        // so it never covers its own control.
        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.OutQuad }
            NumberAnimation { property: "y"; from: 34; to: 42; duration: 150; easing.type: Easing.OutQuad }
        }
        exit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150; easing.type: Easing.OutQuad }
            NumberAnimation { property: "y"; from: 42; to: 34; duration: 150; easing.type: Easing.OutQuad }
        }

        background: Item {
            // The list's inset takes its clicks too: nothing under the list reacts.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                hoverEnabled: true
                onWheel: wheel => wheel.accepted = true
            }
            // Black at 0.35 over a 12-point blur, 4 down.
            CardShadow {
                anchors.fill: parent
                radius: 8
                blur: 12
                offsetY: 4
                strength: 0.35
            }
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: ColorResource.ivoryDark
                border.width: 1
                border.color: ColorResource.miscBorder
            }
        }

        // Qt 6.4's qmllint does not let components use the ids around them.
        // qmllint disable unqualified
        contentItem: ListView {
            id: optionList
            objectName: "dropdownOptions"
            clip: true
            topMargin: dropdown.listInset
            bottomMargin: dropdown.listInset
            boundsBehavior: Flickable.StopAtBounds
            model: dropdown.options
            ScrollBar.vertical: ScrollBar {
                policy: dropdown.options.length * dropdown.rowHeight + 2 * dropdown.listInset > dropdown.maxListHeight
                        ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            // Qt 6.4's qmllint does not let components use the ids around them.
            // qmllint disable unqualified
            delegate: Item {
                id: optionRow
                objectName: "dropdownOption"
                required property string modelData
                readonly property bool isCurrent: optionRow.modelData === dropdown.title
                x: dropdown.listInset
                width: ListView.view.width - 2 * dropdown.listInset
                height: dropdown.rowHeight

                Rectangle {
                    anchors.fill: parent
                    radius: 5
                    color: dropdown.hoveredOption === optionRow.modelData
                           ? ColorResource.withOpacity(ColorResource.slateLight, 0.1) : "transparent"
                }
                Text {
                    x: 12
                    width: parent.width - 24 - 18
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr(optionRow.modelData)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                    color: optionRow.isCurrent ? ColorResource.brandBase : ColorResource.slateLight
                }
                AppIcon {
                    objectName: "dropdownCheckmark"
                    visible: optionRow.isCurrent
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10
                    height: 10
                    name: "checkmark"
                    color: ColorResource.brandBase
                }
                HoverHandler {
                    id: optionHover
                    onHoveredChanged: dropdown.hoveredOption = optionHover.hovered ? optionRow.modelData
                        : (dropdown.hoveredOption === optionRow.modelData ? "" : dropdown.hoveredOption)
                }
                TapHandler {
                    // Taken alone: a press on it reaches nothing under it.
                    gesturePolicy: TapHandler.ReleaseWithinBounds
                    onTapped: dropdown.choose(optionRow.modelData)
                }
            }
        }
    }
}
