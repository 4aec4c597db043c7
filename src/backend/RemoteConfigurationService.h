#pragma once

#include "backend/RealtimeDatabaseClient.h"
#include "core/AdvertConfiguration.h"
#include "core/ApplicationConfiguration.h"
#include "core/Clock.h"
#include "core/LibraryImage.h"
#include "core/ModelConfigurations.h"
#include "core/ServerEnvironment.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QJSEngine;
class QQmlEngine;
class ShareService;

// The program's one live view of its remote configuration: observes the nodes
// "ApplicationConfiguration", "AdvertConfiguration" and "ModelConfigurations" under the
// active environment, and republishes the whole decoded record on every arrival, also
// when nothing changed. Reads the image library once per request.
class RemoteConfigurationService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ApplicationConfiguration applicationConfig READ applicationConfig NOTIFY
                   applicationConfigChanged)
    Q_PROPERTY(ModelConfigurations modelConfig READ modelConfig NOTIFY modelConfigChanged)
    Q_PROPERTY(AdvertConfiguration advertConfig READ advertConfig NOTIFY advertConfigChanged)
    Q_PROPERTY(bool isDataLoaded READ isDataLoaded NOTIFY isDataLoadedChanged)
    Q_PROPERTY(QDateTime lastSyncTime READ lastSyncTime NOTIFY lastSyncTimeChanged)
    Q_PROPERTY(
        QString activeEnvironmentName READ activeEnvironmentName NOTIFY activeEnvironmentChanged)
    // The store page of the program, or empty while no usable identifier is configured.
    Q_PROPERTY(QUrl appShareLink READ appShareLink NOTIFY applicationConfigChanged)

public:
    using LibraryImagesHandler = std::function<void(const QList<LibraryImage> &images)>;

    static inline const QString applicationConfigurationNode =
        QStringLiteral("ApplicationConfiguration");
    static inline const QString advertConfigurationNode = QStringLiteral("AdvertConfiguration");
    static inline const QString modelConfigurationsNode = QStringLiteral("ModelConfigurations");
    static inline const QString libraryImagesPath = QStringLiteral("LibraryImages/Images");

    // The one instance, created on first use against DeploymentSettings' database.
    static RemoteConfigurationService &shared();
    static RemoteConfigurationService *create(QQmlEngine *, QJSEngine *);
    // Tests: destroys the shared instance; the next shared() makes a new one.
    static void resetSharedForTesting();

    // Starts observing at once. `clock` stamps lastSyncTime (the system's when none; it must
    // outlive this).
    explicit RemoteConfigurationService(const QUrl &databaseBase, QObject *parent = nullptr,
                                        const Clock *clock = nullptr);
    ~RemoteConfigurationService() override;

    ApplicationConfiguration applicationConfig() const { return m_applicationConfig; }
    ModelConfigurations modelConfig() const { return m_modelConfig; }
    AdvertConfiguration advertConfig() const { return m_advertConfig; }
    bool isDataLoaded() const { return m_isDataLoaded; }
    QDateTime lastSyncTime() const { return m_lastSyncTime; }
    ServerEnvironment activeEnvironment() const { return m_activeEnvironment; }
    QString activeEnvironmentName() const { return serverEnvironmentRawValue(m_activeEnvironment); }
    // A different environment replaces the observers; the published values stay until the
    // new nodes arrive. The same one does nothing.
    void setActiveEnvironment(ServerEnvironment environment);

    // One read of "<environment>/LibraryImages/Images". `done` runs exactly once, later,
    // on this thread (unless `context` is destroyed first); an empty list when the read
    // fails, times out or the service is destroyed before the answer.
    void retrieveLibraryImages(QObject *context, LibraryImagesHandler done);

    // The store page link built from `identifier`; empty when it is empty or does not parse.
    static QUrl storePageUrl(const QString &identifier);
    QUrl appShareLink() const { return storePageUrl(m_applicationConfig.identifier); }
    // In place of a system share picker: hand the store link to the clipboard or to a new
    // mail message. Both do nothing and answer false without a usable link.
    Q_INVOKABLE bool copyAppLink();
    Q_INVOKABLE bool mailAppLink();
    // Defaults to ShareService::shared().
    void setShareService(ShareService *service);

    // For tests: back-off, time-outs and the observer handles of the live observers.
    RealtimeDatabaseClient *databaseClient() const { return m_client; }
    QList<RealtimeDatabaseClient::Handle> observerHandles() const { return m_observerHandles; }

signals:
    void applicationConfigChanged();
    void modelConfigChanged();
    void advertConfigChanged();
    void isDataLoadedChanged();
    void lastSyncTimeChanged();
    void activeEnvironmentChanged();

private:
    struct PendingLibraryRead {
        quint64 id;
        QPointer<QObject> context;
        bool hasContext;
        LibraryImagesHandler done;
    };

    void startObservers();
    void cleanupObservers();
    void observe(const QString &node,
                 void (RemoteConfigurationService::*process)(const QJsonValue &));
    QString nodePath(const QString &node) const;
    void processApplicationConfig(const QJsonValue &value);
    void processAdvertConfig(const QJsonValue &value);
    void processModelConfig(const QJsonValue &value);
    void touchSyncTime();
    ShareService &shareService() const;

    RealtimeDatabaseClient *m_client;
    const Clock *m_clock;
    ServerEnvironment m_activeEnvironment = defaultServerEnvironment;
    ApplicationConfiguration m_applicationConfig;
    AdvertConfiguration m_advertConfig;
    ModelConfigurations m_modelConfig = ModelConfigurations::standard();
    bool m_isDataLoaded = false;
    QDateTime m_lastSyncTime;
    QList<RealtimeDatabaseClient::Handle> m_observerHandles;
    QList<PendingLibraryRead> m_pendingLibraryReads;
    quint64 m_nextReadId = 1;
    QPointer<ShareService> m_shareService;
};
