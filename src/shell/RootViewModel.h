#pragma once

#include "platform/NotificationCenter.h"
#include "shell/AppScreen.h"
#include "shell/MainViewModel.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// What the main window's root view and its sidebar decide: which view the screen stack
// shows, which window-level overlays are up, what the sidebar entries and the two keyboard
// shortcuts do, and what the welcome, consent and pop-up callbacks write. It keeps no state
// of its own beyond how the search palette's last change should be drawn and which milestone
// the card shows; everything is read from and written to the application state and the
// update manager. One instance for the main window; main thread only.
class RootViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(MainViewModel *mainViewModel READ mainViewModel CONSTANT)
    // The view the screen stack shows; search and chats share ChatsScreen.
    Q_PROPERTY(ScreenView screenView READ screenView NOTIFY screenViewChanged)
    Q_PROPERTY(bool showsAdvertBanner READ showsAdvertBanner NOTIFY screenViewChanged)
    Q_PROPERTY(bool showsWelcome READ showsWelcome NOTIFY showsWelcomeChanged)
    Q_PROPERTY(bool showsUpdateDialog READ showsUpdateDialog NOTIFY showsUpdateDialogChanged)
    // The search palette flag, announced after searchOverlayAnimated tells how to draw the
    // change: fading over 0.15 s (Ctrl+K, the sidebar, the palette's backdrop) or at once.
    Q_PROPERTY(bool searchOverlayShown READ searchOverlayShown NOTIFY searchOverlayShownChanged)
    Q_PROPERTY(
        bool searchOverlayAnimated READ searchOverlayAnimated NOTIFY searchOverlayAnimatedChanged)
    // The sidebar entries shown selected: bit (1 << entry) for each SidebarEntry value.
    Q_PROPERTY(int selectedEntryMask READ selectedEntryMask NOTIFY selectedEntriesChanged)
    Q_PROPERTY(bool showsMilestone READ showsMilestone NOTIFY showsMilestoneChanged)
    // The milestone the card shows: the one it was raised with, kept while the card fades out.
    Q_PROPERTY(int milestoneShown READ milestoneShown NOTIFY milestoneShownChanged)
    // The sidebar's recent chats: the first six of the state's list, each {id, title, isPinned}.
    Q_PROPERTY(QVariantList recentRows READ recentRows NOTIFY recentRowsChanged)

public:
    enum ScreenView {
        ChatScreen,
        ChatsScreen,
        ProjectsScreen,
        DudavaControlsScreen,
        ImageGenerationScreen,
        ArtifactsScreen,
        SettingsScreen
    };
    Q_ENUM(ScreenView)

    enum SidebarEntry {
        NewChatEntry,
        SearchEntry,
        ProjectsEntry,
        ChatsEntry,
        ImageGenerationEntry,
        ArtifactsEntry,
        HowToUseEntry,
        SettingsEntry
    };
    Q_ENUM(SidebarEntry)

    static constexpr int sidebarRecentsLimit = 6;

    // The one instance, created on first use with the process's application state, update
    // manager and default notification centre.
    static RootViewModel &shared();
    static RootViewModel *create(QQmlEngine *, QJSEngine *);
    // Tests: the instance shared() and QML get (owned by the caller); none makes the next
    // shared() create a standard one.
    static void setSharedForTesting(RootViewModel *instance);

    RootViewModel(MainViewModel *mainViewModel, NotificationCenter *notifications,
                  QObject *parent = nullptr);
    ~RootViewModel() override;

    static ScreenView screenViewFor(AppScreen::Value screen);
    static bool hasAdvertBanner(AppScreen::Value screen);
    static bool isEntrySelected(SidebarEntry entry, AppScreen::Value screen, bool searchShown);

    MainViewModel *mainViewModel() const { return m_main; }
    ScreenView screenView() const;
    bool showsAdvertBanner() const;
    bool showsWelcome() const;
    bool showsUpdateDialog() const;
    // Whether the updater has a check, download or install under way; the program tells.
    void setUpdateUnderWay(bool underWay);
    bool searchOverlayShown() const;
    bool searchOverlayAnimated() const { return m_searchOverlayAnimated; }
    bool showsMilestone() const { return m_main->milestoneToShow().has_value(); }
    int milestoneShown() const { return m_milestoneShown; }
    int selectedEntryMask() const;
    QVariantList recentRows() const;
    Q_INVOKABLE bool isSelected(SidebarEntry entry) const;

    // A tap on a sidebar entry. Every entry but How to Use does nothing while the
    // chat-interaction lock is on.
    Q_INVOKABLE void activate(SidebarEntry entry);
    // A tap on a recent chat: opens it unless locked; an id not among the rows does nothing.
    Q_INVOKABLE void openRecent(const QString &id);

    // Ctrl+N and Ctrl+K. Each returns whether it acted (not while locked).
    Q_INVOKABLE bool newChatShortcut();
    Q_INVOKABLE bool searchShortcut();

    // Shows or hides the search palette, fading or not.
    Q_INVOKABLE void setSearchOverlayShown(bool shown, bool animated);

    // The callbacks the root view hands to its overlays.
    Q_INVOKABLE void continueOnboarding();
    Q_INVOKABLE void acknowledgeDataRetention();
    Q_INVOKABLE void declineDataRetention();
    Q_INVOKABLE void dismissMilestone();
    Q_INVOKABLE void closeHowToUse();
    Q_INVOKABLE void dismissLaunchAtLoginIntro();
    Q_INVOKABLE void dismissAlert();

signals:
    void screenViewChanged();
    void showsWelcomeChanged();
    void showsUpdateDialogChanged();
    void searchOverlayShownChanged();
    void searchOverlayAnimatedChanged();
    void showsMilestoneChanged();
    void milestoneShownChanged();
    void selectedEntriesChanged();
    void recentRowsChanged();

private:
    void connectSources();
    bool locked() const;
    void setSearchOverlayAnimated(bool animated);
    QList<RecentChat> recentChatsShown() const;

    QPointer<MainViewModel> m_main;
    bool m_updateUnderWay = false;
    QPointer<NotificationCenter> m_notifications;
    ScreenView m_lastScreenView = ChatScreen;
    bool m_searchOverlayAnimated = false;
    bool m_writingSearchOverlay = false;
    int m_milestoneShown = 0;
};
