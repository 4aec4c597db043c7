#pragma once

#include <QtGlobal>

// One bucket of a usage chart or export: its start and the queries in it (0 for none).
struct UsageBucketPoint {
    qint64 timestampMSecs = 0; // since 1970, UTC
    qint64 queryCount = 0;

    bool operator==(const UsageBucketPoint &) const = default;
};
