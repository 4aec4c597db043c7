#pragma once

#include "ChatMessage.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// A stored chat as passed between screens and services. Identified by id only.
struct RecentChat {
    QUuid id = QUuid::createUuid();
    QString title{};
    QList<ChatMessage> messages{}; // oldest first
    QDateTime createdAt{};         // lists order chats by it
    std::optional<QUuid> projectID{};
};
