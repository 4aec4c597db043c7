/*
 * Defines the logging category that the header declares for its users.
 */
#include "StoreLogging.h"

Q_LOGGING_CATEGORY(lcStore, "lanternfox.store")
