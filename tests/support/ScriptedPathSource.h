#pragma once

#include "backend/NetworkPathSource.h"

#include <optional>

namespace TestSupport {

// A network path that reports what the test says: onStart, if set, as soon as it is started,
// and then whatever report() is given.
class ScriptedPathSource : public NetworkPathSource {
public:
    explicit ScriptedPathSource(std::optional<bool> onStart = std::nullopt) : onStart(onStart) {}

    std::optional<bool> onStart;
    int starts = 0;

    void start() override
    {
        ++starts;
        if (onStart)
            emit pathUpdated(*onStart);
    }
    void report(bool satisfied) { emit pathUpdated(satisfied); }
};

} // namespace TestSupport
