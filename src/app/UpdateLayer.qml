import QtQuick
import Lanternfox

// The update layer's content, loaded by address when first shown.
UpdateAlertView {
    manager: AppUpdateManager
    isRequired: MainViewModel.isrequiredUpdate
}
