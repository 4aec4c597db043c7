/*
 * Builds the review, feedback and advert links and hands them to the system. The link builders
 * only return a QUrl, and open() is the single place where one leaves the application, unless a
 * test handler takes it instead. Mail links are put together from separately encoded parts, so
 * text inside a field cannot be mistaken for the link's own separators.
 */
#include "EngagementLinks.h"

#include "backend/RemoteConfigurationService.h"
#include "platform/AppConstants.h"
#include "platform/DeploymentSettings.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLocale>
#include <QSysInfo>

namespace EngagementLinks {

namespace {

// Kept in a function-local static, so it is constructed on first use. An empty function means
// links go to the desktop.
std::function<void(const QUrl &)> &opener()
{
    static std::function<void(const QUrl &)> handler;
    return handler;
}

// The characters &, =, +, ?, # and % are escaped: "a&b c" becomes "a%26b%20c", and a line break
// becomes "%0A".
QByteArray encodePart(const QString &text)
{
    // The query characters that stay, without the ones that separate query fields.
    return QUrl::toPercentEncoding(text, "!$'()*,-./:;@_~");
}

} // namespace

void open(const QUrl &url)
{
    if (url.isEmpty() || !url.isValid())
        return;
    if (opener())
        opener()(url);
    else
        QDesktopServices::openUrl(url);
}

void setOpenerForTesting(std::function<void(const QUrl &)> handler)
{
    opener() = std::move(handler);
}

QUrl reviewUrl(const QString &identifier)
{
    const QUrl store = DeploymentSettings::current().storeBase;
    QString authority = store.host();
    // QUrl reports -1 when the address names no port. Host "shop" with port 8443 gives
    // "shop:8443". Only host and port come from the store base; scheme and path are fixed below.
    if (store.port() != -1)
        authority += QLatin1Char(':') + QString::number(store.port());
    return QUrl(QStringLiteral("https://") + authority + QStringLiteral("/app/id") + identifier +
                    QStringLiteral("?action=write-review"),
                QUrl::StrictMode);
}

QUrl reviewUrl()
{
    return reviewUrl(RemoteConfigurationService::shared().applicationConfig().identifier);
}

QString formatCount(qint64 count)
{
    // Uses the default locale's digit grouping: 1000 reads "1,000" in US English.
    return QLocale().toString(count);
}

MailParts currentMailParts()
{
    QString name = QGuiApplication::applicationDisplayName();
    if (name.isEmpty())
        name = QString::fromLatin1(AppConstants::displayName);
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("Unknown");
    return {name, version, QSysInfo::prettyProductName()};
}

QUrl mailUrl(const QString &address, const QString &subject, const QString &body)
{
    const QByteArray text = "mailto:" + encodePart(address) + "?subject=" + encodePart(subject) +
                            "&body=" + encodePart(body);
    // The parts are already percent-encoded, so the text is parsed as encoded; escapes such as %26
    // stay escapes and do not split the body.
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

QUrl feedbackMailUrl(const QString &address, qint64 milestoneCount, const MailParts &parts)
{
    // With name "App", version "2.1" and system "X", the subject is "[App - Version: 2.1 - OS: X]
    // Feedback".
    const QString subject = QStringLiteral("[") + parts.name + QStringLiteral(" - Version: ") +
                            parts.version + QStringLiteral(" - OS: ") + parts.system +
                            QStringLiteral("] Feedback");
    const QString body = QStringLiteral("Hello,\n\nI've completed ") + formatCount(milestoneCount) +
                         QStringLiteral(" actions in the app and here is my feedback:\n\n");
    return mailUrl(address, subject, body);
}

bool isOpenableAdvertUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // A list of permitted schemes: file links and application-specific schemes are refused, as is
    // an address without a scheme.
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("mailto"));
}

} // namespace EngagementLinks
