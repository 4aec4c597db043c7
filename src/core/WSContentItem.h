#pragma once

#include "WSMediaContent.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// One element of a request message's content array. Absent members are left out.
struct WSContentItem {
    QString type{};
    std::optional<WSMediaContent> media_content{};
    std::optional<QString> text{};

    // {"type":"media_content","media_content":{"url":...}}
    static WSContentItem forMedia(const QString &url);
    // {"type":"text","text":...}
    static WSContentItem forText(const QString &text);

    QJsonObject toJsonObject() const;
};
