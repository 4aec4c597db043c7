#pragma once

#include <QList>
#include <QString>
#include <optional>

// The environment node every remote configuration path starts with.
enum class ServerEnvironment {
    Development,
    Published,
    Web
};

inline constexpr ServerEnvironment defaultServerEnvironment = ServerEnvironment::Web;

// "Development", "Published", "Web".
QString serverEnvironmentRawValue(ServerEnvironment environment);
// Exactly the three spellings above (case-sensitive); nothing for any other text.
std::optional<ServerEnvironment> serverEnvironmentFromRawValue(const QString &rawValue);
// In declaration order.
QList<ServerEnvironment> allServerEnvironments();
