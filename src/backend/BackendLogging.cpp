/*
 * Defines the logging category that the backend's header declares.
 */
#include "BackendLogging.h"

Q_LOGGING_CATEGORY(lcBackend, "lanternfox.backend")
