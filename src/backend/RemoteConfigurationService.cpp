/*
 * Keeps decoded copies of three database nodes of the active environment and signals each arrival.
 * An observer hands its raw value to a process method, which replaces the record, emits its change
 * signal and stamps the sync time. One-off library reads wait in a pending list until their answer
 * arrives or the destructor answers for them. The store link is built on demand from the
 * application record and goes out through the share service.
 */
#include "RemoteConfigurationService.h"

#include "core/Publish.h"
#include "platform/ApplicationTeardown.h"
#include "platform/DeploymentSettings.h"
#include "platform/ShareService.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QRegularExpression>
#include <QTimer>

namespace {

RemoteConfigurationService *sharedInstance = nullptr;

} // namespace

RemoteConfigurationService &RemoteConfigurationService::shared()
{
    if (!sharedInstance) {
        sharedInstance =
            new RemoteConfigurationService(DeploymentSettings::current().configDatabaseBase);
        ApplicationTeardown::deleteBeforeApplicationEnds(sharedInstance);
    }
    return *sharedInstance;
}

RemoteConfigurationService *RemoteConfigurationService::create(QQmlEngine *, QJSEngine *)
{
    RemoteConfigurationService *instance = &shared();
    // Otherwise the QML engine would own the object its singleton factory returns and delete it
    // with itself, while shared() still hands it out.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void RemoteConfigurationService::resetSharedForTesting()
{
    delete sharedInstance;
    sharedInstance = nullptr;
}

RemoteConfigurationService::RemoteConfigurationService(const QUrl &databaseBase, QObject *parent,
                                                       const Clock *clock)
    : QObject(parent), m_client(new RealtimeDatabaseClient(databaseBase, this)),
      m_clock(clock ? clock : &Clock::system())
{
    m_lastSyncTime = m_clock->now();
    startObservers();
}

RemoteConfigurationService::~RemoteConfigurationService()
{
    // The client is a child object, deleted only after this body has run, so it can still be
    // called here.
    cleanupObservers();
    // A caller waiting for the library still gets its (empty) answer.
    for (const PendingLibraryRead &pending : std::as_const(m_pendingLibraryReads)) {
        // A null pointer alone cannot tell a destroyed context from one never given; hasContext
        // can, and only the destroyed one is skipped.
        if (pending.hasContext && !pending.context)
            continue;
        QObject *target =
            pending.hasContext ? pending.context.data() : QCoreApplication::instance();
        // This runs after the service is gone, so the lambda holds its own copy of the handler and
        // nothing of this object.
        QTimer::singleShot(0, target, [done = pending.done] { done({}); });
    }
    if (sharedInstance == this)
        sharedInstance = nullptr;
}

QString RemoteConfigurationService::nodePath(const QString &node) const
{
    return serverEnvironmentRawValue(m_activeEnvironment) + QLatin1Char('/') + node;
}

void RemoteConfigurationService::startObservers()
{
    observe(applicationConfigurationNode, &RemoteConfigurationService::processApplicationConfig);
    observe(advertConfigurationNode, &RemoteConfigurationService::processAdvertConfig);
    observe(modelConfigurationsNode, &RemoteConfigurationService::processModelConfig);
}

void RemoteConfigurationService::observe(
    const QString &node, void (RemoteConfigurationService::*process)(const QJsonValue &))
{
    // The client belongs to this object and is gone with it, so no arrival outlives it.
    m_observerHandles.append(m_client->observeValue(
        nodePath(node), [this, process](const QJsonValue &value) { (this->*process)(value); }));
}

void RemoteConfigurationService::cleanupObservers()
{
    for (RealtimeDatabaseClient::Handle handle : std::as_const(m_observerHandles))
        m_client->removeObserver(handle);
    m_observerHandles.clear();
}

void RemoteConfigurationService::setActiveEnvironment(ServerEnvironment environment)
{
    if (!publish(m_activeEnvironment, environment, this,
                 &RemoteConfigurationService::activeEnvironmentChanged))
        return;
    // nodePath() reads m_activeEnvironment, so the new value must be in place before observing
    // again. The old handles go first because both sets share one list. Library reads under way
    // keep the path they started with.
    cleanupObservers();
    startObservers();
}

void RemoteConfigurationService::touchSyncTime()
{
    m_lastSyncTime = m_clock->now();
    emit lastSyncTimeChanged();
}

void RemoteConfigurationService::processApplicationConfig(const QJsonValue &value)
{
    m_applicationConfig = value.isObject() ? ApplicationConfiguration::decode(value.toObject())
                                           : ApplicationConfiguration();
    emit applicationConfigChanged();
    touchSyncTime();
    // Only this node marks the data as loaded, and a null value counts too. The flag is never
    // reset, so the signal goes out once, after the record and sync time are set.
    const bool wasLoaded = m_isDataLoaded;
    m_isDataLoaded = true;
    if (!wasLoaded)
        emit isDataLoadedChanged();
}

void RemoteConfigurationService::processModelConfig(const QJsonValue &value)
{
    // Falls back to the standard set that the member also starts with, where the other two nodes
    // fall back to a default-constructed record.
    m_modelConfig = value.isObject() ? ModelConfigurations::decode(value.toObject())
                                     : ModelConfigurations::standard();
    emit modelConfigChanged();
    touchSyncTime();
}

void RemoteConfigurationService::processAdvertConfig(const QJsonValue &value)
{
    m_advertConfig =
        value.isObject() ? AdvertConfiguration::decode(value.toObject()) : AdvertConfiguration();
    emit advertConfigChanged();
    touchSyncTime();
}

void RemoteConfigurationService::retrieveLibraryImages(QObject *context, LibraryImagesHandler done)
{
    const quint64 id = m_nextReadId++;
    // Listed before the read starts, so that its answer finds the entry. The id identifies it
    // because positions shift as other reads finish.
    m_pendingLibraryReads.append(PendingLibraryRead{id, context, context != nullptr, done});
    m_client->read(nodePath(libraryImagesPath), this,
                   [this, id](const RealtimeDatabaseClient::ReadResult &result) {
                       const auto it =
                           std::find_if(m_pendingLibraryReads.begin(), m_pendingLibraryReads.end(),
                                        [id](const PendingLibraryRead &p) { return p.id == id; });
                       if (it == m_pendingLibraryReads.end())
                           return;
                       // Copied and erased before the handler runs: the handler may start another
                       // read, which changes the list and would invalidate the iterator, or
                       // destroy the service, whose destructor would then answer this entry again.
                       const PendingLibraryRead pending = *it;
                       m_pendingLibraryReads.erase(it);
                       if (pending.hasContext && !pending.context)
                           return;
                       pending.done(result.ok ? LibraryImage::decodeList(result.value)
                                              : QList<LibraryImage>());
                   });
}

QUrl RemoteConfigurationService::storePageUrl(const QString &identifier)
{
    if (identifier.isEmpty())
        return {};
    // The store's page lives under the deployment's store address; an identifier that is
    // not one plain path segment makes no link.
    const QUrl base = DeploymentSettings::current().storeBase;
    const QUrl url = DeploymentSettings::join(base, QStringLiteral("app/id") + identifier);
    // Identifier "123" gives "app/id123" under the store address, while "12/3" or "1?x" is refused
    // for its characters. Dots may pass, since after the "id" prefix ".." is no longer a path
    // segment of its own.
    if (!url.isValid() || url.host() != base.host() ||
        identifier.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]"))))
        return {};
    return url;
}

void RemoteConfigurationService::setShareService(ShareService *service)
{
    m_shareService = service;
}

ShareService &RemoteConfigurationService::shareService() const
{
    return m_shareService ? *m_shareService : ShareService::shared();
}

bool RemoteConfigurationService::copyAppLink()
{
    const QUrl link = appShareLink();
    // An empty link ends the expression here, so the share service is not called at all.
    return !link.isEmpty() && shareService().copyText(link.toString(QUrl::FullyEncoded));
}

bool RemoteConfigurationService::mailAppLink()
{
    const QUrl link = appShareLink();
    return !link.isEmpty() && shareService().composeMail(link.toString(QUrl::FullyEncoded));
}
