pragma ComponentBehavior: Bound

import QtQuick
import Lanternfox

// The page "Personalization": appearance, interface language, launch at login and the two
// tray options. Every control writes its preference at once; launch at login only through
// the state object's operation, which may refuse and then shows the real state.
Item {
    id: page
    objectName: "personalizationView"

    property bool showLanguagePopover: false

    component IconButton: Rectangle {
        id: iconButton

        property string icon
        property bool isSelected
        property bool rotate: false
        property real angle: 0

        signal clicked

        width: 18 + 20
        height: 18 + 20
        radius: 12
        color: iconButton.isSelected ? ColorResource.brandBase : ColorResource.ivoryMedium
        border.width: 1
        border.color: iconButton.isSelected ? ColorResource.brandBase : ColorResource.miscBorder

        AppIcon {
            anchors.centerIn: parent
            width: 18
            height: 18
            name: iconButton.icon
            rotation: iconButton.rotate ? iconButton.angle : 0
            color: iconButton.isSelected ? ColorResource.miscWhite : ColorResource.slateLight
        }

        MouseArea {
            anchors.fill: parent
            onClicked: iconButton.clicked()
        }
    }

    LanguagePickerModel {
        id: languageModel
        currentCode: MainViewModel.preferences.userLanguageCode
    }

    Column {
        width: parent.width
        spacing: 8

        SettingsPageHeader {
            title: "Personalization"
        }

        // The block of rows is inset 16 on every side, above the first row too.
        Column {
            objectName: "settingsRows"
            x: 16
            width: parent.width - 32
            topPadding: 16
            bottomPadding: 16

            SettingsRow {
                objectName: "appearanceRow"
                title: "Appearance"
                subtitle: "Light / Dark"

                Row {
                    spacing: 12
                    Repeater {
                        model: SettingsActions.appearanceModes
                        delegate: IconButton {
                            required property var modelData
                            objectName: "appearanceButton_" + modelData.icon
                            icon: modelData.icon
                            isSelected: MainViewModel.preferences.selectedAppearanceMode === modelData.mode
                            onClicked: MainViewModel.preferences.selectedAppearanceMode = modelData.mode
                        }
                    }
                }
            }

            SettingsRow {
                id: languageRow
                objectName: "languageRow"
                title: "Langauge"
                subtitle: "Select your preferred language"

                // As wide as the row leaves it, at most 220: the name, a flexible space, the
                // chevron at the trailing end.
                Rectangle {
                    id: languageButton
                    objectName: "languageButton"
                    width: Math.max(0, Math.min(220, languageRow.controlRoom))
                    height: 22 + 16
                    radius: 8
                    color: ColorResource.ivoryMedium
                    border.width: 1
                    border.color: ColorResource.miscBorder

                    Row {
                        x: 12
                        width: parent.width - 24
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            id: languageName
                            objectName: "currentLanguageName"
                            anchors.verticalCenter: parent.verticalCenter
                            // The space is at least 8 wide.
                            width: Math.min(implicitWidth, parent.width - chevron.width - 8)
                            elide: Text.ElideRight
                            text: languageModel.currentName
                            font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
                            color: ColorResource.slateLight
                        }
                        Item {
                            objectName: "languageButtonSpace"
                            width: parent.width - languageName.width - chevron.width
                            height: 1
                        }
                        AppIcon {
                            id: chevron
                            anchors.verticalCenter: parent.verticalCenter
                            width: 20
                            height: 20
                            name: ImageResource.chevronDown
                            color: ColorResource.slateLight
                        }
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: page.showLanguagePopover = !page.showLanguagePopover
                    }

                    LanguagePickerPopover {
                        id: picker
                        y: languageButton.height + 6
                        x: languageButton.width - width
                        model: languageModel
                        onClosed: page.showLanguagePopover = false
                    }
                }
            }

            SettingsRow {
                objectName: "launchAtLoginRow"
                title: "Launch at Login"
                subtitle: "Start app when you login"

                AppSwitch {
                    objectName: "launchAtLoginSwitch"
                    checked: MainViewModel.preferences.launchAtLogin
                    onToggled: wanted => MainViewModel.updateLaunchAtLogin(wanted)
                }
            }

            SettingsRow {
                objectName: "queryCountRow"
                title: "Show Query count in Menu Bar"
                subtitle: "Display query count next to the icon"

                AppSwitch {
                    objectName: "queryCountSwitch"
                    checked: MainViewModel.preferences.showPercentageInMenuBar
                    onToggled: wanted => MainViewModel.preferences.showPercentageInMenuBar = wanted
                }
            }

            SettingsRow {
                objectName: "menuBarIconRow"
                title: "Show Menu Bar Icon"
                subtitle: "Display icon in menu bar to access app"

                AppSwitch {
                    objectName: "menuBarIconSwitch"
                    checked: MainViewModel.preferences.showMenuBar
                    onToggled: wanted => MainViewModel.preferences.showMenuBar = wanted
                }
            }
        }
    }

    onShowLanguagePopoverChanged: {
        if (page.showLanguagePopover)
            picker.open();
        else
            picker.close();
    }
}
