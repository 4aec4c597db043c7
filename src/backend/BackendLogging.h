#pragma once

#include <QLoggingCategory>

// Messages of the backend folder ("lanternfox.backend"), switchable with QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcBackend)
