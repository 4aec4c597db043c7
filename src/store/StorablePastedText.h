#pragma once

#include "core/PastedTextAttachment.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

// A pasted-text card as a stored chat keeps it: title and text only.
struct StorablePastedText {
    QString title{};
    QString content{};

    static StorablePastedText from(const PastedTextAttachment &card);
    // A new identifier, counts computed from the content, created at readTime.
    PastedTextAttachment toPastedText(const QDateTime &readTime) const;

    QJsonObject toJsonObject() const;
    static std::optional<StorablePastedText> fromJsonObject(const QJsonObject &object);
};
