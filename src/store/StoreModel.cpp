/*
 * Describes the store's tables in code and turns that description into SQL. make builds the
 * entities with their attributes and indexes; each entity then produces its own CREATE TABLE and
 * index statements as text, and nothing is run here. Names go into the SQL unquoted, so they must
 * be plain identifiers.
 */
#include "StoreModel.h"

int StoreModel::Entity::indexOf(const QString &attributeName) const
{
    for (int i = 0; i < attributes.size(); ++i) {
        if (attributes.at(i).name == attributeName)
            return i;
    }
    // Compared case-sensitively; -1 means no such attribute, so check it before using it as a
    // position.
    return -1;
}

QString StoreModel::Entity::createTableStatement() const
{
    QStringList columns;
    // The first pass takes all columns but the binary ones, the second only those. For
    // CDChatSession this gives id, title, createdAt, projectID, messagesJSON: messagesJSON is
    // fourth in the model but last in the table, so attribute positions are not column positions.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Attribute &a : attributes) {
            if ((a.type == AttributeType::Binary) == (pass == 1))
                columns.append(a.name + QLatin1Char(' ') + columnType(a.type));
        }
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(name, columns.join(QStringLiteral(", ")));
}

QStringList StoreModel::Entity::createIndexStatements() const
{
    QStringList statements;
    // Retired names are complete already, while the names below get the entity's name in front:
    // "summary" becomes CDChatSession_summary.
    for (const QString &retired : retiredIndexes)
        statements.append(QStringLiteral("DROP INDEX IF EXISTS %1").arg(retired));
    for (const Index &index : indexes) {
        // IF NOT EXISTS looks at the name only. An index whose columns change needs a new name,
        // with the old one retired, or existing stores keep the old columns.
        statements.append(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_%2 ON %1 (%3)")
                              .arg(name, index.name, index.columns));
    }
    return statements;
}

QString StoreModel::columnType(AttributeType type)
{
    switch (type) {
    case AttributeType::UUID:
    case AttributeType::Text:
        return QStringLiteral("TEXT");
    case AttributeType::Date:
        return QStringLiteral("REAL");
    case AttributeType::Binary:
        return QStringLiteral("BLOB");
    }
    return QStringLiteral("BLOB");
}

StoreModel StoreModel::make()
{
    using T = AttributeType;
    const QVariant none;
    // A valid variant holding an empty text, unlike none, which is invalid and means no starting
    // value.
    const QVariant emptyText = QVariant(QString());
    StoreModel model;
    // The order must be that of StoreEntity, because entity() uses the enum value as the position
    // in this list.
    model.m_entities = {
        {StoreEntity::ChatSession,
         QStringLiteral("CDChatSession"),
         {{QStringLiteral("id"), T::UUID, false, none},
          {QStringLiteral("title"), T::Text, false, emptyText},
          {QStringLiteral("createdAt"), T::Date, false, none},
          {QStringLiteral("messagesJSON"), T::Binary, true, none},
          {QStringLiteral("projectID"), T::UUID, true, none}},
         // The summaries' index replaces the date's: lists ordered by date read it alone.
         {{QStringLiteral("id"), QStringLiteral("id")},
          {QStringLiteral("summary"), QStringLiteral("createdAt DESC, id, title, projectID")},
          {QStringLiteral("projectID"), QStringLiteral("projectID")}},
         {QStringLiteral("CDChatSession_createdAt")}},
        {StoreEntity::Project,
         QStringLiteral("CDProject"),
         {{QStringLiteral("id"), T::UUID, false, none},
          {QStringLiteral("name"), T::Text, false, emptyText},
          {QStringLiteral("createdAt"), T::Date, false, none}},
         {{QStringLiteral("createdAt"), QStringLiteral("createdAt DESC")}},
         {}},
        {StoreEntity::GeneratedImage,
         QStringLiteral("CDGeneratedImage"),
         {{QStringLiteral("id"), T::UUID, false, none},
          {QStringLiteral("createdAt"), T::Date, false, none},
          {QStringLiteral("detailsJSON"), T::Binary, true, none}},
         {{QStringLiteral("createdAt"), QStringLiteral("createdAt DESC")}},
         {}},
        {StoreEntity::ArtifactHistoryItem,
         QStringLiteral("CDArtifactHistoryItem"),
         {{QStringLiteral("id"), T::UUID, false, none},
          {QStringLiteral("createdAt"), T::Date, false, none},
          {QStringLiteral("detailsJSON"), T::Binary, true, none}},
         {{QStringLiteral("createdAt"), QStringLiteral("createdAt DESC")}},
         {}},
    };
    return model;
}

const StoreModel::Entity &StoreModel::entity(StoreEntity kind) const
{
    // The reference points into this model's list, so it must not outlive the model.
    return m_entities.at(static_cast<int>(kind));
}
