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

    struct Index {
        QString name;    // <entity>_<name>
        QString columns; // "attribute" or "attribute DESC", comma-separated
    };

    struct Entity {
        StoreEntity kind;
        QString name;
        QList<Attribute> attributes; // in model order; rows index their values by position
        // Every entity's creation date orders its lists; chats are also found by id and
        // project, and their lists are read from an index that holds every column but the
        // conversation, so a list never reads the rows themselves.
        QList<Index> indexes;
        // Names (<entity>_<name>) of indexes earlier stores have that one above replaces.
        QStringList retiredIndexes;
        int indexOf(const QString &attributeName) const;
        // The table of the entity: one column per attribute, binary columns last so that
        // scans over the other columns never read large values.
        QString createTableStatement() const;
        // DROP INDEX IF EXISTS for each retired index, then CREATE INDEX IF NOT EXISTS for
        // each index, so that a store of any earlier version gets the model's.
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
