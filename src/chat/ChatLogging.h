#pragma once

#include <QLoggingCategory>

// Messages of the chat folder ("lanternfox.chat"), switchable with QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcChat)
