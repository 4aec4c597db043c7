#pragma once

#include <QString>
#include <optional>

// The sidebar's category filter. Every tool is Code or Data; All only filters.
class ArtifactCategory {
public:
    enum Value {
        All,
        Code,
        Data
    };

    static constexpr Value allCases[] = {All, Code, Data};

    // "all", "code", "data".
    static QString rawValue(Value category);
    // Matched exactly: "Code" is none.
    static std::optional<Value> fromRawValue(const QString &raw);
    // "All", "Code", "Data" (English; the view looks them up).
    static QString label(Value category);
};
