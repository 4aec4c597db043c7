/*
 * Builds the application settings from a remote JSON object, giving each absent value its own
 * fallback, so one gap does not cost the other settings.
 */
#include "ApplicationConfiguration.h"

#include "RemoteValue.h"

ApplicationConfiguration ApplicationConfiguration::decode(const QJsonObject &object)
{
    using namespace RemoteValue;
    ApplicationConfiguration c;
    c.identifier = text(object.value(QLatin1String("identifier"))).value_or(QString());
    c.isAnalyticsEnabled =
        boolean(object.value(QLatin1String("isAnalyticsEnabled"))).value_or(false);
    // Blank text counts as absent: " 2.1 " is stored as "2.1", while a version of spaces only
    // leaves the member at its default.
    if (const auto version = text(object.value(QLatin1String("minimumRequiredVersion")))) {
        const QString trimmed = version->trimmed();
        if (!trimmed.isEmpty())
            c.minimumRequiredVersion = trimmed;
    }
    c.additionalResourcesURL =
        text(object.value(QLatin1String("additionalResourcesURL"))).value_or(QString());
    c.supportContactEmail =
        text(object.value(QLatin1String("supportContactEmail"))).value_or(QString());
    c.contextMessageLimit = integer(object.value(QLatin1String("contextMessageLimit"))).value_or(0);
    c.showContextToggle = boolean(object.value(QLatin1String("showContextToggle"))).value_or(false);
    return c;
}
