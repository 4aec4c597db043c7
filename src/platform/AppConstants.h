#pragma once

#include <QString>

// The system's fixed names, in one place.
namespace AppConstants {

inline constexpr const char *appName = "lanternfox";
inline constexpr const char *displayName = "Mirelo";
inline constexpr const char *bundleIdentifier = APP_BUNDLE_ID;
inline constexpr const char *appVersion = APP_VERSION;
inline constexpr const char *storeName = "BrindleDB";
inline constexpr const char *urlScheme = "lanternfox";
inline constexpr const char *settingsSuitePrefix = "group23.";
// 32 lower-case hex digits, set at build time.
inline constexpr const char *analyticsProjectToken = APP_ANALYTICS_TOKEN;

inline QString settingsSuiteName()
{
    return QString::fromLatin1(settingsSuitePrefix) + QString::fromLatin1(bundleIdentifier);
}

} // namespace AppConstants
