/*
 * Defines the logging category used by the image code.
 */
#include "ImagesLogging.h"

Q_LOGGING_CATEGORY(lcImages, "lanternfox.images")
