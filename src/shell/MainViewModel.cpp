#include "MainViewModel.h"

#include "ArtifactsViewModel.h"
#include "ProjectViewModel.h"
#include "backend/RemoteConfigurationService.h"
#include "backend/WebSocketService.h"
#include "core/VersionComparator.h"
#include "platform/AppConstants.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "shell/LanguageHandler.h"
#include "shell/LaunchAtLoginManager.h"
#include "shell/Preferences.h"
#include "store/ChatDataService.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QRegularExpression>
#include <algorithm>

namespace {

// The alert's message names the desktop's own place for startup applications.
const QString kLaunchAtLoginAlertTitle = QStringLiteral("Couldn't Update Setting");
const QString kLaunchAtLoginAlertMessage =
    QStringLiteral("We couldn't change Launch at Login. Try again, or set it directly in your "
                   "desktop's Startup Applications settings.");

MainViewModel *&sharedSlot()
{
    static MainViewModel *instance = nullptr;
    return instance;
}

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Canonical UUID text only (36 characters, 8-4-4-4-12 hexadecimal groups, either case).
std::optional<QUuid> parseUuid(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

QStringList uuidTexts(const QSet<QUuid> &ids)
{
    QStringList texts;
    for (const QUuid &id : ids)
        texts.append(uuidText(id));
    texts.sort();
    return texts;
}

QSet<QUuid> parseUuids(const QStringList &texts)
{
    QSet<QUuid> ids;
    for (const QString &text : texts) {
        if (const auto id = parseUuid(text))
            ids.insert(*id);
    }
    return ids;
}

// A stored array of strings; a missing key or any other shape gives an empty list.
QStringList storedStrings(const UserDefaults &suite, const QString &key)
{
    const QVariant value = suite.value(key);
    if (value.typeId() != QMetaType::QVariantList)
        return {};
    QStringList strings;
    for (const QVariant &item : value.toList()) {
        if (item.typeId() != QMetaType::QString)
            return {};
        strings.append(item.toString());
    }
    return strings;
}

bool isIntegerVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return true;
    default:
        return false;
    }
}

bool isAbsent(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

} // namespace

MainViewModel::Services MainViewModel::Services::standard()
{
    Services services;
    services.settingsSuite = UserDefaults::settingsSuiteIfAvailable();
    services.standardDomain = &UserDefaults::standard();
    services.launchAtLogin = &LaunchAtLoginManager::shared();
    services.languageHandler = &LanguageHandler::shared();
    services.loadAllSessions = [] { return ChatDataService::shared().loadAllSessions(); };
    services.loadSession = [](const QUuid &id) {
        return ChatDataService::shared().loadSession(id);
    };
    services.configuration = &RemoteConfigurationService::shared();
    services.notifications = &NotificationCenter::defaultCenter();
    services.runningVersion = QString::fromLatin1(AppConstants::appVersion);
    return services;
}

MainViewModel &MainViewModel::shared()
{
    MainViewModel *&instance = sharedSlot();
    if (!instance)
        instance = new MainViewModel(Services::standard());
    return *instance;
}

