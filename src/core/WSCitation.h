#pragma once

#include <QString>
#include <optional>

// One web-search source of an answer, as the backend sends it. Read from events by
// WSIncomingEvent; member names are the wire names.
struct WSCitation {
    QString url{};
    std::optional<QString> title{};
    std::optional<QString> cited_text{};
};
