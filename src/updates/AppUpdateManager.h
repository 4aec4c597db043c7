#pragma once

#include "UpdateUIState.h"
#include "UpdateUserDriver.h"
#include "Updater.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class QQmlEngine;
class QJSEngine;

// The program's user driver of its updater: every callback becomes one published state that
// the update dialog shows, the handlers the updater hands over are kept until the user
// answers through one of the five actions, and each step goes to the update log and to
// analytics. Main thread only.
class AppUpdateManager : public QObject, public UpdateUserDriver {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isIdle READ isIdle NOTIFY stateChanged)
public:
    struct Services {
        // Builds the updater that reports to the given driver; none leaves checks doing
        // nothing.
        std::function<std::unique_ptr<Updater>(UpdateUserDriver &)> makeUpdater;
        std::function<void(const QString &event, const QVariantMap &properties)> analytics;
        // Brings the program's window to the front.
        std::function<void()> activate;

        // The appcast updater of this installation, the shared analytics, the main window.
        static Services standard();
    };

    static inline const QString userCheckLogLine =
        QStringLiteral("checkForUpdates() (user-initiated)");

    static AppUpdateManager &shared();
    static AppUpdateManager *create(QQmlEngine *, QJSEngine *);
    // Tests: the instance shared() and QML return from now on (owned by the caller); none
    // returns to the standard one.
    static void setSharedForTesting(AppUpdateManager *manager);

    // Tests build their own; the program uses shared().
    explicit AppUpdateManager(Services services, QObject *parent = nullptr);
    ~AppUpdateManager() override;

    const UpdateUIState &state() const { return m_state; }
    bool isIdle() const { return m_state.isIdle(); }
    Updater *updater() const { return m_updater.get(); }

    // Tests and the root view's own tests: puts the dialog into a state directly.
    void setState(const UpdateUIState &state);

    // The application's start-up check: only a found update is reported.
    Q_INVOKABLE void checkForUpdatesInBackground();
    // The user's check, after the caller has logged and reported it.
    Q_INVOKABLE void checkForUpdates();
    // The dialog's "Check for Updates…": log line, "Update Check Started", the check.
    Q_INVOKABLE void startUserInitiatedCheck();

    Q_INVOKABLE void userChoseInstall();
    Q_INVOKABLE void userChoseDismiss();
    Q_INVOKABLE void userChoseSkip();
    Q_INVOKABLE void userConfirmedInstallAndRelaunch();
    Q_INVOKABLE void userCancelledInProgressCheck();

    bool hasPendingUpdateReply() const { return bool(m_pendingUpdateReply); }
    bool hasPendingReadyToInstallReply() const { return bool(m_pendingReadyToInstallReply); }
    bool hasPendingCancellation() const { return bool(m_pendingCancellation); }
    bool hasPendingAcknowledgement() const { return bool(m_pendingAcknowledgement); }

    static void resetForTesting();

    // UpdateUserDriver
    void showUpdatePermissionRequest(std::function<void(bool, bool)> reply) override;
    void showUserInitiatedUpdateCheck(Handler cancellation) override;
    void showUpdateFound(const UpdateItem &item, UpdateStage stage, Reply reply) override;
    void showUpdateReleaseNotes() override;
    void showUpdateReleaseNotesFailedToDownload(const UpdateError &error) override;
    void showUpdateNotFound(const UpdateError &error, Handler acknowledgement) override;
    void showUpdaterError(const UpdateError &error, Handler acknowledgement) override;
    void showDownloadInitiated(Handler cancellation) override;
    void showDownloadDidReceiveExpectedContentLength(quint64 length) override;
    void showDownloadDidReceiveData(quint64 length) override;
    void showDownloadDidStartExtractingUpdate() override;
    void showExtractionReceivedProgress(double progress) override;
    void showReadyToInstallAndRelaunch(Reply reply) override;
    void showInstallingUpdate(bool applicationTerminated, Handler retryTerminating) override;
    void showUpdateInstalledAndRelaunched(bool relaunched, Handler acknowledgement) override;
    void dismissUpdateInstallation() override;

signals:
    void stateChanged();

private:
    void report(const QString &event, const QVariantMap &properties = {});
    void activate();
    static void answer(Reply &slot, UpdateChoice choice);
    static void answer(Handler &slot);

    Services m_services;
    UpdateUIState m_state;
    std::unique_ptr<Updater> m_updater;
    Reply m_pendingUpdateReply;
    Reply m_pendingReadyToInstallReply;
    Handler m_pendingCancellation;
    Handler m_pendingAcknowledgement;
};
