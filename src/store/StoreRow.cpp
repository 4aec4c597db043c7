#include "StoreRow.h"

#include "ObjectContext.h"
#include "StoreRowState.h"

StoreRow::StoreRow(ObjectContext *context, std::shared_ptr<StoreRowState> state)
    : m_context(context), m_state(std::move(state))
{}

StoreEntity StoreRow::entityKind() const
{
    return m_state->entity;
}

bool StoreRow::isInserted() const
{
    return m_state->status == StoreRowState::Status::Inserted;
}

bool StoreRow::isDeleted() const
{
    return m_state->status == StoreRowState::Status::Deleted ||
           m_state->status == StoreRowState::Status::Discarded;
}

QUuid StoreRow::uuidValue(int attribute) const
{
    return m_state->values[attribute].value<QUuid>();
}

std::optional<QUuid> StoreRow::optionalUuidValue(int attribute) const
{
    const QVariant &v = m_state->values[attribute];
    if (!v.isValid())
        return std::nullopt;
    return v.value<QUuid>();
}

QString StoreRow::textValue(int attribute) const
{
    return m_state->values[attribute].toString();
}

QDateTime StoreRow::dateValue(int attribute) const
{
    const QVariant &v = m_state->values[attribute];
    if (!v.isValid())
        return {};
    // In UTC: a local time looks the system's zone up (a stat of the zone file) as it is
    // made and again at each comparison, for every row of a list. Shown dates convert.
    return QDateTime::fromMSecsSinceEpoch(v.toLongLong(), Qt::UTC);
}

std::optional<QByteArray> StoreRow::binaryValue(int attribute) const
{
    if (m_state->binaryDeferred)
        m_context->loadDeferredValues(*m_state);
    const QVariant &v = m_state->values[attribute];
    if (!v.isValid())
        return std::nullopt;
    return v.toByteArray();
}

void StoreRow::setUuidValue(int attribute, const std::optional<QUuid> &value)
{
    m_context->setValue(m_state, attribute,
                        value && !value->isNull() ? QVariant::fromValue(*value) : QVariant());
}

void StoreRow::setTextValue(int attribute, const QString &value)
{
    // Text attributes always hold text; a null string is the empty text.
    m_context->setValue(m_state, attribute, QVariant(value));
}

void StoreRow::setDateValue(int attribute, const QDateTime &value)
{
    m_context->setValue(m_state, attribute,
                        value.isValid() ? QVariant(value.toMSecsSinceEpoch()) : QVariant());
}

void StoreRow::setBinaryValue(int attribute, const std::optional<QByteArray> &value)
{
    m_context->setValue(m_state, attribute, value ? QVariant(*value) : QVariant());
}
