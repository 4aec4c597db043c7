#pragma once

#include "StoreEntity.h"

#include <QList>
#include <QString>
#include <QVariant>

// The store's model, built in code: four entities with their attributes and the indexes the
// store's queries need, no relationships or uniqueness constraints. The store layer creates
// and checks its tables from it and refuses a save that leaves a required attribute without
// a value.
class StoreModel {
public:
    enum class AttributeType {
        UUID,
        Text,
        Date,
        Binary
    };

    struct Attribute {
        QString name;
        AttributeType type;
        bool optional;
        QVariant defaultValue; // what a newly inserted row starts with; invalid = nothing
    };

    struct Entity {
        StoreEntity kind;
        QString name;
        QList<Attribute> attributes; // in model order; rows index their values by position
        // Indexed columns, each "attribute" or "attribute DESC": every entity has its
        // creation date, which orders lists; chats also their id and project.
        QStringList indexes;
        int indexOf(const QString &attributeName) const;
        // The table of the entity: one column per attribute, binary columns last so that
        // scans over the other columns never read large values.
        QString createTableStatement() const;
        // CREATE INDEX IF NOT EXISTS statements, one per index, named <entity>_<attribute>.
        QStringList createIndexStatements() const;
    };

    static QString columnType(AttributeType type);

    // The model: CDChatSession, CDProject, CDGeneratedImage, CDArtifactHistoryItem.
    static StoreModel make();

    const Entity &entity(StoreEntity kind) const;
    const QList<Entity> &entities() const { return m_entities; }

private:
    QList<Entity> m_entities;
};
