/*
 * Turns a role into its text; any value but user gives "assistant".
 */
#include "ChatMessage.h"

QString ChatMessage::roleName(MessageRole role)
{
    return role == MessageRole::user ? QStringLiteral("user") : QStringLiteral("assistant");
}
