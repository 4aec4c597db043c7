#pragma once

#include "backend/NetowrkChecker.h"
#include "backend/WebSocketService.h"
#include "core/Publish.h"
#include "shell/AppScreen.h"
#include "shell/ChatLists.h"
#include "shell/Preferences.h"
#include "shell/SettingsOptions.h"
#include "ui/AppearanceMode.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

class LanguageHandler;
class LaunchAtLoginManager;
class NotificationCenter;
class QJSEngine;
class QQmlEngine;
class RemoteConfigurationService;
class UserDefaults;

// The application-wide state object: which screen and settings page are shown, the selected
// chat, the window-level overlays, the one application-wide alert, and what it owns: the
// preferences (in the settings suite) and the chat lists (recent, pinned and archived chats,
// whose marks are read and set there). The projects' and the code tools' state objects live
// beside it, not in it: their folders stand above this one, so it never names them. The
// program makes both at start-up over this object; without that, each is made on first use
// as a child of the current instance (MainStateSlot). The projects' object sets the move
// dialog's flag here. One instance for the life of the process; main thread only.
//
// Change signals: every published value has its own NOTIFY signal, sent when the value
// changed (the selected chat and the new-chat trigger: at every assignment). There is no
// signal for "anything changed": a listener follows the values it reads.
//
// For QML: the selected chat is a map {id (upper-case UUID text), title, createdAt, projectID
// (text, "" without a project), isPinned}, the recent chats a list model with those roles;
// sets of chat identifiers are lists of upper-case UUID texts; an optional value reads as
// null when absent and is cleared by assigning null or undefined.
class MainViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Screens and the alert.
    Q_PROPERTY(AppScreen::Value currentScreen READ currentScreen WRITE setCurrentScreen NOTIFY
                   currentScreenChanged)
    Q_PROPERTY(SettingsOptions::Value settingsSidebarOption READ settingsSidebarOption WRITE
                   setSettingsSidebarOption NOTIFY settingsSidebarOptionChanged)
    Q_PROPERTY(bool showAlert READ showAlert WRITE setShowAlert NOTIFY showAlertChanged)
    Q_PROPERTY(QString alertMsg READ alertMsg WRITE setAlertMsg NOTIFY alertMsgChanged)
    Q_PROPERTY(QString alertTitle READ alertTitle WRITE setAlertTitle NOTIFY alertTitleChanged)

    // Overlay flags.
    Q_PROPERTY(
        bool showAppLoader READ showAppLoader WRITE setShowAppLoader NOTIFY showAppLoaderChanged)
    Q_PROPERTY(bool showLaunchAtLoginIntro READ showLaunchAtLoginIntro WRITE
                   setShowLaunchAtLoginIntro NOTIFY showLaunchAtLoginIntroChanged)
    Q_PROPERTY(bool showOnboardingOnLaunch READ showOnboardingOnLaunch WRITE
                   setShowOnboardingOnLaunch NOTIFY showOnboardingOnLaunchChanged)
    Q_PROPERTY(bool showDataRetentionAlert READ showDataRetentionAlert WRITE
                   setShowDataRetentionAlert NOTIFY showDataRetentionAlertChanged)
    Q_PROPERTY(bool shouldSendPendingMessageAfterDataRetention READ
                   shouldSendPendingMessageAfterDataRetention WRITE
                       setShouldSendPendingMessageAfterDataRetention NOTIFY
                           shouldSendPendingMessageAfterDataRetentionChanged)
    Q_PROPERTY(bool isrequiredUpdate READ isrequiredUpdate NOTIFY isrequiredUpdateChanged)
    Q_PROPERTY(bool showSearchOverlay READ showSearchOverlay WRITE setShowSearchOverlay NOTIFY
                   showSearchOverlayChanged)
    Q_PROPERTY(bool isChatInteractionLocked READ isChatInteractionLocked WRITE
                   setChatInteractionLocked NOTIFY isChatInteractionLockedChanged)
    Q_PROPERTY(bool isLocalDialogPresented READ isLocalDialogPresented WRITE setLocalDialogPresented
                   NOTIFY isLocalDialogPresentedChanged)
    Q_PROPERTY(bool showHowToUse READ showHowToUse WRITE setShowHowToUse NOTIFY showHowToUseChanged)
    Q_PROPERTY(QVariant milestoneToShow READ milestoneToShowForQml WRITE setMilestoneToShowFromQml
                   RESET clearMilestoneToShow NOTIFY milestoneToShowChanged)
    Q_PROPERTY(
        bool isAnyOverlayPresented READ isAnyOverlayPresented NOTIFY isAnyOverlayPresentedChanged)

    // Chats.
    // The recent, pinned and archived chats; QML reads and writes them there.
    Q_PROPERTY(ChatLists *chatLists READ chatLists CONSTANT)
    Q_PROPERTY(QVariant selectedChat READ selectedChatForQml NOTIFY selectedChatChanged)
    Q_PROPERTY(QString selectedChatID READ selectedChatID NOTIFY selectedChatChanged)
    Q_PROPERTY(QString newChatTrigger READ newChatTriggerText NOTIFY newChatTriggerChanged)

    // The program's one reachability monitor, given by the program entry; none (tests, tools)
    // counts as connected wherever it is read.
    Q_PROPERTY(NetowrkChecker *networkChecker READ networkChecker WRITE setNetworkChecker NOTIFY
                   networkCheckerChanged)

    // Preferences, each stored under the key of its own name; QML reads and writes them there.
    Q_PROPERTY(Preferences *preferences READ preferences CONSTANT)

