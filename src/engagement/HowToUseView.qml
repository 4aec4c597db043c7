pragma ComponentBehavior: Bound
import QtQuick
import Lanternfox

// The how-to-use walkthrough: one silent, looping video per step, a step counter, a step
// indicator, Back and Next, and a close control. The steps live in HowToUseController, which
// plays while the view is visible and is back at the first step whenever it is hidden, so a
// view kept hidden between showings starts each at the first step too. The backdrop takes
// clicks and does nothing.
ModalLayer {
    id: walkthrough
    objectName: "howToUseView"

    property int totalSteps: controller.totalSteps
    readonly property alias currentIndex: controller.currentIndex
    // The player, on a thread of its own (for tests).
    readonly property alias player: frames.mediaPlayer

    signal close

    shown: true

    HowToUseController {
        id: controller
        totalSteps: walkthrough.totalSteps
        video: frames
        shown: walkthrough.visible
        onCloseRequested: walkthrough.close()
    }

    Rectangle {
        objectName: "howToUseBackdrop"
        anchors.fill: parent
        color: ColorResource.withOpacity(ColorResource.miscBlack, 0.65)
    }

    ModalCardShadow {
        cardItem: card
    }

    Rectangle {
        id: card
        objectName: "howToUseCard"
        anchors.centerIn: parent
        width: Math.min(720, parent.width - 80)
        height: Math.min(content.implicitHeight, parent.height - 80)
        radius: 20
        color: ColorResource.ivoryMedium
        border.width: 1
        border.color: ColorResource.miscBorder
        clip: true

        Column {
            id: content
            width: parent.width

            Item {
                width: parent.width
                height: 16 + headerRow.height + 12
                Item {
                    id: headerRow
                    x: 20
                    y: 16
                    width: parent.width - 40
                    height: closeControl.height
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("How to Use")
                        font: AppFonts.font("GoogleSansFlex120pt-Bold", 18)
                        color: ColorResource.slateLight
                    }
                    Text {
                        objectName: "howToUseCounter"
                        anchors.right: closeControl.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: controller.counterText
                        font: AppFonts.font("GoogleSansFlex120pt-Medium", 13)
                        color: ColorResource.cloudMedium
                    }
                    Rectangle {
                        id: closeControl
                        objectName: "howToUseCloseButton"
                        anchors.right: parent.right
                        width: 30
                        height: 30
                        radius: 15
                        color: ColorResource.ivoryDark
                        border.width: 1
                        border.color: ColorResource.miscBorder
                        AppIcon {
                            anchors.centerIn: parent
                            width: 14
                            height: 14
                            rotation: 45
                            name: "Plus"
                            color: ColorResource.cloudMedium
                        }
                        TapHandler { onTapped: controller.close() }
                    }
                }
            }

            Item {
                width: parent.width
                height: videoArea.height
                Rectangle {
                    id: videoArea
                    objectName: "howToUseVideoArea"
                    x: 20
                    width: parent.width - 40
                    height: width * 9 / 16
                    radius: 10
                    color: ColorResource.ivoryDark
                    Item {
                        id: videoLayer
                        anchors.fill: parent
                        // Drawn through the mask where the scene graph has shaders; the
                        // software renderer draws it unmasked.
                        visible: GraphicsInfo.api === GraphicsInfo.Software
                        clip: true
                        // Frames painted as images: VideoOutput draws nothing under the
                        // software scene graph, which a machine without a GPU gets.
                        VideoFrameItem {
                            id: frames
                            objectName: "howToUseVideo"
                            anchors.fill: parent
                        }
                    }
                    Rectangle {
                        id: videoMask
                        anchors.fill: parent
                        radius: 10
                        visible: false
                    }
                    // The video's rounded corners.
                    Loader {
                        id: videoLayerMask
                        anchors.fill: parent
                        active: GraphicsInfo.api !== GraphicsInfo.Unknown
                                && GraphicsInfo.api !== GraphicsInfo.Software
                        source: Qt.resolvedUrl("ShaderOpacityMask.qml")
                    }
                    Binding {
                        target: videoLayerMask.item
                        when: videoLayerMask.item !== null
                        property: "source"
                        value: videoLayer
                    }
                    Binding {
                        target: videoLayerMask.item
                        when: videoLayerMask.item !== null
                        property: "maskSource"
                        value: videoMask
                    }
                    // Without the mask, the corners are painted in the card's colour.
                    RoundedCorners {
                        anchors.fill: parent
                        radius: 10
                        color: ColorResource.ivoryMedium
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 10
                        color: "transparent"
                        border.width: 1
                        border.color: ColorResource.miscBorder
                    }
                }
            }

            Column {
                x: 20
                width: parent.width - 40
                topPadding: 16
                bottomPadding: 20
                spacing: 14

                Row {
                    objectName: "howToUseStepIndicator"
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 6
                    Repeater {
                        model: controller.totalSteps
                        Rectangle {
                            id: capsule
                            required property int index
                            readonly property bool current: capsule.index === controller.currentIndex
                            objectName: "howToUseStep" + capsule.index
                            width: current ? 20 : 8
                            height: 8
                            radius: 4
                            color: current ? ColorResource.brandBase
                                           : ColorResource.withOpacity(ColorResource.cloudMedium, 0.35)
                            // Width and colour move together, in one 0.2 s ease-in-out; out of
                            // sight they change at once.
                            Behavior on width {
                                enabled: controller.shown
                                NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
                            }
                            Behavior on color {
                                enabled: controller.shown
                                ColorAnimation { duration: 200; easing.type: Easing.InOutQuad }
                            }
                        }
                    }
                }

                Row {
                    id: buttons
                    width: parent.width
                    spacing: 12
                    readonly property real share: controller.hasBack ? (width - spacing) / 2 : width

                    Rectangle {
                        objectName: "howToUseBackButton"
                        visible: controller.hasBack
                        width: buttons.share
                        height: 40
                        radius: 10
                        color: ColorResource.ivoryDark
                        border.width: 1
                        border.color: ColorResource.miscBorder
                        Row {
                            anchors.centerIn: parent
                            spacing: 6
                            AppIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 12
                                height: 12
                                name: "chevron.left"
                                color: ColorResource.slateLight
                            }
                            Text {
                                text: qsTr("Back")
                                font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 15)
                                color: ColorResource.slateLight
                            }
                        }
                        TapHandler { onTapped: controller.back() }
                    }

                    Rectangle {
                        objectName: "howToUseNextButton"
                        width: buttons.share
                        height: 40
                        radius: 10
                        color: ColorResource.brandBase
                        Row {
                            anchors.centerIn: parent
                            spacing: 6
                            Text {
                                objectName: "howToUseNextLabel"
                                text: controller.isLastStep ? qsTr("You're all set.") : qsTr("Next")
                                font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 15)
                                color: ColorResource.miscWhite
                            }
                            AppIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: !controller.isLastStep
                                width: 12
                                height: 12
                                name: "chevron.right"
                                color: ColorResource.miscWhite
                            }
                        }
                        TapHandler { onTapped: controller.next() }
                    }
                }
            }
        }
    }
}
