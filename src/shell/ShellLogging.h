#pragma once

#include <QLoggingCategory>

// Messages of the shell folder ("lanternfox.shell"), switchable with QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcShell)
