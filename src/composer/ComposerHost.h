#pragma once

#include "composer/ComposerAttachmentsModel.h"
#include "composer/SpeechRecognitionService.h"
#include "core/ChatAttachment.h"
#include "core/ModelConfig.h"
#include "core/PastedTextAttachment.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

// What the composer reads and asks of the screen that holds it: the text, the switches, the
// files and cards waiting to be sent, and the send, stop, upload and dictation actions. The
// composer knows only this; the chat session implements it. Main thread only.
class ComposerHost : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ComposerHost)
    QML_UNCREATABLE("Implemented by the screen that holds the composer.")

    // Not announced when the composer writes it; the host's own changes raise
    // inputTextVersion, the composer's signal to reload its field.
    Q_PROPERTY(
        QString inputText READ inputText WRITE setComposerText NOTIFY inputTextVersionChanged)
    Q_PROPERTY(quint64 inputTextVersion READ inputTextVersion NOTIFY inputTextVersionChanged)
    Q_PROPERTY(bool isStreaming READ isStreaming NOTIFY isStreamingChanged)
    Q_PROPERTY(bool webSearchEnabled READ webSearchEnabled WRITE setWebSearchEnabled NOTIFY
                   webSearchEnabledChanged)
    Q_PROPERTY(bool contextEnabled READ contextEnabled WRITE setContextEnabled NOTIFY
                   contextEnabledChanged)
    // Lists of maps with the roles of the message list's attachments and pasted texts.
    Q_PROPERTY(QVariantList attachments READ attachmentList NOTIFY attachmentsChanged)
    Q_PROPERTY(QVariantList pastedTextAttachments READ pastedTextAttachmentList NOTIFY
                   pastedTextAttachmentsChanged)
    Q_PROPERTY(QString selectedResponseStyles READ selectedResponseStyles WRITE
                   setSelectedResponseStyles NOTIFY selectedResponseStylesChanged)
    Q_PROPERTY(bool isEnhancingPrompt READ isEnhancingPrompt NOTIFY isEnhancingPromptChanged)
    Q_PROPERTY(
        ModelConfig resolvedModelConfig READ resolvedModelConfig NOTIFY resolvedModelConfigChanged)
    // The open chat's project, "" when none.
    Q_PROPERTY(QString currentProjectID READ currentProjectIDText NOTIFY currentProjectIDChanged)
    // The composer's files and cards with their list models, whether one uploads, and the
    // upload error and card-limit texts it shows.
    Q_PROPERTY(ComposerAttachmentsModel *composerAttachments READ composerAttachments CONSTANT)
    Q_PROPERTY(SpeechRecognitionService *speechService READ speechService CONSTANT)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)

public:
    using QObject::QObject;

    virtual QString inputText() const = 0;
    // The composer's own edits: no version change.
    virtual void setComposerText(const QString &text) = 0;
    virtual quint64 inputTextVersion() const = 0;
    virtual bool isStreaming() const = 0;
    virtual bool webSearchEnabled() const = 0;
    virtual void setWebSearchEnabled(bool enabled) = 0;
    virtual bool contextEnabled() const = 0;
    virtual void setContextEnabled(bool enabled) = 0;
    virtual QString selectedResponseStyles() const = 0;
    virtual void setSelectedResponseStyles(const QString &styles) = 0;
    virtual bool isEnhancingPrompt() const = 0;
    virtual ModelConfig resolvedModelConfig() const = 0;
    virtual std::optional<QUuid> currentProjectID() const = 0;
    virtual ComposerAttachmentsModel *composerAttachments() const = 0;
    virtual SpeechRecognitionService *speechService() const = 0;
    bool isRecording() const { return speechService() && speechService()->isRecording(); }

    // Turns what the composer holds into a sent turn. False when there is nothing to send.
    Q_INVOKABLE virtual bool sendMessage() = 0;
    Q_INVOKABLE virtual void stopStreaming() = 0;
    // A long paste becomes a card.
    Q_INVOKABLE virtual void handlePastedText(const QString &text) = 0;
    Q_INVOKABLE virtual void removePastedTextAttachment(const QString &id) = 0;
    // Prepares and uploads a chosen file; returns at once.
    Q_INVOKABLE virtual void uploadAttachmentFile(const QUrl &fileURL) = 0;
    Q_INVOKABLE virtual void removeAttachment(const QString &id) = 0;
    // Rewrites the composer text.
    Q_INVOKABLE virtual void enhancePrompt() = 0;
    // Starts or stops a dictation into the composer text.
    Q_INVOKABLE virtual void toggleVoiceInput() = 0;
    Q_INVOKABLE virtual void selectModel(const QString &modelID) = 0;
    virtual void assignCurrentChat(const QUuid &projectID) = 0;
    // The composer's "Create Project" row: the host asks for the new project's name.
    virtual void requestCreateProject() = 0;

signals:
    void inputTextVersionChanged();
    void isStreamingChanged();
    void webSearchEnabledChanged();
    void contextEnabledChanged();
    void attachmentsChanged();
    void pastedTextAttachmentsChanged();
    void selectedResponseStylesChanged();
    void isEnhancingPromptChanged();
    void resolvedModelConfigChanged();
    void currentProjectIDChanged();
    void isRecordingChanged();

private:
    virtual QVariantList attachmentList() const = 0;
    virtual QVariantList pastedTextAttachmentList() const = 0;
    QString currentProjectIDText() const;
};