public:
    // What the state object works with; standard() gives the process's own services.
    struct Services {
        // The settings suite; none when it cannot be opened (preferences then live in
        // standardDomain and the chat marks are not stored).
        UserDefaults *settingsSuite = nullptr;
        UserDefaults *standardDomain = nullptr; // used only without the suite
        LaunchAtLoginManager *launchAtLogin = nullptr;
        LanguageHandler *languageHandler = nullptr;
        // Every stored chat, newest first (empty on failure; conversations not needed), and
        // one stored chat by id with its conversation.
        std::function<QList<RecentChat>()> loadAllSessions;
        std::function<std::optional<RecentChat>(const QUuid &)> loadSession;
        // The recent chats as the store lists them; none: picked from loadAllSessions.
        decltype(ChatLists::Services::loadRecentChats) loadRecentChats;
        // Which of some chats the store holds; none: marks of deleted chats are kept.
        decltype(ChatLists::Services::storedChatIDs) storedChatIDs;
        // None: no required-update observer.
        RemoteConfigurationService *configuration = nullptr;
        NotificationCenter *notifications = nullptr;
        // The running short version, compared with the configured minimum.
        QString runningVersion;
        // Whether the recent chats are read as the object is made; if not, they are read by
        // the first chatLists()->loadRecentChats() (the program's start leaves the store to
        // after its first frame).
        bool readChatsAtCreation = true;

        static Services standard();
    };

    // The one instance, created with the standard services on first use.
    static MainViewModel &shared();
    static MainViewModel *create(QQmlEngine *, QJSEngine *);
    // The instance shared() and QML get (owned by the caller); none makes the next shared()
    // create a fresh standard one.
    static void setShared(MainViewModel *instance);

    // The settings suite, or none when it cannot be opened.
    static UserDefaults *userDefault();

    explicit MainViewModel(Services services, QObject *parent = nullptr);
    ~MainViewModel() override;

    // Screens and the alert.
    AppScreen::Value currentScreen() const { return m_currentScreen; }
    void setCurrentScreen(AppScreen::Value screen)
    {
        publish(m_currentScreen, screen, &Self::currentScreenChanged);
    }
    SettingsOptions::Value settingsSidebarOption() const { return m_settingsSidebarOption; }
    void setSettingsSidebarOption(SettingsOptions::Value page)
    {
        publish(m_settingsSidebarOption, page, &Self::settingsSidebarOptionChanged);
    }
    bool showAlert() const { return m_showAlert; }
    void setShowAlert(bool show) { publish(m_showAlert, show, &Self::showAlertChanged); }
    QString alertMsg() const { return m_alertMsg; }
    void setAlertMsg(const QString &message)
    {
        publish(m_alertMsg, message, &Self::alertMsgChanged);
    }
    QString alertTitle() const { return m_alertTitle; }
    void setAlertTitle(const QString &title)
    {
        publish(m_alertTitle, title, &Self::alertTitleChanged);
    }
    // Raises the alert with these texts as given; the view looks them up.
    void showAlert(const QString &title, const QString &message);
    Q_INVOKABLE void presentAlert(const QString &title, const QString &message)
    {
        showAlert(title, message);
    }

    // Overlay flags.
    bool showAppLoader() const { return m_showAppLoader; }
    void setShowAppLoader(bool show)
    {
        publish(m_showAppLoader, show, &Self::showAppLoaderChanged);
    }
    bool showLaunchAtLoginIntro() const { return m_showLaunchAtLoginIntro; }
    void setShowLaunchAtLoginIntro(bool show)
    {
        publish(m_showLaunchAtLoginIntro, show, &Self::showLaunchAtLoginIntroChanged);
    }
    bool showOnboardingOnLaunch() const { return m_showOnboardingOnLaunch; }
    void setShowOnboardingOnLaunch(bool show)
    {
        publish(m_showOnboardingOnLaunch, show, &Self::showOnboardingOnLaunchChanged);
    }
    bool showDataRetentionAlert() const { return m_showDataRetentionAlert; }
    void setShowDataRetentionAlert(bool show)
    {
        publish(m_showDataRetentionAlert, show, &Self::showDataRetentionAlertChanged);
    }
    bool shouldSendPendingMessageAfterDataRetention() const { return m_shouldSendPendingMessage; }
    void setShouldSendPendingMessageAfterDataRetention(bool pending)
    {
        publish(m_shouldSendPendingMessage, pending,
                &Self::shouldSendPendingMessageAfterDataRetentionChanged);
    }
    bool isrequiredUpdate() const { return m_isrequiredUpdate; }
    bool showSearchOverlay() const { return m_showSearchOverlay; }
    void setShowSearchOverlay(bool show)
    {
        publish(m_showSearchOverlay, show, &Self::showSearchOverlayChanged);
    }
    bool isChatInteractionLocked() const { return m_isChatInteractionLocked; }
    void setChatInteractionLocked(bool locked)
    {
        publish(m_isChatInteractionLocked, locked, &Self::isChatInteractionLockedChanged);
    }
    bool isLocalDialogPresented() const { return m_isLocalDialogPresented; }
    void setLocalDialogPresented(bool presented)
    {
        publish(m_isLocalDialogPresented, presented, &Self::isLocalDialogPresentedChanged);
    }
    bool showHowToUse() const { return m_showHowToUse; }
    void setShowHowToUse(bool show) { publish(m_showHowToUse, show, &Self::showHowToUseChanged); }
    std::optional<int> milestoneToShow() const { return m_milestoneToShow; }
    void setMilestoneToShow(std::optional<int> milestone)
    {
        publish(m_milestoneToShow, milestone, &Self::milestoneToShowChanged);
    }
    void clearMilestoneToShow() { setMilestoneToShow(std::nullopt); }
    // True while any window-level overlay or dialog is up. The update dialog and the review
    // card are layers of this window, so they count while shown, an optional update too.
    bool isAnyOverlayPresented() const;

    // Not published: the start-up sequence shows the launch-at-login notice when it is set.
    bool pendingLaunchAtLoginIntro() const { return m_pendingLaunchAtLoginIntro; }
    void setPendingLaunchAtLoginIntro(bool pending) { m_pendingLaunchAtLoginIntro = pending; }

    // The only writer of launchAtLogin: asks for the login item and stores the outcome; a
    // refusal stores the item's real state and raises "Couldn't Update Setting".
    Q_INVOKABLE void updateLaunchAtLogin(bool enabled);
    bool isBelowMinimumRequiredVersion(const std::optional<QString> &minimum) const;

    // Chats: the selection here; the lists, their marks and their operations in chatLists().
    ChatLists *chatLists() const { return m_chatLists; }
    const std::optional<RecentChat> &selectedChat() const { return m_selectedChat; }
    // Every assignment also stores the selection's id in "lastOpenedChatID".
    void setSelectedChat(const std::optional<RecentChat> &chat);
    QString selectedChatID() const;
    QUuid newChatTrigger() const { return m_newChatTrigger; }
    void setNewChatTrigger(const QUuid &trigger);
    // Do nothing while the chat-interaction lock is on.
    void openChat(const RecentChat &chat);
    Q_INVOKABLE void newChat();
    // Archiving the selected chat also clears the selection. One chat's mark is kept as a pin
    // is; the marks of many are first written to the file (without waiting for it), and
    // when they cannot be, nothing changes and the alert says why.
    void archiveChat(const QUuid &id);
    void archiveAllChats(const QList<QUuid> &ids);
    Q_INVOKABLE void prepareStateForMenuBarOpen();
    // The same operations for QML, with chats named by their id text. openChat opens the
    // stored chat with that id (a listed chat no longer stored opens as listed); an unknown
    // or malformed id does nothing.
    Q_INVOKABLE void openChat(const QString &id);
    Q_INVOKABLE void archiveChat(const QString &id);
    Q_INVOKABLE void archiveAllChats(const QStringList &ids);

    // The move-to-project dialog is one of the window's overlays; the project state tells.
    void setMoveChatDialogPresented(bool presented);
    // The layers of folders above this one; the program tells.
    void setUpdateDialogPresented(bool presented);
    void setReviewPromptPresented(bool presented);
    NetowrkChecker *networkChecker() const { return m_networkChecker; }
    void setNetworkChecker(NetowrkChecker *checker);

    // Preferences: callers read and write them on this object.
    Preferences *preferences() const { return m_preferences; }

