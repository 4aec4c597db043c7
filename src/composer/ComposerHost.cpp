/*
 * Turns the optional project ID into brace-free text for QML.
 */
#include "ComposerHost.h"

QString ComposerHost::currentProjectIDText() const
{
    const std::optional<QUuid> id = currentProjectID();
    return id ? id->toString(QUuid::WithoutBraces) : QString();
}
