#pragma once

#include <QLoggingCategory>

// Messages of the composer folder ("lanternfox.composer"), switchable with QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcComposer)
