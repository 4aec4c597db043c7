/*
 * Defines the lcShell logging category, which filter rules select by name.
 */
#include "ShellLogging.h"

Q_LOGGING_CATEGORY(lcShell, "lanternfox.shell")
