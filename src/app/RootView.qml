import QtQuick
import Lanternfox

// The main window's content: the sidebar beside the current screen, every window-level
// overlay above them, the application-wide alert, the window's tooltip layer and the two key
// commands (Ctrl+N, Ctrl+K). It fills its parent and keeps no state: what it shows follows
// MainViewModel and AppUpdateManager through RootViewModel.
Item {
    id: root
    objectName: "rootView"

    anchors.fill: parent

    KeyboardShortcutHandler {}

    // A window-level layer: built while shown (afresh each time it is raised), fading in or
    // out when given a duration. One kept built is built while down as well, in slices between
    // frames and hidden, and only hidden when it goes: raising it shows the view it has. A
    // raise that comes while it is still being built finishes the build at once.
    component OverlayLayer: Loader {
        id: layer

        property bool shown: false
        property bool keptBuilt: false
        property int fadeInDuration: 0
        property int fadeOutDuration: 0

        function sync() {
            const fadingOut = fade.running && fade.to === 0;
            fade.stop();
            if (layer.shown) {
                layer.asynchronous = false;
                if (layer.active && !layer.keptBuilt)
                    layer.active = false;
                else if (fadingOut)
                    layer.visible = false; // a kept view starts afresh as well
                layer.active = true;
                layer.visible = true;
                if (layer.fadeInDuration > 0) {
                    layer.opacity = 0;
                    fade.to = 1;
                    fade.duration = layer.fadeInDuration;
                    fade.start();
                } else {
                    layer.opacity = 1;
                }
            } else if (layer.active && layer.visible) {
                if (layer.fadeOutDuration > 0) {
                    fade.to = 0;
                    fade.duration = layer.fadeOutDuration;
                    fade.start();
                } else {
                    layer.opacity = 0;
                    layer.lower();
                }
            } else if (layer.keptBuilt && !layer.active) {
                layer.visible = false;
                layer.asynchronous = true;
                layer.active = true;
            } else if (!layer.keptBuilt) {
                layer.active = false;
                layer.visible = true;
            }
        }
        // Gone from sight: a kept layer keeps its view, hidden, for the next raise.
        function lower() {
            if (layer.keptBuilt)
                layer.visible = false;
            else
                layer.active = false;
        }

        anchors.fill: parent
        active: false
        opacity: 0
        // A layer on its way out takes no input.
        enabled: layer.shown
        onShownChanged: layer.sync()
        onKeptBuiltChanged: layer.sync()
        Component.onCompleted: layer.sync()

        // Whatever the layer shows counts as an overlay of the window while it is raised, and
        // holds the keyboard until it starts to go.
        OverlayPresence {
            visible: layer.shown
        }
        KeyboardHold {
            active: layer.shown
        }

        NumberAnimation {
            id: fade
            target: layer
            property: "opacity"
            easing.type: Easing.OutQuad
            onFinished: {
                if (!layer.shown)
                    layer.lower();
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        color: ColorResource.ivoryDark
    }

    // The main row: sidebar, a 1-point divider, and the screen with the advert strip below.
    Item {
        anchors.fill: parent

        Sidebar {
            id: sidebar
            objectName: "sidebar"
            height: parent.height
            onCheckForUpdatesRequested: AppUpdateManager.startUserInitiatedCheck()
        }

        Rectangle {
            x: sidebar.width
            width: 1
            height: parent.height
            color: ColorResource.miscBorder
        }

        Item {
            id: contentColumn
            x: sidebar.width + 1
            width: parent.width - x
            height: parent.height

            Loader {
                id: screenStack
                objectName: "screenStack"
                width: parent.width
                // An inactive loader keeps its last height: the strip counts only while active.
                height: parent.height - (advertStrip.active ? advertStrip.height : 0)
                // Only the current screen's view exists; search and chats share one view. The
                // screens are named by address: each one's types load when it is first shown,
                // not with the window.
                source: {
                    switch (RootViewModel.screenView) {
                    case RootViewModel.ChatScreen:
                        return Qt.resolvedUrl("../chat/ChatView.qml");
                    case RootViewModel.ChatsScreen:
                        return Qt.resolvedUrl("../chats/ChatsView.qml");
                    case RootViewModel.ProjectsScreen:
                        return Qt.resolvedUrl("../projects/ProjectsView.qml");
                    case RootViewModel.DudavaControlsScreen:
                        return Qt.resolvedUrl("DudavaControlsView.qml");
                    case RootViewModel.ImageGenerationScreen:
                        return Qt.resolvedUrl("../images/ImageGenerationView.qml");
                    case RootViewModel.ArtifactsScreen:
                        return Qt.resolvedUrl("../artifacts/ArtifactsView.qml");
                    case RootViewModel.SettingsScreen:
                        return Qt.resolvedUrl("../settings/SettingsView.qml");
                    }
                    return Qt.resolvedUrl("../chat/ChatView.qml");
                }
            }

            Loader {
                id: advertStrip
                objectName: "advertStrip"
                y: screenStack.height
                width: parent.width
                active: RootViewModel.showsAdvertBanner
                source: Qt.resolvedUrl("../engagement/AdvertBanner.qml")
            }
        }
    }


    // Window-level overlays, bottom to top; the welcome card is raised above the others
    // and the update dialog above everything. Each is named by address, so its types load
    // when it is first shown, not with the window.
    OverlayLayer {
        objectName: "searchLayer"
        shown: RootViewModel.searchOverlayShown
        fadeInDuration: RootViewModel.searchOverlayAnimated ? 150 : 0
        fadeOutDuration: RootViewModel.searchOverlayAnimated ? 150 : 0
        source: Qt.resolvedUrl("SearchLayer.qml")
    }

    OverlayLayer {
        objectName: "moveChatLayer"
        shown: ProjectViewModel.showMoveChatDialog
        source: Qt.resolvedUrl("../projects/MoveChatDialog.qml")
    }

    OverlayLayer {
        id: welcomeLayer
        objectName: "welcomeLayer"
        z: 2
        shown: RootViewModel.showsWelcome
        source: Qt.resolvedUrl("../shell/OnboardingOverlayView.qml")
    }
    Connections {
        target: welcomeLayer.item
        function onContinuePressed() {
            RootViewModel.continueOnboarding();
        }
    }

    OverlayLayer {
        id: consentLayer
        objectName: "consentLayer"
        shown: MainViewModel.showDataRetentionAlert
        source: Qt.resolvedUrl("../shell/DataRetentionAlertView.qml")
    }
    Connections {
        target: consentLayer.item
        function onAcknowledge() {
            RootViewModel.acknowledgeDataRetention();
        }
        function onClose() {
            RootViewModel.declineDataRetention();
        }
    }

    OverlayLayer {
        objectName: "loaderLayer"
        shown: MainViewModel.showAppLoader
        source: Qt.resolvedUrl("AppLoadingLayer.qml")
    }

    OverlayLayer {
        objectName: "milestoneLayer"
        shown: RootViewModel.showsMilestone
        fadeInDuration: 250
        fadeOutDuration: 200
        source: Qt.resolvedUrl("MilestoneLayer.qml")
    }

    OverlayLayer {
        id: howToUseLayer
        objectName: "howToUseLayer"
        shown: MainViewModel.showHowToUse
        // Prepared at the start: built then and kept, so the click only shows it.
        keptBuilt: HowToUsePreparation.viewBuiltAhead
        fadeOutDuration: 200
        // By address: the video player's module loads when the walkthrough is first built.
        source: Qt.resolvedUrl("../engagement/HowToUseView.qml")
    }
    Connections {
        target: howToUseLayer.item
        function onClose() {
            RootViewModel.closeHowToUse();
        }
    }

    OverlayLayer {
        id: launchAtLoginLayer
        objectName: "launchAtLoginLayer"
        shown: MainViewModel.showLaunchAtLoginIntro
        fadeInDuration: 200
        fadeOutDuration: 200
        source: Qt.resolvedUrl("../engagement/LaunchAtLoginIntroPopup.qml")
    }
    Connections {
        target: launchAtLoginLayer.item
        function onDismiss() {
            RootViewModel.dismissLaunchAtLoginIntro();
        }
    }

    OverlayLayer {
        objectName: "reviewPromptLayer"
        shown: ReviewPrompt.isShown
        fadeOutDuration: 200
        source: Qt.resolvedUrl("../engagement/ReviewPromptPopup.qml")
    }

    OverlayLayer {
        objectName: "updateLayer"
        z: 3
        shown: RootViewModel.showsUpdateDialog
        source: Qt.resolvedUrl("UpdateLayer.qml")
    }

    // The application-wide alert, over the whole window.
    OverlayLayer {
        objectName: "alertLayer"
        z: 4
        shown: MainViewModel.showAlert
        source: Qt.resolvedUrl("AlertLayer.qml")
    }

    // Every instant tooltip of the window is drawn here, above everything.
    InstantTooltipOverlay {
        z: 5
        verticalOffset: 19
    }
}
