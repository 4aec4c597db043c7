/*
 * Declares the image code's logging category for files that log.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcImages)