MainViewModel *MainViewModel::create(QQmlEngine *, QJSEngine *)
{
    MainViewModel *instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void MainViewModel::setSharedForTesting(MainViewModel *instance)
{
    sharedSlot() = instance;
}

UserDefaults *MainViewModel::userDefault()
{
    return UserDefaults::settingsSuiteIfAvailable();
}

MainViewModel::MainViewModel(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    if (!m_services.standardDomain)
        m_services.standardDomain = &UserDefaults::standard();
    if (!m_services.loadAllSessions)
        m_services.loadAllSessions = [] { return QList<RecentChat>(); };
    if (!m_services.loadSession)
        m_services.loadSession = [](const QUuid &) { return std::optional<RecentChat>(); };

    m_preferences = new Preferences(preferenceDomain(), this);
    connect(m_preferences, &Preferences::searchQueriesCountChanged, this,
            &MainViewModel::searchQueriesCountChanged);
    connect(m_preferences, &Preferences::imageGenerationQueriesCountChanged, this,
            &MainViewModel::imageGenerationQueriesCountChanged);
    connect(m_preferences, &Preferences::artifactsQueriesCountChanged, this,
            &MainViewModel::artifactsQueriesCountChanged);
    connect(m_preferences, &Preferences::selectedAppearanceModeChanged, this,
            &MainViewModel::selectedAppearanceModeChanged);
    connect(m_preferences, &Preferences::launchAtLoginChanged, this,
            &MainViewModel::launchAtLoginChanged);
    connect(m_preferences, &Preferences::hasShownLaunchAtLoginIntroChanged, this,
            &MainViewModel::hasShownLaunchAtLoginIntroChanged);
    connect(m_preferences, &Preferences::showPercentageInMenuBarChanged, this,
            &MainViewModel::showPercentageInMenuBarChanged);
    connect(m_preferences, &Preferences::showMenuBarChanged, this,
            &MainViewModel::showMenuBarChanged);
    connect(m_preferences, &Preferences::hasAcknowledgedDataRetentionChanged, this,
            &MainViewModel::hasAcknowledgedDataRetentionChanged);
    connect(m_preferences, &Preferences::appLaunchCounterChanged, this,
            &MainViewModel::appLaunchCounterChanged);
    connect(m_preferences, &Preferences::userLanguageCodeChanged, this,
            &MainViewModel::userLanguageCodeChanged);
    connect(m_preferences, &Preferences::hasAcknowledgedOnboardingChanged, this,
            &MainViewModel::hasAcknowledgedOnboardingChanged);
    connect(m_preferences, &Preferences::lastOpenedChatIDChanged, this,
            &MainViewModel::lastOpenedChatIDChanged);
    connect(m_preferences, &Preferences::changed, this, &MainViewModel::changed);
    m_projectViewModel = new ProjectViewModel(this);
    m_artifactsViewModel = new ArtifactsViewModel(this);

    connect(this, &MainViewModel::changed, this, &MainViewModel::refreshOverlayState);

    applySystemLanguageDefaultIfNeeded();
    applyLaunchAtLoginDefaultIfNeeded();
    loadChatFlags();
    loadRecentChats();
    applyInitialLaunchState();
    bindNestedViewModels();
    observeMilestones();
    observeConfiguration();
    m_lastOverlayState = isAnyOverlayPresented();
}

MainViewModel::~MainViewModel()
{
    if (sharedSlot() == this)
        sharedSlot() = nullptr;
}

// --- Publishing -------------------------------------------------------------------------------

template <typename T> void MainViewModel::publish(T &member, const T &value, Signal signal)
{
    const bool differs = !(member == value);
    member = value;
    if (differs)
        emit(this->*signal)();
    emit changed();
}

void MainViewModel::publishAlways(Signal signal)
{
    emit(this->*signal)();
    emit changed();
}

void MainViewModel::refreshOverlayState()
{
    const bool presented = isAnyOverlayPresented();
    if (presented == m_lastOverlayState)
        return;
    m_lastOverlayState = presented;
    emit isAnyOverlayPresentedChanged();
}

bool MainViewModel::isAnyOverlayPresented() const
{
    return m_isLocalDialogPresented || m_showSearchOverlay ||
           m_projectViewModel->showMoveChatDialog() ||
           (m_showOnboardingOnLaunch && !hasAcknowledgedOnboarding()) || m_showDataRetentionAlert ||
           m_showAppLoader || m_milestoneToShow.has_value() || m_showHowToUse ||
           m_showLaunchAtLoginIntro || m_showAlert || m_isrequiredUpdate;
}

// --- Creation ---------------------------------------------------------------------------------

void MainViewModel::applySystemLanguageDefaultIfNeeded()
{
    if (m_services.settingsSuite &&
        m_services.settingsSuite->contains(Preferences::userLanguageCodeKey))
        return;
    LanguageHandler *handler = m_services.languageHandler;
    const QString preferred =
        handler ? handler->preferredLanguageCode(LanguageHandler::systemLanguages())
                : QStringLiteral("en");
    setUserLanguageCode(preferred);
    if (handler)
        handler->setLanguage(userLanguageCode());
}

void MainViewModel::applyLaunchAtLoginDefaultIfNeeded()
{
    if (m_services.settingsSuite &&
        m_services.settingsSuite->contains(Preferences::launchAtLoginKey))
        return;
    if (m_services.launchAtLogin)
        m_services.launchAtLogin->setEnabled(launchAtLogin());
    if (!hasShownLaunchAtLoginIntro())
        m_pendingLaunchAtLoginIntro = true;
}

void MainViewModel::applyInitialLaunchState()
{
    setCurrentScreen(AppScreen::NewChat);
    setSelectedChat(std::nullopt);
    setNewChatTrigger(QUuid::createUuid());
    setShowSearchOverlay(false);
    setSettingsSidebarOption(SettingsOptions::Personalization);
}

void MainViewModel::bindNestedViewModels()
{
    connect(m_projectViewModel, &ProjectViewModel::changed, this, &MainViewModel::changed);
    connect(m_artifactsViewModel, &ArtifactsViewModel::changed, this, &MainViewModel::changed);
}

void MainViewModel::observeMilestones()
{
    if (!m_services.notifications)
        return;
    m_services.notifications->addObserver(
        Notifications::milestoneReviewReached, this, [this](const Notification &notification) {
            const QVariant milestone = notification.userInfo.value(Notifications::milestoneKey);
            if (isIntegerVariant(milestone))
                setMilestoneToShow(milestone.toInt());
        });
}

void MainViewModel::observeConfiguration()
{
    RemoteConfigurationService *configuration = m_services.configuration;
    if (!configuration)
        return;
    const auto deliver = [this, config = QPointer<RemoteConfigurationService>(configuration)] {
        if (config)
            setIsrequiredUpdate(
                isBelowMinimumRequiredVersion(config->applicationConfig().minimumRequiredVersion));
    };
    connect(configuration, &RemoteConfigurationService::applicationConfigChanged, this, deliver);
    // The value current now arrives on a later turn, like every later one.
    QMetaObject::invokeMethod(this, deliver, Qt::QueuedConnection);
}

bool MainViewModel::isBelowMinimumRequiredVersion(const std::optional<QString> &minimum) const
{
    if (!minimum)
        return false;
    const QString current = m_services.runningVersion.trimmed();
    if (current.isEmpty())
        return false;
    return VersionComparator::compare(current, *minimum) < 0;
}

void MainViewModel::setIsrequiredUpdate(bool required)
{
    publish(m_isrequiredUpdate, required, &MainViewModel::isrequiredUpdateChanged);
}

// --- Alert and login item ---------------------------------------------------------------------

void MainViewModel::showAlert(const QString &title, const QString &message)
{
    setAlertMsg(message);
    setAlertTitle(title);
    setShowAlert(true);
}

void MainViewModel::updateLaunchAtLogin(bool enabled)
{
    LaunchAtLoginManager *manager = m_services.launchAtLogin;
    if (manager && manager->setEnabled(enabled)) {
        m_preferences->setLaunchAtLogin(enabled);
        return;
    }
    m_preferences->setLaunchAtLogin(manager && manager->isEnabled());
    showAlert(kLaunchAtLoginAlertTitle, kLaunchAtLoginAlertMessage);
}

// --- Preferences ------------------------------------------------------------------------------

UserDefaults &MainViewModel::preferenceDomain() const
{
    return m_services.settingsSuite ? *m_services.settingsSuite : *m_services.standardDomain;
}

// --- Screens and flags ------------------------------------------------------------------------

void MainViewModel::setCurrentScreen(AppScreen::Value screen)
{
    publish(m_currentScreen, screen, &MainViewModel::currentScreenChanged);
}

void MainViewModel::setSettingsSidebarOption(SettingsOptions::Value page)
{
    publish(m_settingsSidebarOption, page, &MainViewModel::settingsSidebarOptionChanged);
}

void MainViewModel::setShowAlert(bool show)
{
    publish(m_showAlert, show, &MainViewModel::showAlertChanged);
}

void MainViewModel::setAlertMsg(const QString &message)
{
    publish(m_alertMsg, message, &MainViewModel::alertMsgChanged);
}

void MainViewModel::setAlertTitle(const QString &title)
{
    publish(m_alertTitle, title, &MainViewModel::alertTitleChanged);
}

void MainViewModel::setShowAppLoader(bool show)
{
    publish(m_showAppLoader, show, &MainViewModel::showAppLoaderChanged);
}

void MainViewModel::setShowLaunchAtLoginIntro(bool show)
{
    publish(m_showLaunchAtLoginIntro, show, &MainViewModel::showLaunchAtLoginIntroChanged);
}

void MainViewModel::setShowOnboardingOnLaunch(bool show)
{
    publish(m_showOnboardingOnLaunch, show, &MainViewModel::showOnboardingOnLaunchChanged);
}

void MainViewModel::setShowDataRetentionAlert(bool show)
{
    publish(m_showDataRetentionAlert, show, &MainViewModel::showDataRetentionAlertChanged);
}

void MainViewModel::setShouldSendPendingMessageAfterDataRetention(bool pending)
{
    publish(m_shouldSendPendingMessage, pending,
            &MainViewModel::shouldSendPendingMessageAfterDataRetentionChanged);
}

void MainViewModel::setShowSearchOverlay(bool show)
{
    publish(m_showSearchOverlay, show, &MainViewModel::showSearchOverlayChanged);
}

void MainViewModel::setChatInteractionLocked(bool locked)
{
    publish(m_isChatInteractionLocked, locked, &MainViewModel::isChatInteractionLockedChanged);
}

void MainViewModel::setLocalDialogPresented(bool presented)
{
    publish(m_isLocalDialogPresented, presented, &MainViewModel::isLocalDialogPresentedChanged);
}

void MainViewModel::setShowHowToUse(bool show)
{
    publish(m_showHowToUse, show, &MainViewModel::showHowToUseChanged);
}

void MainViewModel::setMilestoneToShow(std::optional<int> milestone)
{
    publish(m_milestoneToShow, milestone, &MainViewModel::milestoneToShowChanged);
}

QVariant MainViewModel::milestoneToShowForQml() const
{
    return m_milestoneToShow ? QVariant(*m_milestoneToShow) : QVariant::fromValue(nullptr);
}

void MainViewModel::setMilestoneToShowFromQml(const QVariant &value)
{
    if (isAbsent(value)) {
        clearMilestoneToShow();
        return;
    }
    bool ok = false;
    const int milestone = value.toInt(&ok);
    if (ok)
        setMilestoneToShow(milestone);
}

// --- Chats ------------------------------------------------------------------------------------

void MainViewModel::setSelectedChat(const std::optional<RecentChat> &chat)
{
    m_selectedChat = chat;
    m_preferences->setLastOpenedChatID(chat ? uuidText(chat->id) : QString());
    publishAlways(&MainViewModel::selectedChatChanged);
}

QString MainViewModel::selectedChatID() const
{
    return m_selectedChat ? uuidText(m_selectedChat->id) : QString();
}

void MainViewModel::setNewChatTrigger(const QUuid &trigger)
{
    m_newChatTrigger = trigger;
    publishAlways(&MainViewModel::newChatTriggerChanged);
}

void MainViewModel::setPinnedChatIDs(const QSet<QUuid> &ids)
{
    publish(m_pinnedChatIDs, ids, &MainViewModel::pinnedChatIDsChanged);
}

void MainViewModel::setArchivedChatIDs(const QSet<QUuid> &ids)
{
    publish(m_archivedChatIDs, ids, &MainViewModel::archivedChatIDsChanged);
}

QList<RecentChat> MainViewModel::visibleChats(const QList<RecentChat> &chats) const
{
    QList<RecentChat> visible;
    for (const RecentChat &chat : chats) {
        if (!m_archivedChatIDs.contains(chat.id))
            visible.append(chat);
    }
    std::stable_sort(visible.begin(), visible.end(),
                     [this](const RecentChat &a, const RecentChat &b) {
                         const bool aPinned = m_pinnedChatIDs.contains(a.id);
                         const bool bPinned = m_pinnedChatIDs.contains(b.id);
                         if (aPinned != bPinned)
                             return aPinned;
                         return a.createdAt > b.createdAt;
                     });
    return visible;
}

void MainViewModel::loadRecentChats()
{
    m_recentChats = visibleChats(m_services.loadAllSessions()).mid(0, recentChatsLimit);
    publishAlways(&MainViewModel::recentChatsChanged);
}

void MainViewModel::addRecentChat(const RecentChat &chat)
{
    if (m_archivedChatIDs.contains(chat.id))
        return;
    QList<RecentChat> chats = m_recentChats;
    chats.removeIf([&](const RecentChat &listed) { return listed.id == chat.id; });
    chats.prepend(chat);
    chats = visibleChats(chats);
    if (chats.size() > recentChatsLimit)
        chats.removeLast();
    m_recentChats = chats;
    publishAlways(&MainViewModel::recentChatsChanged);
}

void MainViewModel::openChat(const RecentChat &chat)
{
    if (m_isChatInteractionLocked)
        return;
    setSelectedChat(chat);
    setCurrentScreen(AppScreen::NewChat);
}

void MainViewModel::newChat()
{
    if (m_isChatInteractionLocked)
        return;
    setSelectedChat(std::nullopt);
    setNewChatTrigger(QUuid::createUuid());
    setCurrentScreen(AppScreen::NewChat);
}

void MainViewModel::togglePin(const QUuid &id)
{
    QSet<QUuid> pinned = m_pinnedChatIDs;
    if (pinned.remove(id)) {
        setPinnedChatIDs(pinned);
    } else {
        pinned.insert(id);
        setPinnedChatIDs(pinned);
        // Pinning an archived chat brings it back.
        QSet<QUuid> archived = m_archivedChatIDs;
        archived.remove(id);
        setArchivedChatIDs(archived);
    }
    saveChatFlags();
    loadRecentChats();
}

void MainViewModel::archiveChat(const QUuid &id)
{
    archiveAllChats({id});
}

void MainViewModel::archiveAllChats(const QList<QUuid> &ids)
{
    for (const QUuid &id : ids) {
        QSet<QUuid> archived = m_archivedChatIDs;
        archived.insert(id);
        setArchivedChatIDs(archived);
        QSet<QUuid> pinned = m_pinnedChatIDs;
        pinned.remove(id);
        setPinnedChatIDs(pinned);
        if (m_selectedChat && m_selectedChat->id == id) {
            setSelectedChat(std::nullopt);
            setNewChatTrigger(QUuid::createUuid());
        }
    }
    saveChatFlags();
    loadRecentChats();
}

void MainViewModel::removeChatFlags(const QUuid &id)
{
    QSet<QUuid> pinned = m_pinnedChatIDs;
    pinned.remove(id);
    setPinnedChatIDs(pinned);
    QSet<QUuid> archived = m_archivedChatIDs;
    archived.remove(id);
    setArchivedChatIDs(archived);
    saveChatFlags();
}

void MainViewModel::saveChatFlags()
{
    UserDefaults *suite = m_services.settingsSuite;
    if (!suite)
        return;
    suite->setValue(pinnedChatIDsKey, uuidTexts(m_pinnedChatIDs));
    suite->setValue(archivedChatIDsKey, uuidTexts(m_archivedChatIDs));
}

void MainViewModel::loadChatFlags()
{
    UserDefaults *suite = m_services.settingsSuite;
    if (!suite) {
        setPinnedChatIDs({});
        setArchivedChatIDs({});
        return;
    }
    setPinnedChatIDs(parseUuids(storedStrings(*suite, pinnedChatIDsKey)));
    setArchivedChatIDs(parseUuids(storedStrings(*suite, archivedChatIDsKey)));
}

void MainViewModel::prepareStateForMenuBarOpen()
{
    if (m_currentScreen != AppScreen::NewChat || !m_selectedChat)
        return;
    if (m_services.loadSession(m_selectedChat->id))
        return;
    // The selected chat was deleted meanwhile: open on an empty chat instead.
    setSelectedChat(std::nullopt);
    setNewChatTrigger(QUuid::createUuid());
}

std::optional<RecentChat> MainViewModel::findChat(const QString &idText) const
{
    const auto id = parseUuid(idText);
    if (!id)
        return std::nullopt;
    for (const RecentChat &chat : m_recentChats) {
        if (chat.id == *id)
            return chat;
    }
    return m_services.loadSession(*id);
}

void MainViewModel::openChat(const QString &id)
{
    if (m_isChatInteractionLocked)
        return;
    if (const auto chat = findChat(id))
        openChat(*chat);
}

void MainViewModel::togglePin(const QString &id)
{
    if (const auto uuid = parseUuid(id))
        togglePin(*uuid);
}

void MainViewModel::archiveChat(const QString &id)
{
    if (const auto uuid = parseUuid(id))
        archiveChat(*uuid);
}

void MainViewModel::archiveAllChats(const QStringList &ids)
{
    QList<QUuid> uuids;
    for (const QString &text : ids) {
        if (const auto uuid = parseUuid(text))
            uuids.append(*uuid);
    }
    archiveAllChats(uuids);
}

void MainViewModel::removeChatFlags(const QString &id)
{
    if (const auto uuid = parseUuid(id))
        removeChatFlags(*uuid);
}

bool MainViewModel::isPinned(const QString &id) const
{
    const auto uuid = parseUuid(id);
    return uuid && m_pinnedChatIDs.contains(*uuid);
}

bool MainViewModel::isArchived(const QString &id) const
{
    const auto uuid = parseUuid(id);
    return uuid && m_archivedChatIDs.contains(*uuid);
}

QVariantMap MainViewModel::chatForQml(const RecentChat &chat) const
{
    return {{QStringLiteral("id"), uuidText(chat.id)},
            {QStringLiteral("title"), chat.title},
            {QStringLiteral("createdAt"), chat.createdAt},
            {QStringLiteral("projectID"), chat.projectID ? uuidText(*chat.projectID) : QString()},
            {QStringLiteral("isPinned"), m_pinnedChatIDs.contains(chat.id)}};
}

QVariantList MainViewModel::recentChatsForQml() const
{
    QVariantList chats;
    for (const RecentChat &chat : m_recentChats)
        chats.append(chatForQml(chat));
    return chats;
}

QVariant MainViewModel::selectedChatForQml() const
{
    return m_selectedChat ? QVariant(chatForQml(*m_selectedChat)) : QVariant::fromValue(nullptr);
}

QString MainViewModel::newChatTriggerText() const
{
    return uuidText(m_newChatTrigger);
}

QStringList MainViewModel::pinnedChatIDsForQml() const
{
    return uuidTexts(m_pinnedChatIDs);
}

void MainViewModel::setPinnedChatIDsFromQml(const QStringList &ids)
{
    setPinnedChatIDs(parseUuids(ids));
}

QStringList MainViewModel::archivedChatIDsForQml() const
{
    return uuidTexts(m_archivedChatIDs);
}

void MainViewModel::setArchivedChatIDsFromQml(const QStringList &ids)
{
    setArchivedChatIDs(parseUuids(ids));
}

void MainViewModel::setNetworkChecker(NetowrkChecker *checker)
{
    if (m_networkChecker == checker)
        return;
    m_networkChecker = checker;
    emit networkCheckerChanged();
}
