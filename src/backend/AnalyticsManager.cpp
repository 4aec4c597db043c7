/*
 * Builds the properties of product events and of the user profile, reduces their values to types
 * the intake accepts and passes them to the AnalyticsIntakeClient it owns, which queues and sends
 * them. The client starts out opted in, so until the first setCollectionEnabled() call it is the
 * isCollectionEnabled() check in the logging methods that keeps entries out of its queue.
 * Identifiers are read or created on demand through the settings and then cached in the object.
 */
#include "AnalyticsManager.h"

#include "platform/AppConstants.h"
#include "platform/ApplicationTeardown.h"
#include "platform/ComputerName.h"
#include "platform/DeploymentSettings.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMutexLocker>
#include <QPointer>
#include <QSysInfo>
#include <QTimeZone>
#include <QUuid>

namespace {

// These names are stored on users' machines. Under a changed name identifier() would find nothing
// and create a new identity for an existing installation.
const QString distinctIdKey = QStringLiteral("analytics.stableDistinctID");
const QString installationIdKey = QStringLiteral("analytics.installationID");

QPointer<AnalyticsManager> &sharedInstance()
{
    // A QPointer turns null when the object is deleted, whether by its parent or by
    // resetForTesting(), so shared() can tell that it has to build a new one.
    static QPointer<AnalyticsManager> instance;
    return instance;
}

QString platformName()
{
#if defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#else
    return QSysInfo::kernelType();
#endif
}

// Declared ahead because describe() and describeElement() call each other for nested values.
QString describe(const QVariant &value);

QString describeElement(const QVariant &value)
{
    // Strings are quoted inside a list or map but stay bare at the top level: the list of a and 1
    // becomes ["a", 1], while a alone stays a.
    if (value.metaType().id() == QMetaType::QString)
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    return describe(value);
}

// The text a value stands for when the intake has no type for it.
QString describe(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("nil");
    const int type = value.metaType().id();
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        QStringList parts;
        for (const QVariant &item : value.toList())
            parts << describeElement(item);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash) {
        // Going through a QVariantMap sorts the keys, so hashes with equal content give the same
        // text, such as ["a": "x", "b": 1].
        const QVariantMap map = value.toMap();
        if (map.isEmpty())
            return QStringLiteral("[:]");
        QStringList parts;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            parts << QLatin1Char('"') + it.key() + QStringLiteral("\": ") +
                         describeElement(it.value());
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    // An unsigned 7 ends up here as the text 7. A type with no conversion to text is represented
    // by its type name.
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromLatin1(value.metaType().name());
}

} // namespace

AnalyticsManager::Options AnalyticsManager::defaultOptions()
{
    Options o;
    o.intakeBase = DeploymentSettings::current().analyticsBase;
    o.projectToken = QString::fromLatin1(AppConstants::analyticsProjectToken);
    o.settings = []() -> UserDefaults & { return UserDefaults::settingsSuite(); };
    o.deviceName = [] { return ComputerName::current(); };
    return o;
}

AnalyticsManager &AnalyticsManager::shared()
{
    QPointer<AnalyticsManager> &instance = sharedInstance();
    if (!instance) {
        instance = new AnalyticsManager(defaultOptions(), QCoreApplication::instance());
        ApplicationTeardown::deleteBeforeApplicationEnds(instance);
    }
    return *instance;
}

void AnalyticsManager::resetForTesting()
{
    delete sharedInstance().data();
}

AnalyticsManager::AnalyticsManager(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
    // identifier() calls this function without a check, and calling an empty std::function throws.
    // An empty deviceName may stay, since baseProperties() tests it before use.
    if (!m_options.settings)
        m_options.settings = []() -> UserDefaults & { return UserDefaults::settingsSuite(); };
    AnalyticsIntakeClient::Options clientOptions;
    clientOptions.intakeBase = m_options.intakeBase;
    clientOptions.projectToken = m_options.projectToken;
    clientOptions.flushInterval = m_options.flushInterval;
    clientOptions.clock = m_options.clock;
    clientOptions.maxQueued = m_options.maxQueuedEvents;
    m_client = new AnalyticsIntakeClient(std::move(clientOptions), this);
}

QString AnalyticsManager::identifier(const QString &key, std::optional<QString> &cache) const
{
    // The cache keeps the identifier the same for the life of this object, even if the stored
    // setting changes meanwhile.
    if (cache)
        return *cache;
    UserDefaults &settings = m_options.settings();
    QString value = settings.string(key);
    // An empty stored value counts as absent and is replaced. The new UUID is saved before it is
    // returned, so the next start reads the same one.
    if (value.isEmpty()) {
        value = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        settings.setValue(key, value);
    }
    cache = value;
    return value;
}

QString AnalyticsManager::stableDistinctID() const
{
    return identifier(distinctIdKey, m_stableDistinctID);
}

