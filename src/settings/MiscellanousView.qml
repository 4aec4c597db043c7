pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Lanternfox

// The page "Miscellaneous": four rows that lead out of the program (review page, share
// menu, the maker's other programs, a support mail). Nothing is stored or reported.
Item {
    id: page
    objectName: "miscellanousView"

    Column {
        width: parent.width

        SettingsPageHeader {
            title: "Miscellaneous"
        }

        // The block of rows is inset 16 on every side, above the first row too.
        Column {
            objectName: "settingsRows"
            x: 16
            width: parent.width - 32
            topPadding: 16
            bottomPadding: 16

            Repeater {
                model: [
                    { name: "rateUs", text: "Rate us", subtitle: "Share your feedback and rating" },
                    { name: "shareApp", text: "Share App", subtitle: "Invite others to try the app" },
                    { name: "moreApps", text: "More Apps", subtitle: "Explore our other applications" },
                    { name: "helpAndSupport", text: "Help & Support", subtitle: "Get help or contact support" }
                ]
                delegate: SettingsRow {
                    id: linkRow

                    required property var modelData

                    objectName: modelData.name + "Row"
                    title: modelData.text
                    subtitle: modelData.subtitle
                    background: ColorResource.ivoryDark

                    AppIcon {
                        id: arrowIcon
                        width: 24
                        height: 24
                        // The shared artwork already points up and to the right, as the
                        // leading-out arrow should.
                        name: ImageResource.arrow
                        color: ColorResource.slateLight
                    }

                    MouseArea {
                        parent: linkRow
                        anchors.fill: parent
                        onClicked: {
                            switch (linkRow.modelData.name) {
                            case "rateUs":
                                SettingsActions.rateUs();
                                break;
                            case "shareApp":
                                if (SettingsActions.canShareApp())
                                    shareMenu.open();
                                break;
                            case "moreApps":
                                SettingsActions.moreApps();
                                break;
                            default:
                                SettingsActions.helpAndSupport();
                            }
                        }
                    }
                }
            }
        }
    }

    // In place of a desktop share picker, which Linux lacks: copy the store link or mail it.
    Popup {
        id: shareMenu
        objectName: "appShareMenu"
        x: page.width - width - 40
        y: 59 + 16 + 89 + 50
        padding: 8
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle {
            radius: 10
            color: ColorResource.ivoryMedium
            border.width: 1
            border.color: ColorResource.miscBorder
        }

        contentItem: Column {
            width: 180
            ProjectPopoverActionRow {
                objectName: "copyAppLinkAction"
                width: 180
                title: "Copy Link"
                icon: "copy"
                onAction: {
                    RemoteConfigurationService.copyAppLink();
                    shareMenu.close();
                }
            }
            ProjectPopoverActionRow {
                objectName: "mailAppLinkAction"
                width: 180
                title: "Email Link"
                icon: "upload"
                onAction: {
                    RemoteConfigurationService.mailAppLink();
                    shareMenu.close();
                }
            }
        }
    }
}
