/*
 * Takes one picked file at a time through preparation and upload, and keeps the pasted-text cards
 * beside it. uploadAttachmentFile() starts the preparation, onPrepared() adds a pending row
 * without a public address and starts the upload, and onUploaded() swaps that row for the finished
 * attachment. m_activeAttachmentUploadID is null while idle; together with the two tokens it lets
 * results of cancelled or replaced runs be ignored. The take methods hand content out and remove
 * it from the lists.
 */
#include "ComposerAttachmentsModel.h"

#include "core/Graphemes.h"
#include "core/Publish.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

ComposerAttachmentsModel::ComposerAttachmentsModel(QObject *parent)
    : QObject(parent), m_attachments(new ChatAttachmentListModel(this)),
      m_pastedTexts(new PastedTextListModel(this)),
      m_preparation(new AttachmentPreparationService(this)),
      m_uploader(new AttachmentUploadService(this))
{
    connect(m_preparation, &AttachmentPreparationService::prepared, this,
            &ComposerAttachmentsModel::onPrepared);
    connect(m_uploader, &AttachmentUploadService::finished, this,
            &ComposerAttachmentsModel::onUploaded);
}

void ComposerAttachmentsModel::setAttachmentUploadError(const std::optional<QString> &text)
{
    // Notifies even when the text is unchanged, so the same error twice in a row is announced
    // twice.
    m_uploadError = text;
    emit attachmentUploadErrorChanged();
}

void ComposerAttachmentsModel::setPastedTextLimitAlert(const std::optional<QString> &text)
{
    m_limitAlert = text;
    emit pastedTextLimitAlertChanged();
}

QVariant ComposerAttachmentsModel::attachmentUploadErrorValue() const
{
    return m_uploadError ? QVariant(*m_uploadError) : QVariant();
}

void ComposerAttachmentsModel::setAttachmentUploadErrorValue(const QVariant &value)
{
    // From QML, undefined arrives as an invalid variant and null as a valid but null one; either
    // clears the error.
    setAttachmentUploadError(value.isValid() && !value.isNull()
                                 ? std::optional<QString>(value.toString())
                                 : std::nullopt);
}

QVariant ComposerAttachmentsModel::pastedTextLimitAlertValue() const
{
    return m_limitAlert ? QVariant(*m_limitAlert) : QVariant();
}

void ComposerAttachmentsModel::setPastedTextLimitAlertValue(const QVariant &value)
{
    setPastedTextLimitAlert(value.isValid() && !value.isNull()
                                ? std::optional<QString>(value.toString())
                                : std::nullopt);
}

void ComposerAttachmentsModel::setLocalizer(std::function<QString(const QString &)> localizer)
{
    m_localizer = std::move(localizer);
}

QString ComposerAttachmentsModel::localized(const QString &english) const
{
    // The English text is both the lookup key and the result when no localizer is set.
    return m_localizer ? m_localizer(english) : english;
}

void ComposerAttachmentsModel::setUploading(bool uploading)
{
    publish(m_isUploading, uploading, this,
            &ComposerAttachmentsModel::isUploadingAttachmentChanged);
}

void ComposerAttachmentsModel::uploadAttachmentFile(const QUrl &fileURL)
{
    // A new pick replaces the file under way. If that one was still being prepared, m_uploadToken
    // is 0 and nothing is pending, so both calls do nothing, and its late result fails the token
    // check in onPrepared().
    if (!m_activeAttachmentUploadID.isNull()) {
        m_uploader->cancel(m_uploadToken);
        removePending();
    }
    m_activeAttachmentUploadID = QUuid::createUuid();
    m_uploadToken = 0;
    m_pending.reset();
    setUploading(true);
    setAttachmentUploadError(std::nullopt);
    m_preparationToken = m_preparation->prepareInBackground(fileURL);
}

