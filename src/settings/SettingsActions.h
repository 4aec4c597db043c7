#pragma once

#include "core/ApplicationConfiguration.h"

#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QJSEngine;
class QQmlEngine;

// What the settings screen hands to the desktop: ending the program and the links of the
// page "Miscellaneous". Each link reads the remote application settings when it is used;
// an empty or refused link opens nothing and says nothing. Main thread only.
class SettingsActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The sidebar's sections in order, each {option (SettingsOptions value), title (English,
    // also the name of its image)}.
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)
    // The appearance buttons in order, each {mode (AppearanceMode value), icon}.
    Q_PROPERTY(QVariantList appearanceModes READ appearanceModes CONSTANT)

public:
    using ConfigurationSource = std::function<ApplicationConfiguration()>;
    using Quitter = std::function<void()>;

    static SettingsActions &shared();
    static SettingsActions *create(QQmlEngine *, QJSEngine *);

    static QVariantList sections();
    static QVariantList appearanceModes();

    // Ends the process (not only the window, which the tray item would keep).
    Q_INVOKABLE void quitApp();
    // The store's review page of this program.
    Q_INVOKABLE void rateUs();
    // Whether "Share App" has a store page to share: without a usable identifier it does
    // nothing, not even open its menu.
    Q_INVOKABLE bool canShareApp() const;
    // The maker's page of further programs: only http, https and mailto links are opened.
    Q_INVOKABLE void moreApps();
    // A support mail to the configured address with the program, version and system.
    Q_INVOKABLE void helpAndSupport();

    // The support mail link, its body in the interface language.
    static QUrl supportMailUrl(const QString &address);

    // Tests: the configuration read and what quitting does; empty restores the standard.
    void setConfigurationSourceForTesting(ConfigurationSource source);
    void setQuitterForTesting(Quitter quitter);

private:
    explicit SettingsActions(QObject *parent = nullptr);
    ApplicationConfiguration configuration() const;
    static void open(const QUrl &url);

    ConfigurationSource m_configuration;
    Quitter m_quitter;
};
