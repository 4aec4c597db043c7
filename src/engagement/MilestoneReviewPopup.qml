import QtQuick
import Lanternfox

// The congratulation card for a reached milestone. Every button ends in dismiss, the only
// way out: the backdrop takes clicks and does nothing.
ModalLayer {
    id: popup
    objectName: "milestoneReviewPopup"

    required property int milestoneCount

    signal dismiss

    shown: true

    MilestoneCardController {
        id: controller
        milestoneCount: popup.milestoneCount
    }

    Rectangle {
        objectName: "milestoneBackdrop"
        anchors.fill: parent
        color: ColorResource.withOpacity(ColorResource.miscBlack, 0.76)
    }

    Rectangle {
        objectName: "milestoneCard"
        anchors.centerIn: parent
        width: 340
        height: stack.implicitHeight + 40
        radius: 16
        color: ColorResource.ivoryMedium

        Column {
            id: stack
            x: 20
            y: 20
            width: parent.width - 40

            Item {
                width: parent.width
                height: closeButton.height + 8
                Rectangle {
                    id: closeButton
                    objectName: "milestoneCloseButton"
                    anchors.right: parent.right
                    width: 32
                    height: 32
                    radius: 8
                    color: ColorResource.ivoryDark
                    border.width: 1
                    border.color: ColorResource.miscBorder
                    AppIcon {
                        anchors.centerIn: parent
                        width: 14
                        height: 14
                        name: ImageResource.crossIcon
                        color: ColorResource.cloudMedium
                    }
                    TapHandler { onTapped: popup.dismiss() }
                }
            }

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                bottomPadding: 12
                text: "\u{1F389}"
                font.pixelSize: 48
            }

            Text {
                width: parent.width
                bottomPadding: 6
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Congratulations!")
                font: AppFonts.font("GoogleSansFlex120pt-Bold", 22)
                color: ColorResource.slateLight
            }

            Text {
                objectName: "milestoneCountText"
                width: parent.width
                bottomPadding: 4
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                // The format is looked up first so a translation keeps its placeholder.
                text: qsTr("You've completed %@ actions!").replace("%@", controller.formattedCount)
                font: AppFonts.font("GoogleSansFlex120pt-Medium", 16)
                color: ColorResource.slateLight
            }

            Text {
                width: parent.width
                leftPadding: 8
                rightPadding: 8
                bottomPadding: 20
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("We hope you're enjoying the app. Your feedback helps us improve!")
                font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                color: ColorResource.cloudMedium
            }

            Item {
                width: parent.width
                height: 48
                Rectangle {
                    id: rateButton
                    objectName: "milestoneRateButton"
                    readonly property bool hovered: rateHover.hovered
                    width: parent.width
                    height: 40
                    radius: 10
                    opacity: hovered ? 0.9 : 1
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: ColorResource.brandBase }
                        GradientStop { position: 1; color: ColorResource.brandSecondary }
                    }
                    HoverHandler { id: rateHover }
                    TapHandler {
                        onTapped: {
                            controller.rateUs();
                            popup.dismiss();
                        }
                    }
                }
                Row {
                    anchors.centerIn: rateButton
                    spacing: 8
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        name: "star.fill"
                        color: ColorResource.miscWhite
                    }
                    Text {
                        text: qsTr("Rate us")
                        font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 14)
                        color: ColorResource.miscWhite
                    }
                }
            }

            Item {
                width: parent.width
                height: 56
                Rectangle {
                    id: feedbackButton
                    objectName: "milestoneFeedbackButton"
                    readonly property bool hovered: feedbackHover.hovered
                    width: parent.width
                    height: 40
                    radius: 10
                    color: ColorResource.ivoryDark
                    border.width: 1
                    border.color: ColorResource.miscBorder
                    opacity: hovered ? 0.85 : 1
                    HoverHandler { id: feedbackHover }
                    TapHandler {
                        onTapped: {
                            controller.sendFeedback();
                            popup.dismiss();
                        }
                    }
                }
                Row {
                    anchors.centerIn: feedbackButton
                    spacing: 8
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        name: "envelope.fill"
                        color: ColorResource.slateLight
                    }
                    Text {
                        text: qsTr("Send Feedback")
                        font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 14)
                        color: ColorResource.slateLight
                    }
                }
            }

            Text {
                objectName: "milestoneDontShowButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Don't show again")
                font: AppFonts.font("GoogleSansFlex120pt-Regular", 13)
                color: dontShowHover.hovered ? ColorResource.slateLight : ColorResource.cloudMedium
                HoverHandler { id: dontShowHover }
                TapHandler {
                    onTapped: {
                        controller.dontShowAgain();
                        popup.dismiss();
                    }
                }
            }
        }
    }
}
