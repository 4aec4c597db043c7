pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Lanternfox

// The searchable list of interface languages, opened from the language row. Every opening
// starts with an empty search; a click on a language switches to it, stores it and closes.
// While open it holds the keyboard, its search field typing, and gives it back to where it was
// when it goes (KeyboardHold, as every layer does).
Popup {
    id: popover

    required property LanguagePickerModel model

    width: 260
    height: Math.min(320, 57 + (list.count === 0 ? 90 : list.contentHeight + 8))
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

    onAboutToShow: searchField.text = ""

    // In the popup's own item, which background and content share; it goes before the popup
    // leaves the window, while the keyboard can still be handed back.
    KeyboardHold {
        parent: popover.background ? popover.background.parent : null
        active: popover.opened
    }

    background: Rectangle {
        radius: 12
        color: ColorResource.ivoryMedium
        border.width: 1
        border.color: ColorResource.miscBorder
    }

    Connections {
        target: popover.model
        function onChosen() {
            popover.close();
        }
    }

    contentItem: Column {
        objectName: "languagePicker"

        Item {
            width: popover.width
            height: 56

            Rectangle {
                x: 10
                y: 10
                width: parent.width - 20
                height: 36
                radius: 8
                color: ColorResource.ivoryDark

                AppIcon {
                    id: glass
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    name: "search"
                    color: ColorResource.cloudMedium
                }

                TextInput {
                    id: searchField
                    objectName: "languageSearchField"
                    anchors.left: glass.right
                    anchors.leftMargin: 8
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    clip: true
                    // The field the held keyboard goes to, at every opening.
                    focus: popover.opened
                    font: AppFonts.font("GoogleSansFlex120pt-Regular", 13)
                    color: ColorResource.slateLight
                    onTextChanged: popover.model.searchText = text

                    Text {
                        anchors.fill: parent
                        visible: searchField.text.length === 0
                        text: qsTr("Search language...")
                        font: searchField.font
                        color: ColorResource.cloudMedium
                    }
                }
            }
        }

        Rectangle {
            width: popover.width
            height: 1
            color: ColorResource.miscBorder
        }

        Item {
            width: popover.width
            height: popover.height - 57

            ListView {
                id: list
                objectName: "languageList"
                x: 8
                width: parent.width - 16
                height: parent.height - 8
                y: 4
                clip: true
                model: popover.model
                // No rows built ahead: they are built in the window's spare time, and each
                // keystroke gives the list anew, which would cut them off half built.
                cacheBuffer: 0
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                }

                delegate: Rectangle {
                    id: languageRow

                    required property string flag
                    required property string name
                    required property string code
                    required property bool isSelected

                    objectName: "languageRow_" + code
                    width: ListView.view.width
                    height: 38
                    radius: 8
                    color: rowPointer.containsMouse ? ColorResource.ivoryDark : ColorResource.ivoryMedium
                    Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.InOutQuad } }

                    Text {
                        id: flagText
                        objectName: "languageFlag"
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: languageRow.flag
                        font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                    }

                    Text {
                        objectName: "languageName"
                        anchors.left: flagText.right
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: languageRow.name
                        font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                        color: ColorResource.slateLight
                    }

                    AppIcon {
                        objectName: "languageCheckmark"
                        visible: languageRow.isSelected
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        name: "checkmark"
                        color: ColorResource.brandBase
                    }

                    MouseArea {
                        id: rowPointer
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: popover.model.choose(languageRow.code)
                    }
                }
            }

            Column {
                objectName: "languageEmptyState"
                visible: list.count === 0
                y: 24
                width: parent.width
                spacing: 8

                AppIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 20
                    height: 20
                    name: "search"
                    color: ColorResource.cloudMedium
                }

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("No results found")
                    font: AppFonts.font("GoogleSansFlex120pt-Regular", 13)
                    color: ColorResource.cloudMedium
                }
            }
        }
    }
}
