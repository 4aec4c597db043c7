import QtQuick
import Lanternfox

// The one-time notice that the program starts at login, with the same switch as the
// settings page. Only "Got it" closes it; the backdrop takes clicks and does nothing.
ModalLayer {
    id: popup
    objectName: "launchAtLoginIntroPopup"

    signal dismiss

    shown: true

    Rectangle {
        objectName: "launchAtLoginBackdrop"
        anchors.fill: parent
        color: ColorResource.withOpacity(ColorResource.miscBlack, 0.68)
    }

    ModalCardShadow {
        cardItem: card
    }

    Rectangle {
        id: card
        objectName: "launchAtLoginCard"
        anchors.centerIn: parent
        width: 380
        height: stack.implicitHeight + 48
        radius: 20
        color: ColorResource.ivoryMedium
        border.width: 1
        border.color: ColorResource.miscBorder

        Column {
            id: stack
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 20

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 64
                height: 64
                radius: 32
                color: ColorResource.withOpacity(ColorResource.brandBase, 0.14)
                AppIcon {
                    objectName: "launchAtLoginSymbol"
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    name: "power"
                    color: ColorResource.brandBase
                }
            }

            Column {
                width: parent.width
                spacing: 8
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: qsTr("Launch at Login is On")
                    font: AppFonts.font("GoogleSansFlex120pt-Bold", 20)
                    color: ColorResource.slateLight
                }
                Text {
                    objectName: "launchAtLoginMessage"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    lineHeightMode: Text.FixedHeight
                    lineHeight: font.pixelSize + 8
                    text: qsTr("We've enabled Launch at Login so the app is ready for you as soon as you log in. You can turn this off below, and you can always change it later from Settings.")
                    font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                    color: ColorResource.cloudMedium
                }
            }

            Rectangle {
                objectName: "launchAtLoginSwitchRow"
                width: parent.width
                height: switchRow.implicitHeight + 24
                radius: 12
                color: ColorResource.ivoryDark
                border.width: 1
                border.color: ColorResource.miscBorder
                Item {
                    id: switchRow
                    x: 12
                    y: 12
                    width: parent.width - 24
                    implicitHeight: Math.max(labels.implicitHeight, toggle.height)
                    Column {
                        id: labels
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            text: qsTr("Launch at Login")
                            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 14)
                            color: ColorResource.slateLight
                        }
                        Text {
                            text: qsTr("Start app when you login")
                            font: AppFonts.font("GoogleSansFlex120pt-Regular", 12)
                            color: ColorResource.cloudMedium
                        }
                    }
                    // The settings page's switch, so both places look and behave the same.
                    AppSwitch {
                        id: toggle
                        objectName: "launchAtLoginSwitch"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        checked: MainViewModel.preferences.launchAtLogin
                        onToggled: wanted => MainViewModel.updateLaunchAtLogin(wanted)
                    }
                }
            }

            Rectangle {
                objectName: "launchAtLoginGotItButton"
                width: parent.width
                height: 44
                radius: 12
                color: ColorResource.brandBase
                Text {
                    anchors.centerIn: parent
                    text: qsTr("Got it")
                    font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 15)
                    color: ColorResource.miscWhite
                }
                TapHandler { onTapped: popup.dismiss() }
            }
        }
    }
}
