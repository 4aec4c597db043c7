/*
 * Holds the single definition of the category the header declares.
 */
#include "ComposerLogging.h"

Q_LOGGING_CATEGORY(lcComposer, "lanternfox.composer")
