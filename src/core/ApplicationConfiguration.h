#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The remote application settings (node "ApplicationConfiguration").
class ApplicationConfiguration {
    Q_GADGET
    QML_VALUE_TYPE(applicationConfiguration)
    Q_PROPERTY(QString identifier MEMBER identifier)
    Q_PROPERTY(bool isAnalyticsEnabled MEMBER isAnalyticsEnabled)
    // Empty text when there is no minimum.
    Q_PROPERTY(QString minimumRequiredVersion READ minimumRequiredVersionText)
    Q_PROPERTY(bool hasMinimumRequiredVersion READ hasMinimumRequiredVersion)
    Q_PROPERTY(QString additionalResourcesURL MEMBER additionalResourcesURL)
    Q_PROPERTY(QString supportContactEmail MEMBER supportContactEmail)
    Q_PROPERTY(qint64 contextMessageLimit MEMBER contextMessageLimit)
    Q_PROPERTY(bool showContextToggle MEMBER showContextToggle)
public:
    QString identifier;
    bool isAnalyticsEnabled = false;
    std::optional<QString> minimumRequiredVersion;
    QString additionalResourcesURL;
    QString supportContactEmail;
    qint64 contextMessageLimit = 0; // 0 or less: the whole chat
    bool showContextToggle = false;

    // Field by field, each falling back to its default; never fails.
    static ApplicationConfiguration decode(const QJsonObject &object);

    QString minimumRequiredVersionText() const
    {
        return minimumRequiredVersion.value_or(QString());
    }
    bool hasMinimumRequiredVersion() const { return minimumRequiredVersion.has_value(); }

    bool operator==(const ApplicationConfiguration &) const = default;
};
