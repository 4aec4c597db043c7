import QtQuick
import Lanternfox

// The one main window. It keeps the desktop's own title bar and frame, so moving and
// resizing stay native. The splash covers it until the start-up routine lets the root view
// fade in.
Window {
    id: mainWindow
    objectName: "mainWindow"
    title: LanternfoxApp.displayName
    width: 1320
    height: 749
    minimumWidth: 1147
    minimumHeight: 650
    visible: true
    color: ColorResource.ivoryDark

    // An ease-out curve (a cubic Bézier with control points 0, 0 and 0.58, 1), used by both
    // halves of the cross-fade.
    readonly property var easeOutCurve: [0.0, 0.0, 0.58, 1.0, 1.0, 1.0]

    Binding {
        target: ColorResource
        property: "appearanceMode"
        value: MainViewModel.preferences.selectedAppearanceMode
    }

    // Released once faded out, with the pictures it drew.
    Loader {
        id: splash
        objectName: "splashLoader"
        anchors.fill: parent
        opacity: LanternfoxApp.isShowingSplash ? 1 : 0
        visible: opacity > 0
        active: visible
        sourceComponent: SplashView {
            objectName: "splashView"
            status: LanternfoxApp.splashStatus
        }

        Behavior on opacity {
            NumberAnimation {
                duration: LanternfoxApp.splashFadeDuration
                easing.type: Easing.Bezier
                easing.bezierCurve: mainWindow.easeOutCurve
            }
        }
    }

    Item {
        id: rootViewHost
        objectName: "rootViewHost"
        anchors.fill: parent
        opacity: LanternfoxApp.isShowingSplash ? 0 : 1
        visible: opacity > 0

        Behavior on opacity {
            NumberAnimation {
                duration: LanternfoxApp.splashFadeDuration
                easing.type: Easing.Bezier
                easing.bezierCurve: mainWindow.easeOutCurve
            }
        }

        // The root view is built behind the splash while the start-up routine runs, a
        // little between frames so the spinner keeps turning; should the splash go first,
        // what is left is finished at once. Named by its address, not by its type: the
        // window and the splash are then ready without loading every screen's types first
        // (the program loads them in the background after the first frame).
        Loader {
            objectName: "rootViewLoader"
            anchors.fill: parent
            active: LanternfoxApp.isPreparingRootView || !LanternfoxApp.isShowingSplash
            asynchronous: LanternfoxApp.isShowingSplash
            source: Qt.resolvedUrl("RootView.qml")
        }
    }
}
