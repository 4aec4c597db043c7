#pragma once

#include "composer/AttachmentPreparationService.h"
#include "composer/AttachmentUploadService.h"
#include "composer/ChatAttachmentListModel.h"
#include "composer/PastedTextListModel.h"
#include "core/ChatAttachment.h"
#include "core/InputLimits.h"
#include "core/PastedTextAttachment.h"

#include <QObject>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

// What waits in the composer for the next send: uploaded files (each listed with an empty
// public address while it uploads) and pasted-text cards, with their limits and the two
// texts the composer shows and clears. The chat session owns one and forwards its members
// under the same names. Main thread only.
//
// One upload runs at a time. A file is prepared on a worker, listed as pending, presigned
// and PUT; on success the pending entry is replaced by the uploaded attachment (a new id,
// the public address). An upload that is cancelled for any reason takes its pending entry
// with it, so no entry without an address is ever left behind for a send.
class ComposerAttachmentsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The chat session owns the composer's attachments.")
    Q_PROPERTY(ChatAttachmentListModel *attachments READ attachmentsModel CONSTANT)
    Q_PROPERTY(PastedTextListModel *pastedTextAttachments READ pastedTextAttachmentsModel CONSTANT)
    Q_PROPERTY(
        bool isUploadingAttachment READ isUploadingAttachment NOTIFY isUploadingAttachmentChanged)
    // A string, or undefined when there is none; the composer writes undefined to clear it.
    Q_PROPERTY(QVariant attachmentUploadError READ attachmentUploadErrorValue WRITE
                   setAttachmentUploadErrorValue NOTIFY attachmentUploadErrorChanged)
    Q_PROPERTY(QVariant pastedTextLimitAlert READ pastedTextLimitAlertValue WRITE
                   setPastedTextLimitAlertValue NOTIFY pastedTextLimitAlertChanged)
public:
    static constexpr int maxPastedTexts = InputLimits::pastedTextCount;
    static constexpr qsizetype maxPastedTextCharacters = InputLimits::pastedTextCharacters;

    explicit ComposerAttachmentsModel(QObject *parent = nullptr);

    const QList<ChatAttachment> &attachments() const { return m_attachments->items(); }
    const QList<PastedTextAttachment> &pastedTextAttachments() const
    {
        return m_pastedTexts->items();
    }
    ChatAttachmentListModel *attachmentsModel() const { return m_attachments; }
    PastedTextListModel *pastedTextAttachmentsModel() const { return m_pastedTexts; }
    bool isUploadingAttachment() const { return m_isUploading; }
    std::optional<QString> attachmentUploadError() const { return m_uploadError; }
    std::optional<QString> pastedTextLimitAlert() const { return m_limitAlert; }

    // Every assignment is announced, also of an equal text, so an alert shows again.
    void setAttachmentUploadError(const std::optional<QString> &text);
    void setPastedTextLimitAlert(const std::optional<QString> &text);

    // Prepares and uploads the chosen file; returns at once. An upload still running is
    // cancelled first.
    Q_INVOKABLE void uploadAttachmentFile(const QUrl &fileURL);
    // Removes every attachment with that id; when it is the one still uploading, its upload
    // stops silently. Other uploads go on.
    void removeAttachment(const ChatAttachment &attachment);
    Q_INVOKABLE void removeAttachmentWithID(const QString &id);

    // A long paste becomes a card of at most 10,000 characters; at most 3 cards.
    Q_INVOKABLE void handlePastedText(const QString &text);
    Q_INVOKABLE void removePastedTextAttachment(const QString &id);
    // Editing a turn puts its cards back.
    void setPastedTextAttachments(const QList<PastedTextAttachment> &cards);

    // For a send: the uploaded attachments and all cards leave the composer. A file still
    // uploading stays, and goes with a later send once it has its address.
    bool hasSendableContent() const;
    QList<ChatAttachment> takeUploadedAttachments();
    QList<PastedTextAttachment> takePastedTextAttachments();

    // A new or another chat: stops a running upload and empties both lists. The two texts
    // stay for the composer to show and clear.
    void reset();

    // How the card-limit texts are looked up for the interface language (the English text
    // itself until the language handler is set).
    void setLocalizer(std::function<QString(const QString &)> localizer);

    AttachmentPreparationService &preparationService() { return *m_preparation; }
    AttachmentUploadService &uploadService() { return *m_uploader; }

signals:
    void attachmentsChanged();
    void pastedTextAttachmentsChanged();
    void isUploadingAttachmentChanged();
    void attachmentUploadErrorChanged();
    void pastedTextLimitAlertChanged();

private:
    void onPrepared(quint64 token, const AttachmentPreparationService::Result &result);
    void onUploaded(quint64 token, const AttachmentUploadService::Result &result);
    void removePending();
    void endUpload();
    void setUploading(bool uploading);
    QVariant attachmentUploadErrorValue() const;
    void setAttachmentUploadErrorValue(const QVariant &value);
    QVariant pastedTextLimitAlertValue() const;
    void setPastedTextLimitAlertValue(const QVariant &value);
    QString localized(const QString &english) const;

    ChatAttachmentListModel *m_attachments;
    PastedTextListModel *m_pastedTexts;
    AttachmentPreparationService *m_preparation;
    AttachmentUploadService *m_uploader;
    std::function<QString(const QString &)> m_localizer;

    bool m_isUploading = false;
    std::optional<QString> m_uploadError;
    std::optional<QString> m_limitAlert;

    // The running upload: its id, the step it is in, and its pending entry once listed.
    QUuid m_activeAttachmentUploadID;
    quint64 m_preparationToken = 0;
    quint64 m_uploadToken = 0;
    std::optional<ChatAttachment> m_pending;
    PreparedAttachmentFile m_prepared;
};
