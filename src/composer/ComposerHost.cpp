#include "ComposerHost.h"

namespace {

QVariant optionalTextValue(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

std::optional<QString> optionalTextFrom(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace

QString ComposerHost::currentProjectIDText() const
{
    const std::optional<QUuid> id = currentProjectID();
    return id ? id->toString(QUuid::WithoutBraces) : QString();
}

QVariant ComposerHost::attachmentUploadErrorValue() const
{
    return optionalTextValue(attachmentUploadError());
}

void ComposerHost::setAttachmentUploadErrorValue(const QVariant &value)
{
    setAttachmentUploadError(optionalTextFrom(value));
}

QVariant ComposerHost::pastedTextLimitAlertValue() const
{
    return optionalTextValue(pastedTextLimitAlert());
}

void ComposerHost::setPastedTextLimitAlertValue(const QVariant &value)
{
    setPastedTextLimitAlert(optionalTextFrom(value));
}
