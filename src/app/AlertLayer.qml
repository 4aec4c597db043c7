import QtQuick
import Lanternfox

// The application-wide alert's content, loaded by address when first shown. While a quit
// waits for changes that could not be saved, it offers to try again or to quit without them.
AppAlertView {
    readonly property QuitGuard quitGuard: LanternfoxApp.quitGuard
    readonly property bool holdsQuit: quitGuard !== null && quitGuard.isHoldingQuit

    title: qsTr(MainViewModel.alertTitle)
    message: qsTr(MainViewModel.alertMsg)
    okTitle: holdsQuit ? qsTr("Try Again") : qsTr("OK")
    otherTitle: holdsQuit ? qsTr("Quit Without Saving") : ""
    onDismiss: holdsQuit ? quitGuard.tryAgain() : RootViewModel.dismissAlert()
    onOther: quitGuard.quitWithoutSaving()
}
