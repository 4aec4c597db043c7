#pragma once

#include <QList>
#include <QUuid>

// What to fetch: the rows of one entity, optionally filtered by one of the four predicates
// the program uses and optionally sorted newest first. No limit, no batching.
class FetchRequest {
public:
    enum class Filter {
        All,             // no predicate
        IdEquals,        // "id == %@"
        ProjectIdEquals, // "projectID == %@" (CDChatSession only)
        IdIn,            // "id IN %@"
    };

    FetchRequest() = default; // every row, in store order

    static FetchRequest all() { return {}; }
    static FetchRequest idEquals(const QUuid &id);
    static FetchRequest projectIdEquals(const QUuid &projectId);
    static FetchRequest idIn(const QList<QUuid> &ids);

    // Sort by createdAt, newest first; rows with equal createdAt keep store order.
    FetchRequest &newestFirst()
    {
        m_newestFirst = true;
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

private:
    Filter m_filter = Filter::All;
    QUuid m_value;
    QList<QUuid> m_values;
    bool m_newestFirst = false;
    bool m_deferBinary = false;
};
