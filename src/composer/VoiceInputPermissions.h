#pragma once

#include "platform/MediaPermissionProvider.h"
#include "platform/SystemSettingsOpener.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

// The composer's side of the two permissions dictation needs: the check before the microphone
// button goes on, the requests for what was never asked, and the "Permission Required" alert
// with its way into the settings. Main thread; answers from other threads are handed over.
class VoiceInputPermissions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Presents the "Permission Required" alert.
    Q_PROPERTY(bool showPermissionAlert READ showPermissionAlert WRITE setShowPermissionAlert NOTIFY
                   showPermissionAlertChanged)
    // The English text of the missing permission; the alert shows it looked up.
    Q_PROPERTY(QString permissionAlertMessage READ permissionAlertMessage NOTIFY
                   permissionAlertMessageChanged)
    // The alert's English title: "Permission Required", or "No Microphone" when there is none.
    Q_PROPERTY(
        QString permissionAlertTitle READ permissionAlertTitle NOTIFY permissionAlertMessageChanged)
    // Whether the alert offers "Open Settings": only when a settings program was found.
    Q_PROPERTY(bool canOpenSettings READ canOpenSettings NOTIFY permissionAlertMessageChanged)

public:
    static const QString microphoneMessage;
    static const QString speechMessage;
    static const QString bothMessage;
    static const QString noMicrophoneMessage;

    // With the shared permission provider.
    explicit VoiceInputPermissions(QObject *parent = nullptr);
    VoiceInputPermissions(std::shared_ptr<MediaPermissionProvider> provider,
                          QObject *parent = nullptr);

    bool showPermissionAlert() const { return m_showPermissionAlert; }
    void setShowPermissionAlert(bool show);
    QString permissionAlertMessage() const { return m_permissionAlertMessage; }
    QString permissionAlertTitle() const;
    bool canOpenSettings() const;

    // True when the microphone button may go on to toggle dictation: both allowed, or one not
    // asked yet (then both requests go out and the button goes on at once). Otherwise stores
    // the message of what is missing and returns false.
    Q_INVOKABLE bool checkPermissions();
    // Asks for every permission not determined yet; a refusal raises the alert when it arrives.
    Q_INVOKABLE void requestPermissions();
    // The microphone button's first step: checkPermissions(), raising the alert when it fails.
    Q_INVOKABLE bool checkPermissionsOrAlert();
    // "Open Settings": the settings for the permission the stored message names. True when
    // a settings program was started.
    Q_INVOKABLE bool openSettings();

    // Speech recognition for any message naming it ("Speech", case-sensitive), else microphone.
    static SystemSettingsOpener::Pane settingsPane(const QString &englishMessage);

signals:
    void showPermissionAlertChanged();
    void permissionAlertMessageChanged();

private:
    void setPermissionAlertMessage(const QString &message);
    // From any thread: on the main thread's next turn, store the message and raise the alert.
    void postRefusal(const QString &message);

    std::shared_ptr<MediaPermissionProvider> m_provider;
    bool m_showPermissionAlert = false;
    QString m_permissionAlertMessage;
};
