#pragma once

#include "backend/StreamedAnswer.h"
#include "chat/ChatMessageListModel.h"
#include "composer/ComposerAttachmentsModel.h"
#include "composer/ComposerHost.h"
#include "composer/SpeechRecognitionService.h"
#include "core/ChatAttachment.h"
#include "core/ChatMessage.h"
#include "core/ModelConfig.h"
#include "core/PastedTextAttachment.h"
#include "core/RecentChat.h"
#include "core/WSIncomingEvent.h"
#include "core/WSRequestMessage.h"
#include "core/WSRequestPayload.h"
#include "platform/ClockTimers.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class PromptEnhancer;
class RemoteConfigurationService;
class WebSocketService;

// One open chat: its turns, what the composer holds, the reply in flight and the link to the
// stored chat. The chat screen creates one when it is shown and destroys it when it goes, so
// every chat screen has its own connection. Main thread only.
//
// A reply: the history becomes one request (context selection, style message, a cap of
// 24,000 bytes on the JSON the connection encrypts), an empty assistant turn is put in as its
// placeholder, and the request goes out on the open connection or after a reconnect and a
// wait of at most 5 s. "chunk" grows the placeholder, "status" switches isSearching,
// "complete" and "error" end it. A drop or a wait that runs out while the placeholder is
// still empty sends the same request again, at most twice. Every end saves the chat.
//
// Two rules keep one reply's events out of another: stopStreaming() closes the connection
// (events carry no request id, so nothing else could tell a stopped answer from the next
// one), and at most one connection wait exists; starting a wait or ending a reply cancels it.
// The reply is a StreamedAnswer on the session's kept connection, under the rules below.
class ChatViewModel : public ComposerHost {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(ChatMessageListModel *messages READ messagesModel CONSTANT)
    // The composer's properties (text, switches, files, cards, reply and upload flags) are
    // ComposerHost's.
    Q_PROPERTY(QString chatTitle READ chatTitle NOTIFY chatTitleChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(bool isIncognito READ isIncognito WRITE setIsIncognito NOTIFY isIncognitoChanged)
    // The id of the user turn being edited, "" when none.
    Q_PROPERTY(QString editingUserMessageID READ editingUserMessageIDText NOTIFY
                   editingUserMessageIDChanged)
    Q_PROPERTY(QString selectedModelID READ selectedModelID NOTIFY selectedModelIDChanged)
    // The id of the assistant turn being streamed, "" when none.
    Q_PROPERTY(
        QString streamingMessageID READ streamingMessageIDText NOTIFY streamingMessageIDChanged)
    // The stored chat's id, "" when none.
    Q_PROPERTY(QString currentChatID READ currentChatIDText NOTIFY currentChatIDChanged)

public:
    static constexpr int maxResends = 2;
    static constexpr std::chrono::milliseconds defaultConnectionWait{5000};
    // A reply that hears nothing for this long ends as a dropped connection would.
    static constexpr std::chrono::milliseconds defaultReplySilenceLimit{60000};
    // The most text one reply may hold, in UTF-16 code units. A backend that streams on past
    // it is cut off there.
    static constexpr qsizetype maxReplyCharacters = StreamedAnswer::longestAnswer;
    static constexpr qsizetype fallbackTitleLength = 60;
    static inline const QString untitledChatTitle = QStringLiteral("Untitled Chat");
    static inline const QString defaultModelID = QStringLiteral("dudava-sonnet-4-6");
    static inline const QString selectedModelPreferenceKey = QStringLiteral("selectedChatModelID");
    // Kept in the turn as they stand; the message bubble looks them up when it shows them.
    static inline const QString generationFailedText =
        QStringLiteral("Generation Failed. Please try again.");
    static inline const QString requestTooLargeText =
        QStringLiteral("The request is too large. Try removing some attachments or starting a "
                       "new chat to reduce conversation size.");
    // Looked up in the interface language before it goes into the turn.
    static inline const QString connectionLostText =
        QStringLiteral("Connection lost. Please try again.");

    struct Options {
        // The chat endpoint of the deployment when none.
        std::optional<QString> socketURL;
        std::chrono::milliseconds connectionWait = defaultConnectionWait;
        std::chrono::milliseconds replySilenceLimit = defaultReplySilenceLimit;
        // RemoteConfigurationService::shared() when none.
        RemoteConfigurationService *remoteConfiguration = nullptr;
        // The system's clock and timers when none (the time of a new chat, the connection's
        // waits); must outlive the session.
        ClockTimers *clock = nullptr;
    };

    // Creates the session and opens its connection to the chat endpoint.
    explicit ChatViewModel(QObject *parent = nullptr);
    ChatViewModel(const Options &options, QObject *parent = nullptr);
    // Closes the connection.
    ~ChatViewModel() override;

    // --- state -------------------------------------------------------------------------------
    ChatMessageListModel *messagesModel() const { return m_messages; }
    const QList<ChatMessage> &messages() const { return m_messages->messages(); }
    QString inputText() const override { return m_inputText; }
    // The composer's own edits: no version change.
    void setComposerText(const QString &text) override { m_inputText = text; }
    quint64 inputTextVersion() const override { return m_inputTextVersion; }
    bool isStreaming() const override { return m_isStreaming; }
    bool webSearchEnabled() const override { return m_webSearchEnabled; }
    void setWebSearchEnabled(bool enabled) override;
    bool contextEnabled() const override { return m_contextEnabled; }
    void setContextEnabled(bool enabled) override;
    const QList<ChatAttachment> &attachments() const { return m_composer->attachments(); }
    const QList<PastedTextAttachment> &pastedTextAttachments() const
    {
        return m_composer->pastedTextAttachments();
    }
    void setPastedTextAttachments(const QList<PastedTextAttachment> &cards);
    QString chatTitle() const { return m_chatTitle; }
    bool isSearching() const { return m_isSearching; }
    bool isIncognito() const { return m_isIncognito; }
    void setIsIncognito(bool incognito);
    QString selectedResponseStyles() const override { return m_selectedResponseStyles; }
    void setSelectedResponseStyles(const QString &styles) override;
    std::optional<QUuid> editingUserMessageID() const { return m_editingUserMessageID; }
    bool isEnhancingPrompt() const override { return m_isEnhancingPrompt; }
    void setIsEnhancingPrompt(bool enhancing);
    // The preference "selectedChatModelID" of the settings suite.
    QString selectedModelID() const { return m_selectedModelID; }
    std::optional<QUuid> streamingMessageID() const { return m_streamingMessageID; }

    QString socketURL() const { return m_socketURL; }
    WebSocketService *webSocketService() const { return m_webSocketService; }
    SpeechRecognitionService *speechService() const override { return m_speechService; }
    ComposerAttachmentsModel *composerAttachments() const override { return m_composer; }
    PromptEnhancer *promptEnhancer() const { return m_promptEnhancer; }
    // Where the session reads the time; the screen around it reads it there too.
    ClockTimers &clock() const { return *m_clock; }

    std::optional<QUuid> activeChatID() const { return m_activeChatID; }
    QDateTime activeChatCreatedAt() const { return m_activeChatCreatedAt; }
    std::optional<QUuid> activeProjectID() const { return m_activeProjectID; }
    // The request of the reply in flight (also after a stop), for resends.
    const std::optional<WSRequestPayload> &lastStreamPayload() const { return m_lastStreamPayload; }
    std::optional<int> lastStreamInsertIndex() const { return m_lastStreamInsertIndex; }
    int streamRetryCount() const { return m_reply->retryCount(); }
    // Whether a connection wait is pending.
    bool isWaitingForConnection() const;

    // Called after every save with the saved chat (also when the store absorbed a failure).
    std::function<void(const RecentChat &chat)> onChatSaved;
    // Called when a reply completes.
    std::function<void()> onAssistantResponseCompleted;
    // Called when an enhanced prompt has replaced the composer text.
    std::function<void()> onPromptEnhancementCompleted;

    // --- lifecycle -----------------------------------------------------------------------------
    // Empties the session for a new chat in the given project. Switches, the chosen model and
    // the connection stay.
    void startNewChat(const std::optional<QUuid> &projectID = std::nullopt);
    Q_INVOKABLE void startNewChat(const QString &projectID);
    // Puts a stored chat into the session.
    void loadChat(const RecentChat &chat);
    // The open chat as the store now holds it (its project, title and turns), with what the
    // composer holds kept: a dialog closed over the chat must not take what the user wrote.
    // Another chat is loaded afresh.
    void reloadChat(const RecentChat &chat);
    // QML: a QVariant holding a RecentChat (as chatSaved carries it); anything else is ignored.
    Q_INVOKABLE void loadChat(const QVariant &chat);

    // --- turns ---------------------------------------------------------------------------------
    // Turns the composer's content into a user turn (or applies a pending edit), saves and
    // starts a reply. False when there is nothing to send.
    bool sendMessage() override;
    void beginEditingUserMessage(const QUuid &id);
    Q_INVOKABLE void beginEditingUserMessage(const QString &id);
    // Replaces an assistant turn that follows a user turn with a new answer. False when the
    // turn cannot be regenerated.
    bool regenerateAssistantResponse(const QUuid &id);
    Q_INVOKABLE bool regenerateAssistantResponse(const QString &id);
    // Ends the reply in flight where it stands and closes the connection; the next request
    // opens a new one.
    void stopStreaming() override;
    // The screen goes or the program quits while a reply comes: what came was on screen and
    // stays, as after Stop. Nothing is kept while nothing has come (no empty answer is saved).
    void keepReplySoFar();

    // --- title, project, model -------------------------------------------------------------
    // The selected model when the live list has it enabled, else the list's default model,
    // else the first enabled built-in model.
    ModelConfig resolvedModelConfig() const override;
    void selectModel(const ModelConfig &model);
    void selectModel(const QString &modelID) override;
    Q_INVOKABLE void renameCurrentChat(const QString &title);
    void assignCurrentChat(const QUuid &projectID) override;
    // Passed on as createProjectRequested(): the screen holds the dialog.
    void requestCreateProject() override { emit createProjectRequested(); }
    Q_INVOKABLE void assignCurrentChat(const QString &projectID);
    Q_INVOKABLE void removeCurrentChatFromProject();
    // The deleted chat's id, or none when the open chat was never stored.
    std::optional<QUuid> deleteCurrentChat();
    // QML: the deleted chat's id, "" when none.
    Q_INVOKABLE QString deleteCurrentChatText();
    Q_INVOKABLE void setInputText(const QString &text);

    // --- composer ------------------------------------------------------------------------------
    // A long paste becomes a card (at most 3, each cut to 10,000 characters).
    void handlePastedText(const QString &text) override;
    void removePastedTextAttachment(const QString &id) override;
    // Prepares and uploads a chosen file; returns at once.
    void uploadAttachmentFile(const QUrl &fileURL) override;
    // Removes the attachment; a running upload is cancelled first.
    void removeAttachment(const ChatAttachment &attachment);
    void removeAttachment(const QString &id) override;
    // Rewrites the composer text; ignored when it is blank, a reply streams or a rewrite runs.
    void enhancePrompt() override;
    std::optional<QUuid> currentChatID() const { return m_activeChatID; }
    std::optional<QUuid> currentProjectID() const override { return m_activeProjectID; }

    // Starts a dictation whose every transcript replaces the composer text, or stops the
    // running one.
    void toggleVoiceInput() override;

    // --- the request -------------------------------------------------------------------------
    // The request that a reply to this history would send now: selected turns, style message,
    // resolved model, switches, user and device, within the size cap.
    WSRequestPayload buildRequest(const QList<ChatMessage> &history) const;
    static QList<WSRequestMessage> buildWSMessages(const QList<ChatMessage> &turns);
    // The typed text followed by the pasted texts, joined by a blank line.
    static QString buildFinalContent(const QString &typedText,
                                     const QList<PastedTextAttachment> &pastedAttachments);

signals:
    void chatTitleChanged();
    void isSearchingChanged();
    void isIncognitoChanged();
    void editingUserMessageIDChanged();
    void selectedModelIDChanged();
    void streamingMessageIDChanged();
    void currentChatIDChanged();
    // The same moments as the callbacks, for views. `chat` holds a RecentChat.
    void chatSaved(const QVariant &chat);
    void assistantResponseCompleted();
    void promptEnhancementCompleted();
    // The composer asks for a new project to put this chat in.
    void createProjectRequested();

private:
    RemoteConfigurationService &remoteConfiguration() const;
    void bumpInputTextVersion();
    void wireComposer();
    void setInputTextAndBump(const QString &text);
    void setChatTitle(const QString &title);
    void setEditingUserMessageID(const std::optional<QUuid> &id);
    void setActiveChatID(const std::optional<QUuid> &id);
    void setActiveProjectID(const std::optional<QUuid> &id);
    // isStreaming, isSearching and streamingMessageID change together.
    void setReplyState(bool streaming, const std::optional<QUuid> &messageID);
    void setIsSearching(bool searching);
    void readSelectedModelPreference();
    // A reply still in flight when the chat is replaced: its events must not reach the new one.
    void abandonReplyInFlight();
    // The one way a new or a stored chat replaces the session: everything but the switches,
    // the chosen model and the connection starts afresh, and the composer too unless kept.
    enum class Composer {
        Reset,
        Keep
    };
    void resetSession(const std::optional<QUuid> &chatID, const QDateTime &createdAt,
                      const std::optional<QUuid> &projectID, const QList<ChatMessage> &messages,
                      const QString &title, Composer composer = Composer::Reset);

    // What the composer holds for the next send, taken by it.
    QList<ChatAttachment> takeComposerAttachments();
    QList<PastedTextAttachment> takeComposerPastedTexts();

    void persistCurrentSessionIfNeeded();
    void streamAssistantResponse(const QList<ChatMessage> &history, std::optional<int> insertIndex);
    // Inserts a new placeholder at the index (appended when none or beyond the end); its row.
    int insertPlaceholder(std::optional<int> insertIndex);
    void wireReply(const Options &options);
    // A re-sent reply's fresh empty answer takes the old one's place.
    void replacePlaceholder();
    void showReplyText(QStringView answer, qsizetype from);
    void endReply(const StreamedAnswer::Ending &ending);
    // The common end of a completed or failed reply.
    void finishStreaming();
    // The end of a reply whose connection was lost for good or that passed the length limit.
    void giveUpReply(bool passedLimit);
    int streamingRow() const;

    QVariantList attachmentList() const override;
    QVariantList pastedTextAttachmentList() const override;
    QString editingUserMessageIDText() const;
    QString streamingMessageIDText() const;
    QString currentChatIDText() const;

    ClockTimers *m_clock;
    ChatMessageListModel *m_messages;
    QString m_inputText;
    quint64 m_inputTextVersion = 0;
    bool m_isStreaming = false;
    bool m_webSearchEnabled = false;
    bool m_contextEnabled = false;
    QString m_chatTitle;
    bool m_isSearching = false;
    bool m_isIncognito = false;
    QString m_selectedResponseStyles;
    std::optional<QUuid> m_editingUserMessageID;
    bool m_isEnhancingPrompt = false;
    QString m_selectedModelID = defaultModelID;
    QString m_socketURL;
    WebSocketService *m_webSocketService;
    SpeechRecognitionService *m_speechService;
    std::optional<QUuid> m_activeChatID;
    QDateTime m_activeChatCreatedAt;
    std::optional<QUuid> m_activeProjectID;
    std::optional<QUuid> m_streamingMessageID;
    int m_streamingRowHint = -1;
    std::optional<WSRequestPayload> m_lastStreamPayload;
    std::optional<int> m_lastStreamInsertIndex;

    QPointer<RemoteConfigurationService> m_remoteConfiguration;
    // The reply on m_webSocketService, with its connection wait, re-sends and silence limit.
    StreamedAnswer *m_reply;
    ComposerAttachmentsModel *m_composer;
    PromptEnhancer *m_promptEnhancer;
};
