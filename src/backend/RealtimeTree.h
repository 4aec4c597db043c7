#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

// A client-side copy of one database node, kept up to date by the stream's "put" and
// "patch" events. Like the database, it holds no empty objects or lists and no null
// members: writing null deletes, and a container left empty disappears. Lists may keep
// null holes in the middle, as the database delivers them after an element is deleted.
class RealtimeTree {
public:
    // The node's whole value; null when it does not exist.
    QJsonValue value() const { return m_root; }

    // Replaces the value at `path` ("/" or "" for the node itself, "/a/b" below it).
    void put(const QString &path, const QJsonValue &data);
    // Replaces each listed child of `path`; children not listed stay as they are.
    void patch(const QString &path, const QJsonObject &data);

    static QStringList splitPath(const QString &path);
    // Drops null members and empty containers, recursively; trailing list holes too.
    static QJsonValue normalised(const QJsonValue &value);

private:
    static QJsonValue withValueAt(const QJsonValue &node, const QStringList &segments,
                                  qsizetype index, const QJsonValue &data);

    QJsonValue m_root = QJsonValue::Null;
};
