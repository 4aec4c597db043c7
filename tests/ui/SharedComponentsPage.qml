import QtQuick
import Lanternfox

// A page of every shared piece, for looking at the palette in light and dark.
Rectangle {
    id: page
    width: 1000
    height: 1200
    color: ColorResource.ivoryDark

    component Heading: Text {
        font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 12)
        color: ColorResource.cloudMedium
    }

    Column {
        x: 24
        y: 20
        width: 520
        spacing: 14

        Text {
            text: ColorResource.dark ? "Dark" : "Light"
            font: AppFonts.font("GoogleSansFlex120pt-Bold", 24)
            color: ColorResource.slateLight
        }

        Heading { text: "FONTS  (" + AppFonts.family + ")" }
        Repeater {
            model: ["GoogleSansFlex120pt-Regular", "GoogleSansFlex120pt-Medium",
                    "GoogleSansFlex120pt-SemiBold", "GoogleSansFlex120pt-Bold"]
            Text {
                required property string modelData
                text: modelData.split("-")[1] + " " + AppFonts.weight(modelData) + "  The lantern fox jumps over 123"
                font: AppFonts.font(modelData, 18)
                color: ColorResource.slateLight
            }
        }

        Heading { text: "ICONS" }
        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: ImageResource.names
                Rectangle {
                    required property string modelData
                    width: modelData === "onBoardingBG" ? 170 : 58
                    height: 62
                    radius: 8
                    color: ColorResource.ivoryMedium
                    border.color: ColorResource.miscBorder
                    AppIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 8
                        width: parent.modelData === "onBoardingBG" ? 60 : 24
                        height: parent.modelData === "onBoardingBG" ? 34 : 24
                        name: parent.modelData
                        color: ColorResource.slateLight
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 44
                        width: parent.width - 6
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        text: parent.modelData
                        font: AppFonts.font("GoogleSansFlex120pt-Regular", 10)
                        color: ColorResource.cloudMedium
                    }
                }
            }
        }

        Heading { text: "COLOURS" }
        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: ["brandBase", "brandSecondary", "ivoryDark", "ivoryMedium", "ivoryLight",
                        "slateLight", "cloudMedium", "cloudLight", "cloudDark", "miscBorder",
                        "miscError", "miscWhite", "miscBlack", "opacityBase10"]
                Column {
                    required property string modelData
                    spacing: 2
                    Rectangle {
                        width: 60
                        height: 22
                        radius: 4
                        color: ColorResource[parent.modelData]
                        border.color: ColorResource.miscBorder
                    }
                    Text {
                        text: parent.modelData
                        font: AppFonts.font("GoogleSansFlex120pt-Regular", 9)
                        color: ColorResource.cloudMedium
                    }
                }
            }
        }

        Heading { text: "LOADER, POPOVER ROWS, TOOLTIP" }
        Row {
            spacing: 24
            AppLoaderSpinner { anchors.verticalCenter: parent.verticalCenter }
            AppLoadingOverlay { showBackdrop: false; anchors.verticalCenter: parent.verticalCenter }
            Rectangle {
                width: 200
                height: popoverColumn.height + 16
                radius: 10
                color: ColorResource.ivoryMedium
                border.color: ColorResource.miscBorder
                Column {
                    id: popoverColumn
                    x: 8
                    y: 8
                    width: parent.width - 16
                    ProjectPopoverActionRow { width: parent.width; title: "Rename"; icon: "pen" }
                    ProjectPopoverActionRow { objectName: "hoveredRow"; width: parent.width; title: "Pin Chat"; icon: "pin" }
                    ProjectPopoverActionRow { width: parent.width; title: "Delete"; icon: "trash-can"; destructive: true }
                }
            }
            Rectangle {
                objectName: "tooltipButton"
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                radius: 8
                color: ColorResource.ivoryMedium
                border.color: ColorResource.miscBorder
                AppIcon {
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    name: "upload"
                    color: ColorResource.cloudLight
                }
                InstantTooltip { text: "Share"; delay: 0.1 }
            }
        }
    }

    // The dialog frame over a panel of its own.
    Rectangle {
        x: 570
        y: 20
        width: 410
        height: 420
        radius: 12
        color: ColorResource.ivoryMedium
        clip: true

        Text {
            x: 16
            y: 16
            text: "Screen content under the dialog"
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
            color: ColorResource.slateLight
        }

        ProjectDialogFrame {
            id: dialog
            icon: "trash-can"
            title: "Delete Chat"
            subtitle: "This will permanently delete \"Weekend plans\"."

            Column {
                width: parent.width
                spacing: 16
                DialogAcknowledgementToggle {
                    id: acknowledgement
                    text: "I understand this will delete all chats."
                    checked: true
                }
                DialogMainButton {
                    text: "Delete Chat"
                    textColor: ColorResource.miscWhite
                    fillColor: acknowledgement.checked
                               ? ColorResource.miscError
                               : ColorResource.withOpacity(ColorResource.miscError, 0.45)
                    enabled: acknowledgement.checked
                }
            }
        }
    }

    Rectangle {
        x: 570
        y: 460
        width: 410
        height: 280
        radius: 12
        color: ColorResource.ivoryMedium
        clip: true

        ProjectDialogFrame {
            icon: "pen"
            title: "Rename Chat"
            subtitle: "Update the name of this chat"

            Column {
                width: parent.width
                spacing: 8
                Rectangle {
                    width: parent.width
                    height: 40
                    radius: 10
                    color: ColorResource.ivoryDark
                    border.color: ColorResource.miscBorder
                    Text {
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Weekend plans"
                        font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                        color: ColorResource.slateLight
                    }
                }
                DialogMainButton { text: "Rename" }
            }
        }
    }

    InstantTooltipOverlay {}
}