QString AnalyticsManager::installationID() const
{
    return identifier(installationIdKey, m_installationID);
}

void AnalyticsManager::startClient()
{
    // Must come before the profile is registered, because the client copies the identity into an
    // update when it is queued.
    m_client->identify(stableDistinctID());
    registerUserProfile();
}

bool AnalyticsManager::isCollectionEnabled() const
{
    QMutexLocker lock(&m_lock);
    return m_collectionEnabled;
}

void AnalyticsManager::setCollectionEnabled(bool enabled)
{
    {
        // The lock ends with this block. registerUserProfile() below takes the same non-recursive
        // mutex through isCollectionEnabled() and would deadlock if it were still held. The flag
        // is set first so that this check already sees the new value.
        QMutexLocker lock(&m_lock);
        m_collectionEnabled = enabled;
    }
    if (enabled) {
        // Opting in comes first, since an opted-out client ignores the profile update that
        // registerUserProfile() queues.
        m_client->optInTracking();
        m_client->identify(stableDistinctID());
        registerUserProfile();
    } else {
        m_client->optOutTracking();
    }
}

QVariantMap AnalyticsManager::baseProperties() const
{
    QVariantMap p;
    p.insert(QStringLiteral("platform"), platformName());
    const QString version = QString::fromLatin1(AppConstants::appVersion);
    p.insert(QStringLiteral("app_version"),
             version.isEmpty() ? QStringLiteral("unknown") : version);
    p.insert(QStringLiteral("locale"), QLocale::system().name());
    p.insert(QStringLiteral("installation_id"), installationID());
    const QString device = m_options.deviceName ? m_options.deviceName() : QString();
    if (!device.isEmpty())
        p.insert(QStringLiteral("device_name"), device);
    return p;
}

void AnalyticsManager::registerUserProfile()
{
    QVariantMap p = baseProperties();
    const QLocale locale = QLocale::system();
    // A locale without a territory, such as the C locale, is reported as "unknown".
    const QString country = locale.territory() == QLocale::AnyTerritory
                                ? QString()
                                : QLocale::territoryToCode(locale.territory());
    p.insert(QStringLiteral("country_code"),
             country.isEmpty() ? QStringLiteral("unknown") : country);
    p.insert(QStringLiteral("timezone"), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    if (isCollectionEnabled())
        m_client->peopleSet(mixpanelProperties(p));
}

void AnalyticsManager::logAppLaunched()
{
    // Built before the check, so the first call creates and stores the installation identifier
    // even while collection is off.
    const QVariantMap p = baseProperties();
    if (isCollectionEnabled())
        m_client->track(QStringLiteral("app_launched"), mixpanelProperties(p));
}

void AnalyticsManager::logQuerySent(const QString &model, int promptLength, int attachmentCount,
                                    bool webSearchEnabled, bool isIncognito, bool isEdit)
{
    QVariantMap p = baseProperties();
    p.insert(QStringLiteral("model"), model);
    // The prompt is represented by its length; its text is not among the parameters.
    p.insert(QStringLiteral("prompt_length"), promptLength);
    p.insert(QStringLiteral("attachment_count"), attachmentCount);
    p.insert(QStringLiteral("web_search_enabled"), webSearchEnabled);
    p.insert(QStringLiteral("is_incognito"), isIncognito);
    p.insert(QStringLiteral("is_edit"), isEdit);
    if (isCollectionEnabled())
        m_client->track(QStringLiteral("query_sent"), mixpanelProperties(p));
}

void AnalyticsManager::logUpdateEvent(const QString &event, const QVariantMap &properties)
{
    QVariantMap p = baseProperties();
    p.insert(properties);
    if (isCollectionEnabled())
        m_client->track(event, mixpanelProperties(p));
    // The event joins the end of the queue, so older ones go first: behind 120 waiting events and
    // with batches of 50, it leaves in the third request. If a batch is already out, the client
    // notes the flush and continues afterwards.
    if (isCollectionEnabled())
        m_client->flush();
}

QVariantMap AnalyticsManager::mixpanelProperties(const QVariantMap &properties)
{
    QVariantMap out;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        const QVariant &v = it.value();
        switch (v.metaType().id()) {
        case QMetaType::QString:
        case QMetaType::Bool:
        case QMetaType::Double:
        case QMetaType::Int:
        case QMetaType::QDateTime:
            // Dates stay dates here; the client turns them into UTC text when it builds the JSON.
            out.insert(it.key(), v);
            break;
        case QMetaType::LongLong:
        case QMetaType::Float:
            // Doubles hold integers exactly up to 2^53, so 9007199254740993 becomes
            // 9007199254740992.
            out.insert(it.key(), v.toDouble());
            break;
        default:
            out.insert(it.key(), describe(v));
            break;
        }
    }
    return out;
}
