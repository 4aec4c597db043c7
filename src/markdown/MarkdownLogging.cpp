/*
 * Defines the declared category once for linking; without a severity argument, debug messages
 * start enabled.
 */
#include "MarkdownLogging.h"

Q_LOGGING_CATEGORY(lcMarkdown, "lanternfox.markdown")
