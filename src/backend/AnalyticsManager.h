#pragma once

#include "backend/AnalyticsIntakeClient.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <optional>

class UserDefaults;

// Reports product events and a people profile to the analytics intake, and keeps the two
// anonymous identifiers of this installation. Nothing leaves while collection is off, which
// it is until setCollectionEnabled(true). Main thread only; the flag is still read and
// written under its lock.
class AnalyticsManager : public QObject {
    Q_OBJECT
public:
    struct Options {
        QUrl intakeBase;
        QString projectToken;
        std::chrono::milliseconds flushInterval{std::chrono::seconds(60)};
        ClockTimers *clock = nullptr; // event times and the flush timer; none: the system's
        std::function<UserDefaults &()> settings; // where the identifiers are kept
        std::function<QString()> deviceName;      // an empty name leaves "device_name" out
        int maxQueuedEvents = 1000;
    };

    // The deployment's intake, the built-in token, 60 s, the settings suite (the standard
    // domain when the suite cannot be opened) and the computer's name.
    static Options defaultOptions();

    static AnalyticsManager &shared();
    // Drops the shared instance; the next shared() builds a new one from defaultOptions().
    static void resetForTesting();

    explicit AnalyticsManager(Options options = defaultOptions(), QObject *parent = nullptr);

    // Created once per installation on first read, then read back from the settings.
    QString stableDistinctID() const;
    QString installationID() const;

    // Start-up: identifies the client with stableDistinctID and registers the profile
    // (which sends nothing while collection is still off).
    void startClient();

    void setCollectionEnabled(bool enabled);
    bool isCollectionEnabled() const;

    void registerUserProfile();
    void logAppLaunched();
    void logQuerySent(const QString &model, int promptLength, int attachmentCount,
                      bool webSearchEnabled, bool isIncognito, bool isEdit);
    // Sent at once, not with the timed flush. A given key replaces a base property.
    void logUpdateEvent(const QString &event, const QVariantMap &properties = {});

    // "platform", "app_version", "locale", "installation_id" and, when known, "device_name".
    QVariantMap baseProperties() const;
    // Strings, bools, ints, doubles and dates pass; 64-bit integers and floats become
    // doubles; anything else becomes its text. One entry out for every entry in.
    static QVariantMap mixpanelProperties(const QVariantMap &properties);

    AnalyticsIntakeClient &client() { return *m_client; }

private:
    QString identifier(const QString &key, std::optional<QString> &cache) const;

    Options m_options;
    mutable QMutex m_lock;
    bool m_collectionEnabled = false; // guarded by m_lock
    mutable std::optional<QString> m_stableDistinctID;
    mutable std::optional<QString> m_installationID;
    AnalyticsIntakeClient *m_client;
};
