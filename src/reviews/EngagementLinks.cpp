/*
 * Builds the review, feedback mail and advert links of the engagement cards and sends links out
 * through one replaceable opener. open() looks the opener up on each call and falls back to the
 * desktop when none is set. The feedback link is put together from MailParts, which
 * currentMailParts() fills from the running application.
 */
#include "EngagementLinks.h"

#include "backend/RemoteConfigurationService.h"
#include "backend/SupportLinks.h"
#include "platform/AppConstants.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLocale>
#include <QSysInfo>

namespace EngagementLinks {

namespace {

std::function<void(const QUrl &)> &opener()
{
    // Empty until setOpenerForTesting() fills it, which is what open() tests for.
    static std::function<void(const QUrl &)> handler;
    return handler;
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
    // The settings screen opens the same review link.
    return SupportLinks::reviewUrl(identifier);
}

QUrl reviewUrl()
{
    return reviewUrl(RemoteConfigurationService::shared().applicationConfig().identifier);
}

QString formatCount(qint64 count)
{
    return QLocale().toString(count);
}

MailParts currentMailParts()
{
    QString name = QGuiApplication::applicationDisplayName();
    // An application that has set no display name or version still gets a usable subject line.
    if (name.isEmpty())
        name = QString::fromLatin1(AppConstants::displayName);
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("Unknown");
    return {name, version, QSysInfo::prettyProductName()};
}

QUrl feedbackMailUrl(const QString &address, qint64 milestoneCount, const MailParts &parts)
{
    const QString subject = SupportLinks::supportSubject(parts.name, parts.version, parts.system) +
                            QStringLiteral(" Feedback");
    const QString body = QStringLiteral("Hello,\n\nI've completed ") + formatCount(milestoneCount) +
                         QStringLiteral(" actions in the app and here is my feedback:\n\n");
    return SupportLinks::mailUrl(address, subject, body);
}

bool isOpenableAdvertUrl(const QUrl &url)
{
    // open() does not look at the scheme, so a caller with an advert link has to ask here first. A
    // link without a scheme gives false.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("mailto"));
}

} // namespace EngagementLinks
