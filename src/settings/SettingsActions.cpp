/*
 * Supplies the fixed lists of the settings screen and opens its links on the desktop. Each link
 * action reads configuration() afresh, has its URL built and passes it to open(), the one place
 * where unusable links are dropped. C++ and QML work on the same instance, made at the first use
 * of shared().
 */
#include "SettingsActions.h"

#include "backend/RemoteConfigurationService.h"
#include "backend/SupportLinks.h"
#include "shell/LanguageHandler.h"
#include "shell/SettingsOptions.h"
#include "ui/AppearanceMode.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJSEngine>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSettingsActions, "lanternfox.settings.actions")

SettingsActions::SettingsActions(QObject *parent) : QObject(parent) {}

SettingsActions &SettingsActions::shared()
{
    // Never deleted, so it is not torn down among the statics after the application object has
    // gone.
    static SettingsActions *actions = new SettingsActions;
    return *actions;
}

SettingsActions *SettingsActions::create(QQmlEngine *, QJSEngine *)
{
    SettingsActions *actions = &shared();
    // The engine would otherwise own what create() returns and delete it at its own end, leaving
    // shared() with a dangling object.
    QJSEngine::setObjectOwnership(actions, QJSEngine::CppOwnership);
    return actions;
}

QVariantList SettingsActions::sections()
{
    QVariantList list;
    for (const SettingsOptions::Value option :
         {SettingsOptions::Personalization, SettingsOptions::Archived, SettingsOptions::DataControl,
          SettingsOptions::UsageHistory, SettingsOptions::Miscellaneous})
        list.append(QVariantMap{{QStringLiteral("option"), int(option)},
                                {QStringLiteral("title"), SettingsOptions::rawValue(option)}});
    return list;
}

QVariantList SettingsActions::appearanceModes()
{
    QVariantList list;
    for (const AppearanceMode::Value mode : {AppearanceMode::Light, AppearanceMode::Dark})
        list.append(QVariantMap{{QStringLiteral("mode"), int(mode)},
                                {QStringLiteral("icon"), AppearanceMode::rawValue(mode)}});
    return list;
}

void SettingsActions::quitApp()
{
    // An empty std::function tests false, and calling one would throw.
    if (m_quitter)
        m_quitter();
    else
        QCoreApplication::quit();
}

void SettingsActions::rateUs()
{
    open(SupportLinks::reviewUrl(configuration().identifier));
}

bool SettingsActions::canShareApp() const
{
    // Worked out at each call with no change signal: QML has to ask again after the configuration
    // changes.
    return !RemoteConfigurationService::storePageUrl(configuration().identifier).isEmpty();
}

void SettingsActions::moreApps()
{
    open(SupportLinks::outsideLink(configuration().additionalResourcesURL));
}

void SettingsActions::helpAndSupport()
{
    open(supportMailUrl(configuration().supportContactEmail));
}

QUrl SettingsActions::supportMailUrl(const QString &address)
{
    // The body is a greeting, a blank line, the prompt and a line break, so the user's text starts
    // on its own line. It is localized at each call and so follows a language switch.
    const QString body =
        LanguageHandler::localized(QStringLiteral("Hello Support Team,")) + QStringLiteral("\n\n") +
        LanguageHandler::localized(QStringLiteral("Please describe your issue here:")) +
        QStringLiteral("\n");
    return SupportLinks::mailUrl(address, SupportLinks::supportSubject(), body);
}

void SettingsActions::setConfigurationSourceForTesting(ConfigurationSource source)
{
    m_configuration = std::move(source);
}

void SettingsActions::setQuitterForTesting(Quitter quitter)
{
    m_quitter = std::move(quitter);
}

ApplicationConfiguration SettingsActions::configuration() const
{
    return m_configuration ? m_configuration()
                           : RemoteConfigurationService::shared().applicationConfig();
}

void SettingsActions::open(const QUrl &url)
{
    if (url.isEmpty() || !url.isValid()) {
        // Names neither the link nor the action, so the log shows only that something was not
        // opened.
        qCInfo(lcSettingsActions) << "no usable link; nothing opened";
        return;
    }
    QDesktopServices::openUrl(url);
}
