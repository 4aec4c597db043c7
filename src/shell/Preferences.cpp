/*
 * Typed access to settings kept in a key-value domain. Getters read the domain on every call and
 * supply the fallback for a key that is not stored, so no value is cached here. Setters only write
 * to the domain; the change signals come back through its valueChanged, which written() translates
 * from key to signal. Two further methods tie the stored language and login choices to the
 * language handler and the login item.
 */
#include "Preferences.h"

#include "platform/UserDefaults.h"
#include "shell/LanguageHandler.h"
#include "shell/LaunchAtLoginManager.h"

// The domain is held by reference and not owned, so it must outlive this object.
Preferences::Preferences(UserDefaults &domain, QObject *parent) : QObject(parent), m_domain(domain)
{
    // Any write of a preference key, ours or another component's, is announced.
    connect(&m_domain, &UserDefaults::valueChanged, this, &Preferences::written);
}

void Preferences::written(const QString &key)
{
    using Signal = void (Preferences::*)();
    // Built once, on the first call, and shared by all instances. A new preference needs an entry
    // here, or its writes reach the domain without any signal to listeners.
    static const QHash<QString, Signal> signalOfKey = {
        {searchQueriesCountKey, &Preferences::searchQueriesCountChanged},
        {imageGenerationQueriesCountKey, &Preferences::imageGenerationQueriesCountChanged},
        {artifactsQueriesCountKey, &Preferences::artifactsQueriesCountChanged},
        {selectedAppearanceModeKey, &Preferences::selectedAppearanceModeChanged},
        {launchAtLoginKey, &Preferences::launchAtLoginChanged},
        {hasShownLaunchAtLoginIntroKey, &Preferences::hasShownLaunchAtLoginIntroChanged},
        {showPercentageInMenuBarKey, &Preferences::showPercentageInMenuBarChanged},
        {showMenuBarKey, &Preferences::showMenuBarChanged},
        {hasAcknowledgedDataRetentionKey, &Preferences::hasAcknowledgedDataRetentionChanged},
        {appLaunchCounterKey, &Preferences::appLaunchCounterChanged},
        {userLanguageCodeKey, &Preferences::userLanguageCodeChanged},
        {hasAcknowledgedOnboardingKey, &Preferences::hasAcknowledgedOnboardingChanged},
        {lastOpenedChatIDKey, &Preferences::lastOpenedChatIDChanged},
    };
    const auto it = signalOfKey.constFind(key);
    // The domain may report keys that are not preferences; those are ignored.
    if (it == signalOfKey.constEnd())
        return;
    emit(this->*it.value())();
}

int Preferences::searchQueriesCount() const
{
    // Stored as a 64-bit integer and narrowed here; values written by the setter below always fit,
    // since they started as int.
    return int(m_domain.integer(searchQueriesCountKey, 0));
}

void Preferences::setSearchQueriesCount(int value)
{
    m_domain.setValue(searchQueriesCountKey, qint64(value));
}

int Preferences::imageGenerationQueriesCount() const
{
    return int(m_domain.integer(imageGenerationQueriesCountKey, 0));
}

void Preferences::setImageGenerationQueriesCount(int value)
{
    m_domain.setValue(imageGenerationQueriesCountKey, qint64(value));
}

int Preferences::artifactsQueriesCount() const
{
    return int(m_domain.integer(artifactsQueriesCountKey, 0));
}

void Preferences::setArtifactsQueriesCount(int value)
{
    m_domain.setValue(artifactsQueriesCountKey, qint64(value));
}

AppearanceMode::Value Preferences::selectedAppearanceMode() const
{
    // A stored text that matches no mode gives the default mode instead of an error.
    return AppearanceMode::fromRawValue(m_domain.string(selectedAppearanceModeKey))
        .value_or(AppearanceMode::defaultValue);
}

void Preferences::setSelectedAppearanceMode(AppearanceMode::Value value)
{
    m_domain.setValue(selectedAppearanceModeKey, AppearanceMode::rawValue(value));
}

bool Preferences::launchAtLogin() const
{
    // The fallback is true, and applyFirstLaunchDefaults relies on it: with nothing stored, it
    // asks for the login item to be enabled.
    return m_domain.boolean(launchAtLoginKey, true);
}

