import QtQuick
import Lanternfox

// The settings screen: the sections and "Quit App" in a 232-point column, a rule, and the
// page of the section the state object names. A page is built afresh whenever the section
// changes (so its search, lists and dialogs start over) and kept when the same row is
// clicked again.
Item {
    id: screen
    objectName: "settingsView"

    component SidebarRow: Rectangle {
        id: sectionRow

        property int option
        property string title
        readonly property bool isSelected: MainViewModel.settingsSidebarOption === sectionRow.option
        readonly property bool isHovering: pointer.containsMouse

        objectName: "settingsSidebarRow"
        width: parent ? parent.width : 0
        height: 18 + 16
        radius: 8
        color: sectionRow.isHovering || sectionRow.isSelected ? ColorResource.ivoryDark
                                                              : ColorResource.ivoryMedium

        AppIcon {
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            name: sectionRow.title
            color: ColorResource.slateLight
        }

        Text {
            objectName: "settingsSidebarRowTitle"
            x: 8 + 18 + 8
            anchors.verticalCenter: parent.verticalCenter
            width: sectionRow.width - x - 8
            elide: Text.ElideRight
            text: qsTr(sectionRow.title)
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 12)
            color: sectionRow.isHovering || sectionRow.isSelected ? ColorResource.slateLight
                                                                  : ColorResource.cloudMedium
        }

        MouseArea {
            id: pointer
            anchors.fill: parent
            hoverEnabled: true
            onClicked: MainViewModel.settingsSidebarOption = sectionRow.option
        }
    }

    Rectangle {
        id: sidebar
        objectName: "settingsSidebar"
        width: 232
        height: parent.height
        color: ColorResource.ivoryMedium

        Item {
            id: sidebarHeader
            width: parent.width
            height: 59

            Text {
                objectName: "settingsHeader"
                x: 12
                y: 24
                width: parent.width - 24
                height: parent.height - 24 - 8
                verticalAlignment: Text.AlignVCenter
                text: qsTr("Settings")
                font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 18)
                color: ColorResource.slateLight
            }
        }

        Rectangle {
            id: sidebarRule
            anchors.top: sidebarHeader.bottom
            width: parent.width
            height: 1
            color: ColorResource.miscBorder
        }

        Column {
            objectName: "settingsSections"
            anchors.top: sidebarRule.bottom
            anchors.topMargin: 8
            x: 8
            width: parent.width - 16
            spacing: 8

            Repeater {
                model: SettingsActions.sections
                delegate: SidebarRow {
                    required property var modelData
                    option: modelData.option
                    title: modelData.title
                }
            }
        }

        Rectangle {
            id: quitButton
            objectName: "quitAppButton"

            readonly property bool isHovering: quitPointer.containsMouse

            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            x: 8
            width: parent.width - 16
            height: 18 + 16
            radius: 8
            color: ColorResource.withOpacity(ColorResource.miscError, quitButton.isHovering ? 0.15 : 0)

            Behavior on color {
                ColorAnimation { duration: 120; easing.type: Easing.InOutQuad }
            }

            AppIcon {
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                name: "power"
                color: ColorResource.miscError
            }

            Text {
                objectName: "quitAppTitle"
                x: 8 + 18 + 8
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Quit App")
                font: AppFonts.font("GoogleSansFlex120pt-Medium", 12)
                color: ColorResource.miscError
            }

            MouseArea {
                id: quitPointer
                anchors.fill: parent
                hoverEnabled: true
                onClicked: SettingsActions.quitApp()
            }
        }
    }

    Rectangle {
        id: rule
        anchors.left: sidebar.right
        width: 1
        height: parent.height
        color: ColorResource.miscBorder
    }

    Loader {
        id: page
        objectName: "settingsPage"
        anchors.left: rule.right
        anchors.right: parent.right
        height: parent.height
        sourceComponent: {
            switch (MainViewModel.settingsSidebarOption) {
            case SettingsOptions.Archived:
                return archivedPage;
            case SettingsOptions.DataControl:
                return dataControlPage;
            case SettingsOptions.UsageHistory:
                return usageHistoryPage;
            case SettingsOptions.Miscellaneous:
                return miscellaneousPage;
            default:
                return personalizationPage;
            }
        }
    }

    Component {
        id: personalizationPage
        PersonalizationView {}
    }
    Component {
        id: archivedPage
        ArchivedChatsView {}
    }
    Component {
        id: dataControlPage
        DataControlView {}
    }
    Component {
        id: usageHistoryPage
        UsageHistoryView {}
    }
    Component {
        id: miscellaneousPage
        MiscellanousView {}
    }
}