void ComposerAttachmentsModel::onPrepared(quint64 token,
                                          const AttachmentPreparationService::Result &result)
{
    if (m_activeAttachmentUploadID.isNull() || token != m_preparationToken)
        return; // cancelled or replaced while it was being prepared
    m_preparationToken = 0;
    if (!result.ok()) {
        // Set before endUpload(), so a view reacting to the end of uploading already finds the
        // error.
        setAttachmentUploadError(result.error().localizedDescription());
        endUpload();
        return;
    }
    m_prepared = result.value();
    ChatAttachment pending;
    pending.fileName = m_prepared.fileName;
    pending.mimeType = m_prepared.mimeType;
    pending.localFileURL = m_prepared.fileURL.toString();
    pending.fileSize = QFileInfo(m_prepared.fileURL.toLocalFile()).size();
    // This copy shares the row's id, by which removeAttachment() recognises the running upload,
    // and its local address, by which the row is found again.
    m_pending = pending;
    m_attachments->append(pending);
    emit attachmentsChanged();
    m_uploadToken =
        m_uploader->upload(m_prepared.fileURL, m_prepared.mimeType, m_prepared.fileName);
}

void ComposerAttachmentsModel::onUploaded(quint64 token,
                                          const AttachmentUploadService::Result &result)
{
    if (m_activeAttachmentUploadID.isNull() || token != m_uploadToken)
        return;
    if (!result.ok()) {
        removePending();
        setAttachmentUploadError(result.error().localizedDescription());
        endUpload();
        return;
    }
    // Our own converted copy is not needed once it is uploaded; the private copy stays.
    if (m_prepared.isConvertedTemporaryFile)
        QFile::remove(m_prepared.fileURL.toLocalFile());
    const QList<ChatAttachment> &items = m_attachments->items();
    // The row is searched for afresh because others may have been removed meanwhile. m_pending is
    // set whenever the token matches: it is assigned before the upload starts and cleared along
    // with it.
    const auto place = std::find_if(items.cbegin(), items.cend(), [this](const ChatAttachment &a) {
        return a.localFileURL == m_pending->localFileURL && a.publicURL.isEmpty();
    });
    // The row takes over the result's own id, so an id read while it was pending no longer finds
    // it. If the row is gone, the result is appended instead of lost.
    if (place != items.cend())
        m_attachments->replace(int(place - items.cbegin()), result.value());
    else
        m_attachments->append(result.value());
    emit attachmentsChanged();
    endUpload();
}

void ComposerAttachmentsModel::removePending()
{
    if (!m_pending)
        return;
    bool removed = false;
    // Runs backwards so that a removal does not shift the rows still to be visited.
    for (int row = int(m_attachments->items().size()) - 1; row >= 0; --row) {
        const ChatAttachment &a = m_attachments->items().at(row);
        if (a.localFileURL == m_pending->localFileURL && a.publicURL.isEmpty()) {
            m_attachments->removeAt(row);
            removed = true;
        }
    }
    m_pending.reset();
    if (removed)
        emit attachmentsChanged();
}

// Leaves the rows alone. Callers remove or replace the pending row first, because removePending()
// can no longer find it once m_pending is cleared.
void ComposerAttachmentsModel::endUpload()
{
    m_activeAttachmentUploadID = QUuid();
    m_preparationToken = 0;
    m_uploadToken = 0;
    m_pending.reset();
    // Last, so slots of the change signal see a fully idle state and can start another upload.
    setUploading(false);
}

void ComposerAttachmentsModel::removeAttachment(const ChatAttachment &attachment)
{
    // Removing the pending row also stops its upload. removePending() has then already taken the
    // row out, so the loop below finds nothing and attachmentsChanged is not emitted twice.
    if (!m_activeAttachmentUploadID.isNull() && m_pending && m_pending->id == attachment.id) {
        m_uploader->cancel(m_uploadToken);
        removePending();
        endUpload();
    }
    bool removed = false;
    for (int row = int(m_attachments->items().size()) - 1; row >= 0; --row) {
        if (m_attachments->items().at(row).id == attachment.id) {
            m_attachments->removeAt(row);
            removed = true;
        }
    }
    if (removed)
        emit attachmentsChanged();
}

void ComposerAttachmentsModel::removeAttachmentWithID(const QString &id)
{
    ChatAttachment key;
    // Only the id is compared, so the other fields can stay unset. Text that is not a UUID gives a
    // null id and is ignored.
    key.id = QUuid::fromString(id);
    if (!key.id.isNull())
        removeAttachment(key);
}

