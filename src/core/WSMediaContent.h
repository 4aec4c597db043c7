#pragma once

#include <QJsonObject>
#include <QString>

// The file reference inside a content item: {"url": <public address>}.
struct WSMediaContent {
    QString url{};

    QJsonObject toJsonObject() const;
};
