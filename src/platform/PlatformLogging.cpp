/*
 * Defines the logging category that the platform code writes its messages to.
 */
#include "PlatformLogging.h"

Q_LOGGING_CATEGORY(lcPlatform, "lanternfox.platform")
