/*
 * Builds the review, support and mail links as already encoded bytes and parses them strictly, so
 * that text put into them cannot change their structure. outsideLink goes the other way and lets
 * through only a few kinds of link from given text.
 */
#include "SupportLinks.h"

#include "platform/DeploymentSettings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSysInfo>

namespace SupportLinks {

namespace {

// The query characters of RFC 3986 that stay as they are inside one part of a mail link.
const QByteArray partSafe = QByteArrayLiteral("-._~!$'()*,;:@/");

// Turns "a&b c" into "a%26b%20c"; letters and digits stay as they are.
QByteArray encodePart(const QString &part)
{
    return QUrl::toPercentEncoding(part, partSafe);
}

} // namespace

QUrl reviewUrl(const QString &identifier)
{
    const QUrl base = DeploymentSettings::current().storeBase;
    QUrl url = DeploymentSettings::join(base, QStringLiteral("app/id"));
    // Appended as bytes, since the identifier follows "id" without a slash; "12/3" gives
    // "id12%2F3", still one path segment.
    QByteArray encoded = url.toEncoded() + QUrl::toPercentEncoding(identifier);
    encoded += QByteArrayLiteral("?action=write-review");
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QUrl outsideLink(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // Text without a scheme, such as "example.com/help", counts as relative and is refused.
    if (!url.isValid() || url.isRelative())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return url;
    // "http:page" has the right scheme but names no host, so it is refused.
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
        !url.host().isEmpty())
        return url;
    return {};
}

QUrl mailUrl(const QString &address, const QString &subject, const QString &body)
{
    const QByteArray encoded = QByteArrayLiteral("mailto:") + encodePart(address) +
                               QByteArrayLiteral("?subject=") + encodePart(subject) +
                               QByteArrayLiteral("&body=") + encodePart(body);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QString supportSubject(const QString &name, const QString &version, const QString &system)
{
    // One arg() call fills all three places in a single pass, so a "%2" inside the name stays
    // text.
    return QStringLiteral("[%1 - Version: %2 - OS: %3]").arg(name, version, system);
}

QString supportSubject()
{
    QString name = QGuiApplication::applicationDisplayName();
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("App");
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("Unknown");
    return supportSubject(name, version, QSysInfo::prettyProductName());
}

} // namespace SupportLinks