signals:
    void networkCheckerChanged();

    void currentScreenChanged();
    void settingsSidebarOptionChanged();
    void showAlertChanged();
    void alertMsgChanged();
    void alertTitleChanged();
    void showAppLoaderChanged();
    void showLaunchAtLoginIntroChanged();
    void showOnboardingOnLaunchChanged();
    void showDataRetentionAlertChanged();
    void shouldSendPendingMessageAfterDataRetentionChanged();
    void isrequiredUpdateChanged();
    void showSearchOverlayChanged();
    void isChatInteractionLockedChanged();
    void isLocalDialogPresentedChanged();
    void showHowToUseChanged();
    void milestoneToShowChanged();
    void isAnyOverlayPresentedChanged();

    void recentChatsChanged();
    void selectedChatChanged();
    void newChatTriggerChanged();
    void pinnedChatIDsChanged();
    void archivedChatIDsChanged();

private:
    using Self = MainViewModel;
    using Signal = void (MainViewModel::*)();

    // Assigns the value; its signal only when it changed.
    template <typename T> void publish(T &member, const T &value, Signal signal)
    {
        ::publish(member, value, this, signal);
    }

    void applyInitialLaunchState();
    void observeMilestones();
    void observeConfiguration();
    void setIsrequiredUpdate(bool required)
    {
        publish(m_isrequiredUpdate, required, &Self::isrequiredUpdateChanged);
    }
    void refreshOverlayState();
    std::optional<RecentChat> findChat(const QString &id) const;

    QVariant selectedChatForQml() const;
    QString newChatTriggerText() const;
    QVariant milestoneToShowForQml() const;
    void setMilestoneToShowFromQml(const QVariant &value);

    Services m_services;
    Preferences *m_preferences = nullptr;
    ChatLists *m_chatLists = nullptr;
    bool m_lastOverlayState = false;
    bool m_pendingLaunchAtLoginIntro = false;

    AppScreen::Value m_currentScreen = AppScreen::NewChat;
    SettingsOptions::Value m_settingsSidebarOption = SettingsOptions::Personalization;
    bool m_showAlert = false;
    QString m_alertMsg;
    QString m_alertTitle;
    bool m_showAppLoader = false;
    bool m_showLaunchAtLoginIntro = false;
    bool m_showOnboardingOnLaunch = true;
    bool m_showDataRetentionAlert = false;
    bool m_shouldSendPendingMessage = false;
    bool m_isrequiredUpdate = false;
    std::optional<RecentChat> m_selectedChat;
    QUuid m_newChatTrigger = QUuid::createUuid();
    bool m_moveChatDialogPresented = false;
    bool m_updateDialogPresented = false;
    bool m_reviewPromptPresented = false;
    QPointer<NetowrkChecker> m_networkChecker;
    bool m_showSearchOverlay = false;
    bool m_isChatInteractionLocked = false;
    bool m_isLocalDialogPresented = false;
    bool m_showHowToUse = false;
    std::optional<int> m_milestoneToShow;
};
