/*
 * Defines the chat logging category, on which logging rules act by name.
 */
#include "ChatLogging.h"

Q_LOGGING_CATEGORY(lcChat, "lanternfox.chat")
