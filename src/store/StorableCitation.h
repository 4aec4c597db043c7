#pragma once

#include "core/WSCitation.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// A source of an answer as a stored chat keeps it.
struct StorableCitation {
    QString url{};
    std::optional<QString> title{};
    std::optional<QString> citedText{};

    static StorableCitation from(const WSCitation &citation);
    WSCitation toCitation() const;

    // "url"; "title" and "citedText" only when present.
    QJsonObject toJsonObject() const;
    static std::optional<StorableCitation> fromJsonObject(const QJsonObject &object);
};
