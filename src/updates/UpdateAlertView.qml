import QtQuick
import Lanternfox

// The update dialog: a card over a backdrop that takes every click and hover. What it shows
// for the manager's state comes from UpdateDialogPresenter; the view only lays it out. It has
// no close of its own: the root view removes it when the state returns to idle outside
// required mode.
ModalLayer {
    id: dialog
    objectName: "updateAlertView"

    required property AppUpdateManager manager
    required property bool isRequired

    shown: true

    UpdateDialogPresenter {
        id: presenter
        manager: dialog.manager
        isRequired: dialog.isRequired
    }

    Rectangle {
        objectName: "updateBackdrop"
        anchors.fill: parent
        color: ColorResource.withOpacity(ColorResource.miscBlack, 0.68)
    }

    ModalCardShadow {
        objectName: "updateCardShadow"
        cardItem: card
    }

    Rectangle {
        id: card
        objectName: "updateCard"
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
                    objectName: "updateIcon"
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    name: presenter.iconName
                    color: ColorResource.brandBase
                }
            }

            Column {
                width: parent.width
                spacing: presenter.progressKind !== UpdateDialogPresenter.ProgressKind.None ? 14 : 8
                visible: presenter.title.length > 0

                Text {
                    objectName: "updateTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: presenter.title
                    font: AppFonts.font("GoogleSansFlex120pt-Bold", 18)
                    color: ColorResource.slateLight
                }
                Text {
                    objectName: "updateMessage"
                    width: parent.width
                    visible: text.length > 0
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    // Error texts come from outside: never read as markup.
                    textFormat: Text.PlainText
                    lineHeightMode: Text.FixedHeight
                    lineHeight: font.pixelSize + 8
                    text: presenter.message
                    font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                    color: ColorResource.cloudMedium
                }
                Rectangle {
                    id: track
                    objectName: "updateProgress"
                    property bool indeterminate: presenter.progressKind === UpdateDialogPresenter.ProgressKind.Indeterminate
                    width: parent.width
                    height: 6
                    radius: 3
                    visible: presenter.progressKind !== UpdateDialogPresenter.ProgressKind.None
                    color: ColorResource.withOpacity(ColorResource.brandBase, 0.18)
                    clip: true
                    Rectangle {
                        objectName: "updateProgressFill"
                        height: parent.height
                        radius: 3
                        color: ColorResource.brandBase
                        width: track.indeterminate ? parent.width * 0.3
                                                   : parent.width * presenter.progressValue
                        NumberAnimation on x {
                            running: track.indeterminate && track.visible
                            from: -track.width * 0.3
                            to: track.width
                            duration: 1200
                            loops: Animation.Infinite
                        }
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 10
                visible: presenter.primaryAction !== UpdateDialogPresenter.Action.None
                         || presenter.secondaryAction !== UpdateDialogPresenter.Action.None
                         || presenter.showsSkipRow

                Rectangle {
                    id: primary
                    objectName: "updatePrimaryButton"
                    visible: presenter.primaryAction !== UpdateDialogPresenter.Action.None
                    width: parent.width
                    height: 44
                    radius: 12
                    color: ColorResource.brandBase
                    Text {
                        anchors.centerIn: parent
                        text: presenter.primaryLabel
                        font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 15)
                        color: ColorResource.miscWhite
                    }
                    TapHandler {
                        onTapped: presenter.trigger(presenter.primaryAction)
                    }
                }

                Item {
                    id: skipRow
                    visible: presenter.showsSkipRow
                    width: parent.width
                    height: skipText.implicitHeight + 8
                    Text {
                        id: skipText
                        objectName: "updateSkipButton"
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Skip This Version")
                        font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 14)
                        color: ColorResource.cloudMedium
                        TapHandler {
                            onTapped: presenter.trigger(UpdateDialogPresenter.Action.Skip)
                        }
                    }
                    Text {
                        objectName: "updateNotNowButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Not Now")
                        font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 14)
                        color: ColorResource.cloudMedium
                        TapHandler {
                            onTapped: presenter.trigger(UpdateDialogPresenter.Action.Dismiss)
                        }
                    }
                }

                Text {
                    id: secondary
                    objectName: "updateSecondaryButton"
                    visible: presenter.secondaryAction !== UpdateDialogPresenter.Action.None
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: presenter.secondaryLabel
                    font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 14)
                    color: ColorResource.cloudMedium
                    TapHandler {
                        onTapped: presenter.trigger(presenter.secondaryAction)
                    }
                }
            }
        }
    }
}
