/*
 * Passes an address only when it is absolute, http or https in any letter case, and names a host;
 * text is trimmed and strictly parsed first.
 */
#include "WebUrlPolicy.h"

bool WebUrlPolicy::isAllowed(const QUrl &url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    return !url.host().isEmpty();
}

bool WebUrlPolicy::isAllowed(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return false;
    return isAllowed(QUrl(trimmed, QUrl::StrictMode));
}
