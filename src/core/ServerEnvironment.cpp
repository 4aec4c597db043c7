/*
 * Maps environments to their spellings and back. The reverse lookup tries each entry of
 * allServerEnvironments() against serverEnvironmentRawValue(), so a new enumerator needs adding to
 * both before its text can be read.
 */
#include "ServerEnvironment.h"

QString serverEnvironmentRawValue(ServerEnvironment environment)
{
    switch (environment) {
    case ServerEnvironment::Development:
        return QStringLiteral("Development");
    case ServerEnvironment::Published:
        return QStringLiteral("Published");
    // Web shares the final return, which also answers for a value outside the enumerators.
    case ServerEnvironment::Web:
        break;
    }
    return QStringLiteral("Web");
}

std::optional<ServerEnvironment> serverEnvironmentFromRawValue(const QString &rawValue)
{
    for (ServerEnvironment environment : allServerEnvironments())
        if (serverEnvironmentRawValue(environment) == rawValue)
            return environment;
    return std::nullopt;
}

QList<ServerEnvironment> allServerEnvironments()
{
    return {ServerEnvironment::Development, ServerEnvironment::Published, ServerEnvironment::Web};
}
