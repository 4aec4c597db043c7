#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

// A folder of chats. Identified by id only.
struct Project {
    QUuid id = QUuid::createUuid();
    QString name{};
    QDateTime createdAt{};
    int chatCount = 0; // filled when projects are loaded
};
