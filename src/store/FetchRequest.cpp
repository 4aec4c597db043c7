/*
 * Builds filtered requests: each starts from the defaults (unsorted, unlimited, binary values read
 * at once) and stores a filter with the id or ids to compare, ready for chained options.
 */
#include "FetchRequest.h"

FetchRequest FetchRequest::idEquals(const QUuid &id)
{
    FetchRequest r;
    r.m_filter = Filter::IdEquals;
    r.m_value = id;
    return r;
}

FetchRequest FetchRequest::projectIdEquals(const QUuid &projectId)
{
    FetchRequest r;
    r.m_filter = Filter::ProjectIdEquals;
    r.m_value = projectId;
    return r;
}

FetchRequest FetchRequest::idIn(const QList<QUuid> &ids)
{
    FetchRequest r;
    r.m_filter = Filter::IdIn;
    r.m_values = ids;
    return r;
}

FetchRequest FetchRequest::idNotIn(const QList<QUuid> &ids)
{
    FetchRequest r;
    r.m_filter = Filter::IdNotIn;
    r.m_values = ids;
    return r;
}
