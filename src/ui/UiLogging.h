#pragma once

#include <QLoggingCategory>

// Messages of the ui folder ("lanternfox.ui"), switchable with QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcUi)
