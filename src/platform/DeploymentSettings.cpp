/*
 * Works out which service addresses the program uses and whether they may be used unencrypted.
 * load() starts from the built-in loopback addresses and lets pick() override each one from the
 * JSON config file or, with higher priority, from an environment variable.
 * firstUnprotectedAddress() then reports a setting that would send plain traffic to another
 * machine, and join() builds request URLs from a chosen base.
 */
#include "DeploymentSettings.h"
#include "platform/PlatformLogging.h"

#include "AppConstants.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <cstring>
#include <utility>

namespace {

// Tries the environment, then the file, then the fallback. An invalid value is logged by name,
// without its content, and the next source gets its turn, so a typo does not leave the setting
// empty.
QUrl pick(const char *envVar, const QJsonObject &file, const QString &fileKey, const QUrl &fallback)
{
    const QString env = qEnvironmentVariable(envVar);
    if (!env.isEmpty()) {
        const QUrl url(env, QUrl::StrictMode);
        // Validity alone is not enough: "localhost:8080" parses as scheme "localhost" with no
        // host, and is refused here.
        if (url.isValid() && !url.host().isEmpty())
            return url;
        qCInfo(lcPlatform, "Deployment: ignoring invalid %s", envVar);
    }
    // A missing key or a value that is not a string gives an empty string, so it falls through
    // without a log line.
    const QString fromFile = file.value(fileKey).toString();
    if (!fromFile.isEmpty()) {
        const QUrl url(fromFile, QUrl::StrictMode);
        if (url.isValid() && !url.host().isEmpty())
            return url;
        qCInfo(lcPlatform, "Deployment: ignoring invalid %s in the config file",
               qPrintable(fileKey));
    }
    return fallback;
}

} // namespace

DeploymentSettings DeploymentSettings::builtIn()
{
    DeploymentSettings settings;
    for (const StandinAddress &entry : standinAddresses) {
        // Entries naming a setting that address() does not know are skipped.
        if (QUrl *url = settings.address(entry.setting))
            *url = QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                            .arg(QLatin1String(entry.scheme))
                            .arg(standinPort)
                            .arg(QLatin1String(entry.path)));
    }
    return settings;
}

const QUrl *DeploymentSettings::address(const char *setting) const
{
    // The other overload only looks up a field and changes nothing; the pointer becomes const
    // again on return.
    return const_cast<DeploymentSettings *>(this)->address(setting);
}

QUrl *DeploymentSettings::address(const char *setting)
{
    // These names must match the variables load() reads, since builtIn() fills the defaults
    // through them.
    const std::pair<const char *, QUrl *> fields[] = {
        {"LANTERNFOX_CHAT_WS_URL", &chatWebSocketBase},
        {"LANTERNFOX_BACKEND_URL", &backendBase},
        {"LANTERNFOX_CONFIG_DB_URL", &configDatabaseBase},
        {"LANTERNFOX_ANALYTICS_URL", &analyticsBase},
        {"LANTERNFOX_STORE_URL", &storeBase},
        {"LANTERNFOX_UPDATE_FEED_URL", &updateFeedUrl},
        {"LANTERNFOX_VIDEO_HOST_URL", &videoHostBase},
    };
    for (const auto &[name, url] : fields) {
        // A null setting matches nothing and must not reach strcmp.
        if (setting && std::strcmp(name, setting) == 0)
            return url;
    }
    return nullptr;
}

QString DeploymentSettings::defaultConfigFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1Char('/') + QString::fromLatin1(AppConstants::bundleIdentifier) +
           QStringLiteral("/deployment.json");
}

DeploymentSettings DeploymentSettings::current()
{
    return load(defaultConfigFilePath());
}

DeploymentSettings DeploymentSettings::load(const QString &configFilePath)
{
    QJsonObject file;
    QFile f(configFilePath);
    // A file that cannot be opened is no error: the object stays empty and the defaults apply,
    // unless the environment overrides them.
    if (f.open(QIODevice::ReadOnly)) {
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
        if (doc.isObject())
            file = doc.object();
        else
            qCInfo(lcPlatform, "Deployment: %s is not a JSON object; using built-in values",
                   qPrintable(configFilePath));
    }
    const DeploymentSettings defaults = builtIn();
    // Fields are filled by position and share one type, so entries swapped here or members
    // reordered in the struct would still compile and send traffic to the wrong service.
    return DeploymentSettings{
        pick("LANTERNFOX_CHAT_WS_URL", file, QStringLiteral("chatWebSocket"),
             defaults.chatWebSocketBase),
        pick("LANTERNFOX_BACKEND_URL", file, QStringLiteral("backend"), defaults.backendBase),
        pick("LANTERNFOX_CONFIG_DB_URL", file, QStringLiteral("configDatabase"),
             defaults.configDatabaseBase),
        pick("LANTERNFOX_ANALYTICS_URL", file, QStringLiteral("analytics"), defaults.analyticsBase),
        pick("LANTERNFOX_STORE_URL", file, QStringLiteral("store"), defaults.storeBase),
        pick("LANTERNFOX_UPDATE_FEED_URL", file, QStringLiteral("updateFeed"),
             defaults.updateFeedUrl),
        pick("LANTERNFOX_VIDEO_HOST_URL", file, QStringLiteral("videoHost"),
             defaults.videoHostBase),
    };
}

bool DeploymentSettings::isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool DeploymentSettings::isProtectedOrLoopback(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("wss") || scheme == QLatin1String("https"))
        return true;
    return (scheme == QLatin1String("ws") || scheme == QLatin1String("http")) &&
           isLoopbackHost(url.host());
}

// Goes through the table in order and stops at the first address that fails, returning its
// variable name and URL; a default Refusal means that none of the listed ones failed.
DeploymentSettings::Refusal DeploymentSettings::firstUnprotectedAddress() const
{
    const std::pair<const char *, const QUrl *> settings[] = {
        {"LANTERNFOX_CHAT_WS_URL", &chatWebSocketBase},
        {"LANTERNFOX_BACKEND_URL", &backendBase},
        {"LANTERNFOX_CONFIG_DB_URL", &configDatabaseBase},
        {"LANTERNFOX_ANALYTICS_URL", &analyticsBase},
        {"LANTERNFOX_STORE_URL", &storeBase},
    };
    for (const auto &[name, url] : settings) {
        if (!isProtectedOrLoopback(*url))
            return {QString::fromLatin1(name), *url};
    }
    return {};
}

// Leaves exactly one slash at the seam, whatever either side brings: base path "/api/" with "/v1"
// gives "/api/v1", and an empty base path gives "/v1". An empty path leaves a trailing slash. The
// rest of the base, such as its query, is kept.
QUrl DeploymentSettings::join(const QUrl &base, const QString &path)
{
    QUrl url = base;
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    QString tail = path;
    while (tail.startsWith(QLatin1Char('/')))
        tail.remove(0, 1);
    url.setPath(basePath + QLatin1Char('/') + tail);
    return url;
}
