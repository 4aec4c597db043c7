#pragma once

#include <QList>
#include <QUuid>

// What to fetch: the rows of one entity, optionally filtered by one of the predicates the
// program uses, optionally sorted newest first and cut to a number of rows.
class FetchRequest {
public:
    enum class Filter {
        All,             // no predicate
        IdEquals,        // "id == %@"
        ProjectIdEquals, // "projectID == %@" (CDChatSession only)
        IdIn,            // "id IN %@"
        IdNotIn,         // "NOT (id IN %@)"
    };

    FetchRequest() = default; // every row, in store order

    static FetchRequest all() { return {}; }
    static FetchRequest idEquals(const QUuid &id);
    static FetchRequest projectIdEquals(const QUuid &projectId);
    static FetchRequest idIn(const QList<QUuid> &ids);
    static FetchRequest idNotIn(const QList<QUuid> &ids);

    // Sort by createdAt, newest first; rows with equal createdAt keep store order.
    FetchRequest &newestFirst()
    {
        m_newestFirst = true;
        return *this;
    }

    // At most this many rows, the first in the request's order; negative: every row.
    FetchRequest &limitedTo(int rows)
    {
        m_limit = rows;
        return *this;
    }

    // Leave binary values in the file until a row's value is first read (for callers that
    // only look at the other attributes). Reads give the same values either way.
    FetchRequest &deferringBinaryValues()
    {
        m_deferBinary = true;
        return *this;
    }

    Filter filter() const { return m_filter; }
    const QUuid &value() const { return m_value; }
    const QList<QUuid> &values() const { return m_values; }
    bool sortsNewestFirst() const { return m_newestFirst; }
    bool defersBinaryValues() const { return m_deferBinary; }
    int limit() const { return m_limit; }

private:
    Filter m_filter = Filter::All;
    QUuid m_value;
    QList<QUuid> m_values;
    bool m_newestFirst = false;
    bool m_deferBinary = false;
    int m_limit = -1;
};