void Preferences::setLaunchAtLogin(bool value)
{
    m_domain.setValue(launchAtLoginKey, value);
}

bool Preferences::hasShownLaunchAtLoginIntro() const
{
    return m_domain.boolean(hasShownLaunchAtLoginIntroKey, false);
}

void Preferences::setHasShownLaunchAtLoginIntro(bool value)
{
    m_domain.setValue(hasShownLaunchAtLoginIntroKey, value);
}

bool Preferences::showPercentageInMenuBar() const
{
    return m_domain.boolean(showPercentageInMenuBarKey, false);
}

void Preferences::setShowPercentageInMenuBar(bool value)
{
    m_domain.setValue(showPercentageInMenuBarKey, value);
}

bool Preferences::showMenuBar() const
{
    // Counts as on until a value is stored, unlike the percentage setting above, which starts off.
    return m_domain.boolean(showMenuBarKey, true);
}

void Preferences::setShowMenuBar(bool value)
{
    m_domain.setValue(showMenuBarKey, value);
}

bool Preferences::hasAcknowledgedDataRetention() const
{
    return m_domain.boolean(hasAcknowledgedDataRetentionKey, false);
}

void Preferences::setHasAcknowledgedDataRetention(bool value)
{
    m_domain.setValue(hasAcknowledgedDataRetentionKey, value);
}

int Preferences::appLaunchCounter() const
{
    // Reads 0 before the first write; counting up is left to the caller.
    return int(m_domain.integer(appLaunchCounterKey, 0));
}

void Preferences::setAppLaunchCounter(int value)
{
    m_domain.setValue(appLaunchCounterKey, qint64(value));
}

QString Preferences::userLanguageCode() const
{
    // The same "en" fallback that applyFirstLaunchDefaults stores when it has no language handler.
    return m_domain.string(userLanguageCodeKey, QStringLiteral("en"));
}

void Preferences::setUserLanguageCode(const QString &value)
{
    m_domain.setValue(userLanguageCodeKey, value);
}

bool Preferences::hasAcknowledgedOnboarding() const
{
    return m_domain.boolean(hasAcknowledgedOnboardingKey, false);
}

void Preferences::setHasAcknowledgedOnboarding(bool value)
{
    m_domain.setValue(hasAcknowledgedOnboardingKey, value);
}

QString Preferences::lastOpenedChatID() const
{
    return m_domain.string(lastOpenedChatIDKey);
}

void Preferences::setLastOpenedChatID(const QString &value)
{
    m_domain.setValue(lastOpenedChatIDKey, value);
}

// Returns true when the launch-at-login intro is still to be shown: the suite holds no
// launch-at-login choice and the intro is not marked as shown. Without a suite, both checks count
// their key as missing, so the defaults are applied on every call.
bool Preferences::applyFirstLaunchDefaults(const UserDefaults *suite, LanguageHandler *languages,
                                           LaunchAtLoginManager *loginItem)
{
    // Must stay ahead of the early return below, so that a missing language is filled in even when
    // a login choice is already stored.
    if (!suite || !suite->contains(userLanguageCodeKey)) {
        setUserLanguageCode(
            languages ? languages->preferredLanguageCode(LanguageHandler::systemLanguages())
                      : QStringLiteral("en"));
        if (languages)
            languages->setLanguage(userLanguageCode());
    }
    if (suite && suite->contains(launchAtLoginKey))
        return false;
    // The outcome of the request is not looked at, and the key is not written here;
    // updateLaunchAtLogin does both.
    if (loginItem)
        loginItem->setEnabled(launchAtLogin());
    return !hasShownLaunchAtLoginIntro();
}

bool Preferences::updateLaunchAtLogin(LaunchAtLoginManager *loginItem, bool enabled)
{
    // The preference is written after the request, so it records what happened rather than what
    // was wanted. For example, if enabling is refused and the item is still off, false is stored
    // and false returned.
    if (loginItem && loginItem->setEnabled(enabled)) {
        setLaunchAtLogin(enabled);
        return true;
    }
    // Without a login item manager this stores false, whatever was asked for.
    setLaunchAtLogin(loginItem && loginItem->isEnabled());
    return false;
}
