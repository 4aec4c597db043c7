#pragma once

#include <QLoggingCategory>

// Messages of the markdown folder ("lanternfox.markdown"), switchable with QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcMarkdown)
