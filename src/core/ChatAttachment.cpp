/*
 * Decides whether an attachment is a PDF and carries it to and from the QVariantMap the views
 * read. Optional texts go out through optionalText and come back through optionalTextOf, so a
 * missing value stays distinct from an empty one. isPDF and hasLocalImage are computed on the way
 * out and ignored on the way back.
 */
#include "ChatAttachment.h"

bool ChatAttachment::isPDF() const
{
    if (mimeType && mimeType->toLower() == QLatin1String("application/pdf"))
        return true;
    if (fileName.toLower().endsWith(QLatin1String(".pdf")))
        return true;
    return publicURL.toLower().endsWith(QLatin1String(".pdf"));
}

namespace {

QVariant optionalText(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

std::optional<QString> optionalTextOf(const QVariant &value)
{
    // An empty text passes this test and comes back as a present, empty value.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace

QVariantMap ChatAttachment::toVariantMap() const
{
    return {{QStringLiteral("id"), id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("publicURL"), publicURL},
            {QStringLiteral("fileName"), fileName},
            {QStringLiteral("mimeType"), optionalText(mimeType)},
            {QStringLiteral("localFileURL"), optionalText(localFileURL)},
            {QStringLiteral("fileSize"), fileSize},
            {QStringLiteral("isPDF"), isPDF()},
            {QStringLiteral("hasLocalImage"), !localImage.isNull()},
            {QStringLiteral("localImage"),
             localImage.isNull() ? QVariant::fromValue(nullptr) : QVariant(localImage)}};
}

ChatAttachment ChatAttachment::fromVariantMap(const QVariantMap &map)
{
    ChatAttachment attachment;
    // A missing or malformed id gives the null QUuid, which replaces the random id made at
    // construction.
    attachment.id = QUuid::fromString(map.value(QStringLiteral("id")).toString());
    attachment.publicURL = map.value(QStringLiteral("publicURL")).toString();
    attachment.fileName = map.value(QStringLiteral("fileName")).toString();
    attachment.mimeType = optionalTextOf(map.value(QStringLiteral("mimeType")));
    attachment.localFileURL = optionalTextOf(map.value(QStringLiteral("localFileURL")));
    attachment.fileSize = map.value(QStringLiteral("fileSize")).toLongLong();
    const QVariant image = map.value(QStringLiteral("localImage"));
    // The map holds nullptr when there is no preview, so the exact type is tested and localImage
    // otherwise stays null.
    if (image.metaType() == QMetaType::fromType<QImage>())
        attachment.localImage = image.value<QImage>();
    return attachment;
}
