/*
 * Decides a tile's form from the attachment's data alone. The static functions hold the rules, and
 * the getters run them afresh on the attachment parsed from the last map, so one signal covers
 * every property.
 */
#include "AttachmentPreviewChoice.h"

#include "core/Graphemes.h"

#include <QUrl>

AttachmentPreviewChoice::AttachmentPreviewChoice(QObject *parent) : QObject(parent) {}

AttachmentPreviewChoice::Kind AttachmentPreviewChoice::kindOf(const ChatAttachment &attachment)
{
    // Tested first, so a PDF with a local copy still gets the placeholder.
    if (attachment.isPDF())
        return Placeholder;
    // A local copy counts even when its location is empty: the tile then keeps its spinner.
    if (!attachment.localImage.isNull() || attachment.localFileURL)
        return Thumbnail;
    if (!attachment.publicURL.isEmpty() && QUrl(attachment.publicURL, QUrl::StrictMode).isValid())
        return Remote;
    return Placeholder;
}

QString AttachmentPreviewChoice::placeholderTextOf(const ChatAttachment &attachment)
{
    return attachment.isPDF() ? QStringLiteral("PDF") : QStringLiteral("FILE");
}

QString AttachmentPreviewChoice::shortNameOf(const ChatAttachment &attachment)
{
    if (attachment.isPDF())
        return QStringLiteral("PDF");
    // Upper-casing follows the cut and can lengthen the text: "maße.png" is cut to "maße" and
    // becomes "MASSE".
    return Graphemes::left(attachment.fileName, 4).toUpper();
}

void AttachmentPreviewChoice::setAttachment(const QVariantMap &map)
{
    if (map == m_map)
        return;
    m_map = map;
    m_attachment = ChatAttachment::fromVariantMap(map);
    emit attachmentChanged();
}
