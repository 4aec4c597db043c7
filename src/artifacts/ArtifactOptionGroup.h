#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// One drop-down of a tool: its key in the chosen options, its label, its choices and the value
// used when nothing was chosen.
struct ArtifactOptionGroup {
    QString id;
    QString title;
    QStringList options;
    QString defaultOption;

    bool operator==(const ArtifactOptionGroup &other) const = default;

    QVariantMap toVariantMap() const
    {
        return {{QStringLiteral("id"), id},
                {QStringLiteral("title"), title},
                {QStringLiteral("options"), options},
                {QStringLiteral("defaultOption"), defaultOption}};
    }
};

inline size_t qHash(const ArtifactOptionGroup &group, size_t seed = 0)
{
    return qHashMulti(seed, group.id, group.title, group.options, group.defaultOption);
}
