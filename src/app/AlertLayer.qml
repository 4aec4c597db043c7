import QtQuick
import Lanternfox

// The application-wide alert's content, loaded by address when first shown.
AppAlertView {
    title: qsTr(MainViewModel.alertTitle)
    message: qsTr(MainViewModel.alertMsg)
    onDismiss: RootViewModel.dismissAlert()
}
