import QtQuick
import Lanternfox

// The welcome card over the whole window: picture, title, subtitle, a notice about what the
// app is, and Continue. A click on the dimmed backdrop does nothing; only Continue closes it
// (through the root view, which handles continuePressed).
Item {
    id: overlay

    signal continuePressed

    anchors.fill: parent

    // The backdrop takes every click, wheel and hover meant for what lies below.
    Rectangle {
        objectName: "onboardingBackdrop"
        anchors.fill: parent
        color: ColorResource.withOpacity(ColorResource.miscBlack, 0.68)
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
        }
    }

    Item {
        id: card
        objectName: "onboardingCard"
        anchors.centerIn: parent
        width: 344 + 16
        height: content.height + 16

        // The 8-point frame, rounded at 32 outside.
        Rectangle {
            anchors.fill: parent
            radius: 32
            color: ColorResource.ivoryMedium
        }

        // The card proper, rounded at 24 inside the frame.
        Rectangle {
            x: 8
            y: 8
            width: 344
            height: content.height
            radius: 24
            color: ColorResource.ivoryDark
        }

        Column {
            id: content
            x: 8
            y: 8
            width: 344

            // The picture, its top corners cut to the card's radius.
            Canvas {
                id: picture
                objectName: "onboardingPicture"

                readonly property url source: ImageResource.url("onBoardingBG")

                width: 344
                height: 194
                Component.onCompleted: picture.loadImage(picture.source)
                onImageLoaded: picture.requestPaint()
                onPaint: {
                    const ctx = picture.getContext("2d");
                    const r = 24;
                    ctx.reset();
                    ctx.beginPath();
                    ctx.moveTo(0, picture.height);
                    ctx.lineTo(0, r);
                    ctx.arcTo(0, 0, r, 0, r);
                    ctx.lineTo(picture.width - r, 0);
                    ctx.arcTo(picture.width, 0, picture.width, r, r);
                    ctx.lineTo(picture.width, picture.height);
                    ctx.closePath();
                    ctx.clip();
                    if (picture.isImageLoaded(picture.source))
                        ctx.drawImage(picture.source, 0, 0, picture.width, picture.height);
                }
            }

            Item {
                width: 344
                height: welcomeStep.height + 32

                // Rounded at the bottom only, where it meets the frame.
                Rectangle {
                    anchors.fill: parent
                    radius: 24
                    color: ColorResource.ivoryMedium
                }
                Rectangle {
                    width: parent.width
                    height: 24
                    color: ColorResource.ivoryMedium
                }

                Column {
                    id: welcomeStep
                    objectName: "welcomeStep"
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 24

                    Column {
                        width: parent.width

                        Text {
                            textFormat: Text.PlainText
                            objectName: "onboardingTitle"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: qsTr("Welcome to Mirelo")
                            font: AppFonts.font("GoogleSansFlex120pt-Bold", 24)
                            color: ColorResource.slateLight
                        }
                        Item { width: 1; height: 16 }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "onboardingSubtitle"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: qsTr("Chat with AI bot \n & \n track your usage")
                            font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
                            color: ColorResource.cloudMedium
                        }
                        Item { width: 1; height: 8 }
                        Rectangle {
                            width: parent.width
                            height: 1
                            color: ColorResource.withOpacity(ColorResource.miscBorder, 0.55)
                        }
                        Item { width: 1; height: 8 }
                        Text {
                            textFormat: Text.PlainText
                            id: notice
                            objectName: "onboardingNotice"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: qsTr("Mirelo is an independent third-party app. We are not Dudava, Dudava Code, or Velorant; we use APIs from Velorant and ModelsLab to provide AI features.")
                            font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                            color: ColorResource.cloudMedium
                            lineHeightMode: Text.FixedHeight
                            lineHeight: noticeMetrics.height + 3
                            FontMetrics {
                                id: noticeMetrics
                                font: notice.font
                            }
                        }
                    }

                    Rectangle {
                        objectName: "continueButton"
                        width: parent.width
                        height: 48
                        radius: 14
                        color: ColorResource.brandBase
                        Text {
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: qsTr("Continue")
                            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 16)
                            color: "white"
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: overlay.continuePressed()
                        }
                    }
                }
            }
        }

        Rectangle {
            objectName: "onboardingOutline"
            anchors.fill: parent
            radius: 32
            color: "transparent"
            border.width: 1
            border.color: ColorResource.miscBorder
        }
    }
}
