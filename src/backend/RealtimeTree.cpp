/*
 * Holds a JSON copy of a database node and applies changes to it by path. put() and patch() clean
 * the incoming data with normalised(), then withValueAt() rebuilds the values along the path and
 * the result becomes the new root. The rule throughout is that null means absent, so empty objects
 * and lists collapse to null and vanish from their parents.
 */
#include "RealtimeTree.h"

#include <QJsonArray>

namespace {

// A canonical list index: digits without leading zeros.
bool listIndex(const QString &key, qsizetype *index)
{
    // "0" and "12" pass; "", "01" and anything over nine digits do not, which keeps the number
    // within 32 bits.
    if (key.isEmpty() || key.size() > 9 || (key.size() > 1 && key.startsWith(QLatin1Char('0'))))
        return false;
    for (QChar c : key)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    *index = key.toLongLong();
    return true;
}

// Holes are left out: ["a", null, "c"] becomes {"0": "a", "2": "c"}.
QJsonObject listAsObject(const QJsonArray &list)
{
    QJsonObject object;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (!list.at(i).isNull())
            object.insert(QString::number(i), list.at(i));
    return object;
}

// Only trailing nulls go, since removing inner ones would shift later positions: [1, null, 3,
// null] becomes [1, null, 3].
QJsonValue compactList(QJsonArray list)
{
    while (!list.isEmpty() && list.last().isNull())
        list.removeLast();
    return list.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(list);
}

} // namespace

QStringList RealtimeTree::splitPath(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QJsonValue RealtimeTree::normalised(const QJsonValue &value)
{
    if (value.isObject()) {
        QJsonObject result;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Children are cleaned first, so {"a": {"b": null}} shrinks to null as a whole.
            const QJsonValue child = normalised(it.value());
            if (!child.isNull())
                result.insert(it.key(), child);
        }
        return result.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(result);
    }
    if (value.isArray()) {
        QJsonArray result;
        for (const QJsonValue &element : value.toArray())
            result.append(normalised(element));
        return compactList(result);
    }
    if (value.isUndefined())
        return QJsonValue::Null;
    return value;
}

// Returns a changed copy of node with data placed at segments[index] and below. Data must already
// be normalised, as it is inserted unchanged.
QJsonValue RealtimeTree::withValueAt(const QJsonValue &node, const QStringList &segments,
                                     qsizetype index, const QJsonValue &data)
{
    if (index == segments.size())
        return data;
    const QString &key = segments.at(index);

    qsizetype position = 0;
    if (node.isArray() && listIndex(key, &position)) {
        QJsonArray list = node.toArray();
        // Growing by more than one would make a list of mostly holes (and lets a hostile
        // path allocate at will); the database holds such data as an object.
        if (position <= list.size()) {
            const QJsonValue old = position < list.size() ? list.at(position) : QJsonValue();
            const QJsonValue child = withValueAt(old, segments, index + 1, data);
            if (position < list.size())
                list.replace(position, child);
            else if (!child.isNull())
                list.append(child);
            return compactList(list);
        }
    }

    // A list that cannot take the key turns into an object: ["x"] with 7 at "3" becomes {"0": "x",
    // "3": 7}. A scalar in the way is replaced.
    QJsonObject object = node.isObject()  ? node.toObject()
                         : node.isArray() ? listAsObject(node.toArray())
                                          : QJsonObject();
    const QJsonValue child = withValueAt(object.value(key), segments, index + 1, data);
    // Deleting the last child empties this object too, and the null returned removes it from its
    // parent.
    if (child.isNull())
        object.remove(key);
    else
        object.insert(key, child);
    return object.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(object);
}

void RealtimeTree::put(const QString &path, const QJsonValue &data)
{
    // The path "/" has no segments, so the data replaces the whole root.
    m_root = withValueAt(m_root, splitPath(path), 0, normalised(data));
}

void RealtimeTree::patch(const QString &path, const QJsonObject &data)
{
    const QStringList base = splitPath(path);
    // A key may itself be a path: "b/c" under "/a" changes a/b/c and leaves its siblings alone.
    for (auto it = data.begin(); it != data.end(); ++it)
        m_root = withValueAt(m_root, base + splitPath(it.key()), 0, normalised(it.value()));
}