void ComposerAttachmentsModel::handlePastedText(const QString &text)
{
    if (m_pastedTexts->items().size() >= maxPastedTexts) {
        // The placeholder is filled in after the lookup, since the text with "%d" is the lookup
        // key; a translation must keep "%d" to show the number.
        setPastedTextLimitAlert(
            localized(
                QStringLiteral(
                    "You can attach up to %d pasted texts. Remove one before pasting another."))
                .replace(QLatin1String("%d"), QString::number(maxPastedTexts)));
        return;
    }
    // Counting and cutting both go through Graphemes, not QString::size(), so the limit and the
    // discarded count use the same unit.
    const qsizetype length = Graphemes::count(text);
    const QString content =
        length <= maxPastedTextCharacters ? text : Graphemes::left(text, maxPastedTextCharacters);
    m_pastedTexts->append(PastedTextAttachment::fromContent(content));
    emit pastedTextAttachmentsChanged();
    // The shortened card has already been added; the alert only reports the loss. With a limit of
    // 10,000, a text of 12,345 reports 2,345 in an English locale.
    if (length > maxPastedTextCharacters) {
        QLocale locale;
        // Makes the number show group separators even if the default locale is set to omit them.
        locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
        setPastedTextLimitAlert(
            localized(QStringLiteral("Pasted text exceeded the 10,000 character limit.")) +
            QLatin1Char(' ') + locale.toString(qlonglong(length - maxPastedTextCharacters)) +
            QLatin1Char(' ') + localized(QStringLiteral("characters were discarded.")));
    }
}

void ComposerAttachmentsModel::removePastedTextAttachment(const QString &id)
{
    const QUuid key = QUuid::fromString(id);
    for (int row = int(m_pastedTexts->items().size()) - 1; row >= 0; --row) {
        if (m_pastedTexts->items().at(row).id == key) {
            m_pastedTexts->removeAt(row);
            emit pastedTextAttachmentsChanged();
        }
    }
}

void ComposerAttachmentsModel::setPastedTextAttachments(const QList<PastedTextAttachment> &cards)
{
    m_pastedTexts->setItems(cards);
    emit pastedTextAttachmentsChanged();
}

// A file still uploading does not count, as it has no public address to send; a single pasted text
// is enough.
bool ComposerAttachmentsModel::hasSendableContent() const
{
    const QList<ChatAttachment> &items = m_attachments->items();
    return !m_pastedTexts->items().isEmpty() ||
           std::any_of(items.cbegin(), items.cend(),
                       [](const ChatAttachment &a) { return !a.publicURL.isEmpty(); });
}

QList<ChatAttachment> ComposerAttachmentsModel::takeUploadedAttachments()
{
    QList<ChatAttachment> taken;
    // The row advances only past pending items, because a removal moves the next item into the
    // same place. Uploaded, pending, uploaded yields both uploaded ones in order and leaves the
    // pending one, whose upload goes on.
    for (int row = 0; row < int(m_attachments->items().size());) {
        const ChatAttachment a = m_attachments->items().at(row);
        if (a.publicURL.isEmpty()) {
            ++row;
            continue;
        }
        taken.append(a);
        m_attachments->removeAt(row);
    }
    if (!taken.isEmpty())
        emit attachmentsChanged();
    return taken;
}

QList<PastedTextAttachment> ComposerAttachmentsModel::takePastedTextAttachments()
{
    // Held by value, as setItems({}) empties the model's list before the return.
    const QList<PastedTextAttachment> taken = m_pastedTexts->items();
    if (!taken.isEmpty()) {
        m_pastedTexts->setItems({});
        emit pastedTextAttachmentsChanged();
    }
    return taken;
}

void ComposerAttachmentsModel::reset()
{
    // removePending() is not needed, since the clear below drops that row too. A preparation still
    // running is not stopped, but onPrepared() ignores its result.
    if (!m_activeAttachmentUploadID.isNull()) {
        m_uploader->cancel(m_uploadToken);
        endUpload();
    }
    if (!m_attachments->items().isEmpty()) {
        m_attachments->clear();
        emit attachmentsChanged();
    }
    if (!m_pastedTexts->items().isEmpty()) {
        m_pastedTexts->setItems({});
        emit pastedTextAttachmentsChanged();
    }
}
