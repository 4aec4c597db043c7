#pragma once

#include "ui/AppearanceMode.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class LanguageHandler;
class LaunchAtLoginManager;
class UserDefaults;

// The user's preferences, each stored in a settings domain under the key of its own name.
// Every key has its own change signal, sent for any write of it (by this object or any other
// writer of the domain). Main thread only.
class Preferences : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Preferences belong to the application state")
    Q_PROPERTY(int searchQueriesCount READ searchQueriesCount WRITE setSearchQueriesCount NOTIFY
                   searchQueriesCountChanged)
    Q_PROPERTY(int imageGenerationQueriesCount READ imageGenerationQueriesCount WRITE
                   setImageGenerationQueriesCount NOTIFY imageGenerationQueriesCountChanged)
    Q_PROPERTY(int artifactsQueriesCount READ artifactsQueriesCount WRITE setArtifactsQueriesCount
                   NOTIFY artifactsQueriesCountChanged)
    Q_PROPERTY(AppearanceMode::Value selectedAppearanceMode READ selectedAppearanceMode WRITE
                   setSelectedAppearanceMode NOTIFY selectedAppearanceModeChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool hasShownLaunchAtLoginIntro READ hasShownLaunchAtLoginIntro WRITE
                   setHasShownLaunchAtLoginIntro NOTIFY hasShownLaunchAtLoginIntroChanged)
    Q_PROPERTY(bool showPercentageInMenuBar READ showPercentageInMenuBar WRITE
                   setShowPercentageInMenuBar NOTIFY showPercentageInMenuBarChanged)
    Q_PROPERTY(bool showMenuBar READ showMenuBar WRITE setShowMenuBar NOTIFY showMenuBarChanged)
    Q_PROPERTY(bool hasAcknowledgedDataRetention READ hasAcknowledgedDataRetention WRITE
                   setHasAcknowledgedDataRetention NOTIFY hasAcknowledgedDataRetentionChanged)
    Q_PROPERTY(int appLaunchCounter READ appLaunchCounter WRITE setAppLaunchCounter NOTIFY
                   appLaunchCounterChanged)
    Q_PROPERTY(QString userLanguageCode READ userLanguageCode WRITE setUserLanguageCode NOTIFY
                   userLanguageCodeChanged)
    Q_PROPERTY(bool hasAcknowledgedOnboarding READ hasAcknowledgedOnboarding WRITE
                   setHasAcknowledgedOnboarding NOTIFY hasAcknowledgedOnboardingChanged)
    Q_PROPERTY(QString lastOpenedChatID READ lastOpenedChatID NOTIFY lastOpenedChatIDChanged)

public:
    static inline const QString searchQueriesCountKey = QStringLiteral("searchQueriesCount");
    static inline const QString imageGenerationQueriesCountKey =
        QStringLiteral("imageGenerationQueriesCount");
    static inline const QString artifactsQueriesCountKey = QStringLiteral("artifactsQueriesCount");
    static inline const QString selectedAppearanceModeKey =
        QStringLiteral("selectedAppearanceMode");
    static inline const QString launchAtLoginKey = QStringLiteral("launchAtLogin");
    static inline const QString hasShownLaunchAtLoginIntroKey =
        QStringLiteral("hasShownLaunchAtLoginIntro");
    static inline const QString showPercentageInMenuBarKey =
        QStringLiteral("showPercentageInMenuBar");
    static inline const QString showMenuBarKey = QStringLiteral("showMenuBar");
    static inline const QString hasAcknowledgedDataRetentionKey =
        QStringLiteral("hasAcknowledgedDataRetention");
    static inline const QString appLaunchCounterKey = QStringLiteral("appLaunchCounter");
    static inline const QString userLanguageCodeKey = QStringLiteral("userLanguageCode");
    static inline const QString hasAcknowledgedOnboardingKey =
        QStringLiteral("hasAcknowledgedOnboarding");
    static inline const QString lastOpenedChatIDKey = QStringLiteral("lastOpenedChatID");

    explicit Preferences(UserDefaults &domain, QObject *parent = nullptr);

    UserDefaults &domain() const { return m_domain; }

    int searchQueriesCount() const;
    void setSearchQueriesCount(int value);
    int imageGenerationQueriesCount() const;
    void setImageGenerationQueriesCount(int value);
    int artifactsQueriesCount() const;
    void setArtifactsQueriesCount(int value);
    AppearanceMode::Value selectedAppearanceMode() const;
    void setSelectedAppearanceMode(AppearanceMode::Value value);
    bool launchAtLogin() const;
    void setLaunchAtLogin(bool value);
    bool hasShownLaunchAtLoginIntro() const;
    void setHasShownLaunchAtLoginIntro(bool value);
    bool showPercentageInMenuBar() const;
    void setShowPercentageInMenuBar(bool value);
    bool showMenuBar() const;
    void setShowMenuBar(bool value);
    bool hasAcknowledgedDataRetention() const;
    void setHasAcknowledgedDataRetention(bool value);
    int appLaunchCounter() const;
    void setAppLaunchCounter(int value);
    QString userLanguageCode() const;
    void setUserLanguageCode(const QString &value);
    bool hasAcknowledgedOnboarding() const;
    void setHasAcknowledgedOnboarding(bool value);
    QString lastOpenedChatID() const;
    void setLastOpenedChatID(const QString &value);

    // First-launch defaults, each only while `suite` (the settings suite; none when it is
    // unavailable) holds no value of its own: the language the system prefers, also given
    // to the language handler, and the login item set to the launch-at-login preference.
    // True when the launch-at-login notice is due: the item was set now and the notice was
    // never shown.
    bool applyFirstLaunchDefaults(const UserDefaults *suite, LanguageHandler *languages,
                                  LaunchAtLoginManager *loginItem);
    // Asks the login item for the choice and stores the outcome; false when it refused (or
    // there is none), with the item's real state stored.
    bool updateLaunchAtLogin(LaunchAtLoginManager *loginItem, bool enabled);

signals:
    void searchQueriesCountChanged();
    void imageGenerationQueriesCountChanged();
    void artifactsQueriesCountChanged();
    void selectedAppearanceModeChanged();
    void launchAtLoginChanged();
    void hasShownLaunchAtLoginIntroChanged();
    void showPercentageInMenuBarChanged();
    void showMenuBarChanged();
    void hasAcknowledgedDataRetentionChanged();
    void appLaunchCounterChanged();
    void userLanguageCodeChanged();
    void hasAcknowledgedOnboardingChanged();
    void lastOpenedChatIDChanged();

private:
    void written(const QString &key);

    UserDefaults &m_domain;
};
