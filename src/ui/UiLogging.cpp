/*
 * Defines the category function that the header only declares.
 */
#include "UiLogging.h"

Q_LOGGING_CATEGORY(lcUi, "lanternfox.ui")
