/*
 * Keeps a pasted-text card as title and text, in JSON and back; both keys are required on reading.
 */
#include "StorablePastedText.h"

#include "core/StrictJsonReader.h"

StorablePastedText StorablePastedText::from(const PastedTextAttachment &card)
{
    return {card.title, card.content};
}

PastedTextAttachment StorablePastedText::toPastedText(const QDateTime &readTime) const
{
    // fromContent takes the content before the title, the reverse of the field order here. Both
    // are strings, so a swap would compile.
    return PastedTextAttachment::fromContent(content, title, QUuid::createUuid(), readTime);
}

QJsonObject StorablePastedText::toJsonObject() const
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("content"), content}};
}

std::optional<StorablePastedText> StorablePastedText::fromJsonObject(const QJsonObject &object)
{
    StrictJsonReader r(object);
    StorablePastedText p;
    p.title = r.string(QStringLiteral("title"));
    p.content = r.string(QStringLiteral("content"));
    if (!r.ok())
        return std::nullopt;
    return p;
}
