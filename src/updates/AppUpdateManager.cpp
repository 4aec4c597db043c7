/*
 * Stands between the updater and the interface. The updater's callbacks become one UpdateUIState,
 * announced by stateChanged, and the user's choices go back through the handlers those callbacks
 * brought. A callback that waits for the user stores its handler in a pending slot before it sets
 * the state, so whoever reacts to the signal can answer at once. A user action empties the slot as
 * it calls the handler, so no handler is answered twice. The updater, the analytics and the window
 * activation come in as Services functions, and each of them may be empty.
 */
#include "AppUpdateManager.h"

#include "AppcastUpdater.h"
#include "UpdateLogger.h"
#include "backend/AnalyticsManager.h"
#include "platform/ApplicationTeardown.h"
#include "platform/WindowSystem.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcUpdates, "lanternfox.updates")

namespace {

// Returns a reference to the pointer so that setSharedForTesting can assign through it. Null means
// that shared uses the real manager.
AppUpdateManager *&testInstance()
{
    static AppUpdateManager *instance = nullptr;
    return instance;
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

AppUpdateManager::Services AppUpdateManager::Services::standard()
{
    Services services;
    // The driver is the manager that is being constructed, so the updater must not outlive it.
    services.makeUpdater = [](UpdateUserDriver &driver) -> std::unique_ptr<Updater> {
        return std::make_unique<AppcastUpdater>(AppcastUpdater::Options::standard(), driver);
    };
    services.analytics = [](const QString &event, const QVariantMap &properties) {
        AnalyticsManager::shared().logUpdateEvent(event, properties);
    };
    services.activate = [] {
        WindowSystem::bringForward(WindowSystem::findMainWindow(WindowSystem::HiddenWindows::Skip));
    };
    return services;
}

AppUpdateManager &AppUpdateManager::shared()
{
    // Looked up on every call, so a test can put its manager in place and take it away again while
    // the real one exists.
    if (AppUpdateManager *test = testInstance())
        return *test;
    // Its updater's network access manager has a thread of its own: it goes while the
    // application object still exists.
    static QPointer<AppUpdateManager> instance;
    // The QPointer turns null when teardown deletes the manager, so a later call makes a new one
    // instead of returning a dangling reference.
    if (!instance) {
        instance = new AppUpdateManager(Services::standard());
        // The first caller may be on another thread, and the manager's events are to be handled on
        // the application's thread.
        if (auto *app = QCoreApplication::instance())
            instance->moveToThread(app->thread());
        ApplicationTeardown::deleteBeforeApplicationEnds(instance);
    }
    return *instance;
}

AppUpdateManager *AppUpdateManager::create(QQmlEngine *, QJSEngine *)
{
    // Going through shared makes QML act on the same manager as C++, including one set by a test.
    AppUpdateManager *manager = &shared();
    QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
    return manager;
}

void AppUpdateManager::setSharedForTesting(AppUpdateManager *manager)
{
    testInstance() = manager;
}

AppUpdateManager::AppUpdateManager(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    if (m_services.makeUpdater)
        m_updater = m_services.makeUpdater(*this);
    // Without an updater, checks do nothing, but callbacks and user actions still drive the state.
    if (!m_updater)
        return;
    // Both settings are made before start, so the updater begins with them: checks run by
    // themselves, downloads do not.
    m_updater->setAutomaticallyChecksForUpdates(true);
    m_updater->setAutomaticallyDownloadsUpdates(false);
    // A failed start is not shown: later checks fail inside the updater and say so there.
    QString reason;
    if (!m_updater->start(&reason))
        qCInfo(lcUpdates, "Updater not started: %s", qPrintable(reason));
}

// Moving the updater into a local empties m_updater first, so a check requested during the
// teardown does nothing. The slots and the state that a late callback writes to still exist,
// because members are destroyed only after this body.
AppUpdateManager::~AppUpdateManager()
{
    // The updater may still call back while it is torn down.
    auto updater = std::move(m_updater);
}

// Emits even when the new state equals the old one, so listeners must bear repeated signals.
void AppUpdateManager::setState(const UpdateUIState &state)
{
    m_state = state;
    emit stateChanged();
}

void AppUpdateManager::checkForUpdatesInBackground()
{
    if (m_updater)
        m_updater->checkForUpdatesInBackground();
}

void AppUpdateManager::checkForUpdates()
{
    if (m_updater)
        m_updater->checkForUpdates();
}

void AppUpdateManager::startUserInitiatedCheck()
{
    // Logged and reported before the check starts, so these entries precede whatever the updater
    // logs in response. A plain checkForUpdates leaves neither.
    UpdateLogger::log(userCheckLogLine);
    report(QStringLiteral("Update Check Started"));
    checkForUpdates();
}

void AppUpdateManager::report(const QString &event, const QVariantMap &properties)
{
    if (m_services.analytics)
        m_services.analytics(event, properties);
}

void AppUpdateManager::activate()
{
    if (m_services.activate)
        m_services.activate();
}

void AppUpdateManager::answer(Reply &slot, UpdateChoice choice)
{
    // Emptied before the call: the handler may hand over a new one.
    Reply handler = std::move(slot);
    // A moved-from std::function holds an unspecified value, so the slot is cleared explicitly.
    // Otherwise a second click might call the handler again.
    slot = nullptr;
    if (handler)
        handler(choice);
}

// Does the same for handlers that take no choice. An empty slot is passed over, so user actions
// may come when nothing is pending.
void AppUpdateManager::answer(Handler &slot)
{
    Handler handler = std::move(slot);
    slot = nullptr;
    if (handler)
        handler();
}

// User actions.

void AppUpdateManager::userChoseInstall()
{
    // The state is left alone here and in userConfirmedInstallAndRelaunch: the updater's next
    // callbacks move it on.
    report(QStringLiteral("Update Accepted"));
    answer(m_pendingUpdateReply, UpdateChoice::Install);
}

void AppUpdateManager::userChoseDismiss()
{
    // The state tells which question is being dismissed. Outside ReadyToInstall both an offered
    // update and a message to acknowledge are tried, and the slot that is empty does nothing.
    if (m_state.kind == UpdateUIState::Kind::ReadyToInstall) {
        report(QStringLiteral("Update Install Postponed"));
        answer(m_pendingReadyToInstallReply, UpdateChoice::Dismiss);
    } else {
        report(QStringLiteral("Update Dismissed"));
        answer(m_pendingUpdateReply, UpdateChoice::Dismiss);
        answer(m_pendingAcknowledgement);
    }
    // Comes after the answers, so idle has the last word over any state that a handler sets while
    // it runs.
    setState(UpdateUIState::idle());
}

void AppUpdateManager::userChoseSkip()
{
    report(QStringLiteral("Update Skipped"));
    answer(m_pendingUpdateReply, UpdateChoice::Skip);
    setState(UpdateUIState::idle());
}

void AppUpdateManager::userConfirmedInstallAndRelaunch()
{
    report(QStringLiteral("Update Install Confirmed"));
    answer(m_pendingReadyToInstallReply, UpdateChoice::Install);
}

void AppUpdateManager::userCancelledInProgressCheck()
{
    // One slot serves checks and downloads: showDownloadInitiated replaces the handler that
    // showUserInitiatedUpdateCheck stored, so this cancels whichever began last.
    answer(m_pendingCancellation);
    setState(UpdateUIState::idle());
}

void AppUpdateManager::resetForTesting()
{
    // This is the test's manager if one is set. Otherwise the real one is used, and made if need
    // be.
    AppUpdateManager &manager = shared();
    // The handlers are dropped without being called, and before setState, so listeners find
    // nothing left to answer.
    manager.m_pendingUpdateReply = nullptr;
    manager.m_pendingReadyToInstallReply = nullptr;
    manager.m_pendingCancellation = nullptr;
    manager.m_pendingAcknowledgement = nullptr;
    manager.setState(UpdateUIState::idle());
}

// Callbacks of the updater.

void AppUpdateManager::showUpdatePermissionRequest(std::function<void(bool, bool)> reply)
{
    // Answered at once, without asking the user and without a change of state.
    if (reply)
        reply(true, false);
}

void AppUpdateManager::showUserInitiatedUpdateCheck(Handler cancellation)
{
    m_pendingCancellation = std::move(cancellation);
    setState(UpdateUIState::of(UpdateUIState::Kind::Checking));
    // Last, so that the window comes forward with the new state already set.
    activate();
}

void AppUpdateManager::showUpdateFound(const UpdateItem &item, UpdateStage stage, Reply reply)
{
    m_pendingUpdateReply = std::move(reply);
    // Any stage other than the first two is logged as installing.
    const QString stageText = stage == UpdateStage::NotDownloaded ? QStringLiteral("notDownloaded")
                              : stage == UpdateStage::Downloaded  ? QStringLiteral("downloaded")
                                                                  : QStringLiteral("installing");
    UpdateLogger::log(QStringLiteral("showUpdateFound: version=") + item.displayVersion +
                      QStringLiteral(" build=") + item.version + QStringLiteral(" stage=") +
                      stageText + QStringLiteral(" infoOnly=") + flag(item.informationOnly));
    report(QStringLiteral("Update Available"), {{QStringLiteral("version"), item.displayVersion}});
    // The last argument is false only for NotDownloaded, so an update being installed counts as
    // downloaded too.
    setState(UpdateUIState::updateFound(item.displayVersion, item.version, item.informationOnly,
                                        stage != UpdateStage::NotDownloaded));
    activate();
}

void AppUpdateManager::showUpdateReleaseNotes() {}

void AppUpdateManager::showUpdateReleaseNotesFailedToDownload(const UpdateError &) {}

void AppUpdateManager::showUpdateNotFound(const UpdateError &error, Handler acknowledgement)
{
    // showUpdaterError uses this slot too, so a newer message replaces an unanswered handler
    // without calling it.
    m_pendingAcknowledgement = std::move(acknowledgement);
    UpdateLogger::log(QStringLiteral("showUpdateNotFound"), error);
    report(QStringLiteral("Update Not Found"));
    setState(UpdateUIState::of(UpdateUIState::Kind::NotFound));
    activate();
}

void AppUpdateManager::showUpdaterError(const UpdateError &error, Handler acknowledgement)
{
    m_pendingAcknowledgement = std::move(acknowledgement);
    // Must run before setState, or the logged state would be the error itself rather than what led
    // to it.
    UpdateLogger::log(QStringLiteral("showUpdaterError (state before: ") + m_state.debugText() +
                          QLatin1Char(')'),
                      error);
    report(QStringLiteral("Update Error"), {{QStringLiteral("error"), error.description}});
    setState(UpdateUIState::error(error.description));
    activate();
}

void AppUpdateManager::showDownloadInitiated(Handler cancellation)
{
    m_pendingCancellation = std::move(cancellation);
    UpdateLogger::log(QStringLiteral("showDownloadInitiated"));
    report(QStringLiteral("Update Download Started"));
    // The total stays unknown until showDownloadDidReceiveExpectedContentLength brings it.
    setState(UpdateUIState::downloading(std::nullopt, 0));
    activate();
}

void AppUpdateManager::showDownloadDidReceiveExpectedContentLength(quint64 length)
{
    // Bytes counted before the length arrives are kept: 300 received and then a length of 1000
    // gives 300 of 1000. From any other state the count starts at 0.
    const quint64 received =
        m_state.kind == UpdateUIState::Kind::Downloading ? m_state.bytesReceived : 0;
    setState(UpdateUIState::downloading(length, received));
}

void AppUpdateManager::showDownloadDidReceiveData(quint64 length)
{
    // A chunk that arrives after the user cancelled must not bring the download back on screen.
    if (m_state.kind != UpdateUIState::Kind::Downloading)
        return;
    // length is the size of this chunk, not a running total: chunks of 300 and 200 make 500.
    setState(UpdateUIState::downloading(m_state.expectedLength, m_state.bytesReceived + length));
}

void AppUpdateManager::showDownloadDidStartExtractingUpdate()
{
    UpdateLogger::log(QStringLiteral("showDownloadDidStartExtractingUpdate"));
    setState(UpdateUIState::extracting(0.0));
}

void AppUpdateManager::showExtractionReceivedProgress(double progress)
{
    // Unlike the byte counts, progress replaces the former value and is passed on as it comes.
    setState(UpdateUIState::extracting(progress));
}

void AppUpdateManager::showReadyToInstallAndRelaunch(Reply reply)
{
    // Kept apart from the reply to the update offer, so the answer to one question cannot reach
    // the other's handler.
    m_pendingReadyToInstallReply = std::move(reply);
    UpdateLogger::log(QStringLiteral("showReadyToInstallAndRelaunch"));
    report(QStringLiteral("Update Ready To Install"));
    setState(UpdateUIState::of(UpdateUIState::Kind::ReadyToInstall));
    activate();
}

void AppUpdateManager::showInstallingUpdate(bool applicationTerminated, Handler)
{
    // The retry handler is let go without being called.
    UpdateLogger::log(QStringLiteral("showInstallingUpdate: applicationTerminated=") +
                      flag(applicationTerminated));
    report(QStringLiteral("Update Installing"));
    setState(UpdateUIState::of(UpdateUIState::Kind::Installing));
    activate();
}

void AppUpdateManager::showUpdateInstalledAndRelaunched(bool relaunched, Handler acknowledgement)
{
    UpdateLogger::log(QStringLiteral("showUpdateInstalledAndRelaunched: relaunched=") +
                      flag(relaunched));
    // Acknowledged at once, since nothing is asked of the user, and the state stays as it is.
    if (acknowledgement)
        acknowledgement();
}

void AppUpdateManager::dismissUpdateInstallation()
{
    // Logged first, because after setState the former state is gone.
    UpdateLogger::log(QStringLiteral("dismissUpdateInstallation (state before: ") +
                      m_state.debugText() + QLatin1Char(')'));
    setState(UpdateUIState::idle());
}
