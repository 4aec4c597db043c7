#pragma once

#include <QLoggingCategory>

// Messages of the store folder ("lanternfox.store"), switchable with QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcStore)
