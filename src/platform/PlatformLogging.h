#pragma once

#include <QLoggingCategory>

// Messages of the platform folder ("lanternfox.platform"), switchable with QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
