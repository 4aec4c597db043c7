/*
 * Runs one chat session: it turns the draft into a user turn, streams the answer into the message
 * list and has the chat saved. Sending, editing and regenerating all end in
 * streamAssistantResponse(), which fixes the request, inserts an empty assistant row and then
 * starts m_reply. The callbacks set in wireReply() bring the text back into that row, and
 * endReply() closes it according to how the reply ended. m_streamingMessageID names the row being
 * written, and m_streamingRowHint remembers where it was last seen. Whatever swaps the chat has to
 * go through resetSession(), which stops a running reply before the messages change.
 */
#include "ChatViewModel.h"

#include "chat/ChatLogging.h"
#include "chat/ChatRequestBuilder.h"
#include "core/Publish.h"

#include "backend/AnalyticsManager.h"
#include "backend/RemoteConfigurationService.h"
#include "backend/WebSocketService.h"
#include "composer/ComposerAttachmentsModel.h"
#include "composer/PromptEnhancer.h"
#include "composer/SpeechRecognitionService.h"
#include "core/Graphemes.h"
#include "core/ModelConfigurations.h"
#include "platform/UserDefaults.h"
#include "reviews/MilestoneReviewManager.h"
#include "reviews/ReviewRequester.h"
#include "shell/LanguageHandler.h"
#include "store/ChatDataService.h"
#include "usagecount/DudavaUsageManager.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>

namespace {

// Views get plain strings, with "" standing for no ID.
QString idText(const std::optional<QUuid> &id)
{
    return id ? id->toString(QUuid::WithoutBraces) : QString();
}

// A UUID in any of Qt's text forms; none for anything else.
std::optional<QUuid> parseID(const QString &text)
{
    // fromString() returns a null UUID for text it can't read, so a null UUID written out in full
    // also counts as none.
    const QUuid id = QUuid::fromString(text.trimmed());
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

} // namespace

ChatViewModel::ChatViewModel(QObject *parent) : ChatViewModel(Options{}, parent) {}

ChatViewModel::ChatViewModel(const Options &options, QObject *parent)
    : ComposerHost(parent), m_clock(options.clock ? options.clock : &ClockTimers::system()),
      m_messages(new ChatMessageListModel(this)),
      m_socketURL(options.socketURL.value_or(WebSocketService::chatEndpointAddress())),
      m_webSocketService(new WebSocketService(this)),
      m_speechService(new SpeechRecognitionService(this)), m_activeChatCreatedAt(m_clock->now()),
      m_remoteConfiguration(options.remoteConfiguration), m_reply(new StreamedAnswer({}, this)),
      m_composer(new ComposerAttachmentsModel(this)), m_promptEnhancer(new PromptEnhancer(this))
{
    m_promptEnhancer->setClock(m_clock);
    readSelectedModelPreference();
    wireComposer();
    // The preference may be changed elsewhere (another chat screen, settings).
    connect(&UserDefaults::settingsSuite(), &UserDefaults::valueChanged, this,
            [this](const QString &key) {
                // The signal reports changes to any key of the suite, so the others are filtered
                // out.
                if (key == selectedModelPreferenceKey)
                    readSelectedModelPreference();
            });
    // The resolved model is worked out on each call and not stored. Views bound to it learn of a
    // new remote configuration only through this signal.
    connect(&remoteConfiguration(), &RemoteConfigurationService::modelConfigChanged, this,
            &ChatViewModel::resolvedModelConfigChanged);

    // Views bound to the session refresh when dictation starts or stops.
    connect(m_speechService, &SpeechRecognitionService::isRecordingChanged, this,
            &ChatViewModel::isRecordingChanged);

    wireReply(options);
    // Opened only after wireReply() has set the rules and callbacks, so that the reply is ready
    // for whatever the connection delivers.
    m_webSocketService->connect(m_socketURL);
    // Before the program's last save, which writes what this adds.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ChatViewModel::keepReplySoFar);
}

ChatViewModel::~ChatViewModel()
{
    // The reply runs on this connection, so it is stopped first and does not see the disconnect as
    // a dropped answer. Nothing is saved here; keepReplySoFar() has to be called earlier for that.
    m_reply->stop();
    m_webSocketService->disconnect();
}

// The session's connection opens with it and stays open across replies; each reply runs on it.
void ChatViewModel::wireReply(const Options &options)
{
    StreamedAnswer::Rules rules;
    rules.maxCharacters = maxReplyCharacters;
    rules.timeout = options.replySilenceLimit;
    // Together with the next rule this limits silence, not length: each event starts the time
    // again, so a long answer may run on as long as something keeps coming.
    rules.eventsRestartTimeout = true;
    rules.connectionWait = options.connectionWait;
    rules.resendsBeforeText = maxResends;
    rules.trimsFinalAnswer = false;
    m_reply->setRules(rules);
    m_reply->setClock(m_clock);
    m_reply->keepConnection(m_webSocketService);
    // The reply and the service are our children and call nothing once gone.
    m_reply->request = [this] { return m_lastStreamPayload.value_or(WSRequestPayload()); };
    m_reply->onText = [this](QStringView answer, qsizetype from) { showReplyText(answer, from); };
    m_reply->onRetry = [this] { replacePlaceholder(); };
    m_reply->onOtherEvent = [this](const WSIncomingEvent &event) {
        // A status other than "searching" switches the indicator off. Events that come while no
        // row is being written are ignored.
        if (streamingRow() >= 0 && event.type == QLatin1String("status"))
            setIsSearching(event.status == QStringLiteral("searching"));
    };
    m_reply->onEnd = [this](const StreamedAnswer::Ending &ending) { endReply(ending); };
}

RemoteConfigurationService &ChatViewModel::remoteConfiguration() const
{
    // A configuration passed in through the options takes precedence over the shared one.
    if (m_remoteConfiguration)
        return *m_remoteConfiguration;
    return RemoteConfigurationService::shared();
}

// The composer's files, cards and prompt rewrite live in their own objects; the session
// publishes their state under its own names (read through, never copied).
void ChatViewModel::wireComposer()
{
    m_composer->setLocalizer(&LanguageHandler::localized);
    connect(m_composer, &ComposerAttachmentsModel::attachmentsChanged, this,
            &ChatViewModel::attachmentsChanged);
    connect(m_composer, &ComposerAttachmentsModel::pastedTextAttachmentsChanged, this,
            &ChatViewModel::pastedTextAttachmentsChanged);

    m_promptEnhancer->setSocketURL(m_socketURL);
    // Handed over as a function, so that a rewrite uses the model that is selected when it asks,
    // not the one selected at construction.
    m_promptEnhancer->setModelProvider([this] { return resolvedModelConfig().id; });
    connect(m_promptEnhancer, &PromptEnhancer::isEnhancingPromptChanged, this,
            [this] { setIsEnhancingPrompt(m_promptEnhancer->isEnhancingPrompt()); });
    connect(m_promptEnhancer, &PromptEnhancer::promptEnhanced, this, [this](const QString &text) {
        // The rewritten text is in the composer before anyone is told, so listeners read the new
        // draft. The callback is copied before the call, so it stays valid even if the handler
        // replaces the member.
        setInputTextAndBump(text);
        if (const auto callback = onPromptEnhancementCompleted)
            callback();
        emit promptEnhancementCompleted();
    });
}

void ChatViewModel::handlePastedText(const QString &text)
{
    m_composer->handlePastedText(text);
}

void ChatViewModel::removePastedTextAttachment(const QString &id)
{
    m_composer->removePastedTextAttachment(id);
}

void ChatViewModel::uploadAttachmentFile(const QUrl &fileURL)
{
    m_composer->uploadAttachmentFile(fileURL);
}

void ChatViewModel::removeAttachment(const ChatAttachment &attachment)
{
    m_composer->removeAttachment(attachment);
}

void ChatViewModel::removeAttachment(const QString &id)
{
    m_composer->removeAttachmentWithID(id);
}

void ChatViewModel::enhancePrompt()
{
    // A rewrite needs some text and must not overlap with a running reply or another rewrite.
    if (m_inputText.trimmed().isEmpty() || m_isStreaming || m_promptEnhancer->isEnhancingPrompt())
        return;
    m_promptEnhancer->enhance(m_inputText);
}

// --- simple state -------------------------------------------------------------------------

void ChatViewModel::bumpInputTextVersion()
{
    // The counter also goes up when the new text equals the old. A view that follows the version
    // takes the text over again, for example when the same draft is put back after the user typed
    // over it.
    ++m_inputTextVersion;
    emit inputTextVersionChanged();
}

void ChatViewModel::setInputTextAndBump(const QString &text)
{
    m_inputText = text;
    bumpInputTextVersion();
}

void ChatViewModel::setWebSearchEnabled(bool enabled)
{
    publish(m_webSearchEnabled, enabled, this, &ChatViewModel::webSearchEnabledChanged);
}

void ChatViewModel::setContextEnabled(bool enabled)
{
    publish(m_contextEnabled, enabled, this, &ChatViewModel::contextEnabledChanged);
}

void ChatViewModel::setPastedTextAttachments(const QList<PastedTextAttachment> &cards)
{
    m_composer->setPastedTextAttachments(cards);
}

void ChatViewModel::setChatTitle(const QString &title)
{
    publish(m_chatTitle, title, this, &ChatViewModel::chatTitleChanged);
}

void ChatViewModel::setIsIncognito(bool incognito)
{
    publish(m_isIncognito, incognito, this, &ChatViewModel::isIncognitoChanged);
}

void ChatViewModel::setSelectedResponseStyles(const QString &styles)
{
    publish(m_selectedResponseStyles, styles, this, &ChatViewModel::selectedResponseStylesChanged);
}

void ChatViewModel::setEditingUserMessageID(const std::optional<QUuid> &id)
{
    publish(m_editingUserMessageID, id, this, &ChatViewModel::editingUserMessageIDChanged);
}

void ChatViewModel::setIsEnhancingPrompt(bool enhancing)
{
    publish(m_isEnhancingPrompt, enhancing, this, &ChatViewModel::isEnhancingPromptChanged);
}

void ChatViewModel::setActiveChatID(const std::optional<QUuid> &id)
{
    publish(m_activeChatID, id, this, &ChatViewModel::currentChatIDChanged);
}

void ChatViewModel::setActiveProjectID(const std::optional<QUuid> &id)
{
    publish(m_activeProjectID, id, this, &ChatViewModel::currentProjectIDChanged);
}

void ChatViewModel::setIsSearching(bool searching)
{
    publish(m_isSearching, searching, this, &ChatViewModel::isSearchingChanged);
}

void ChatViewModel::setReplyState(bool streaming, const std::optional<QUuid> &messageID)
{
    // All differences are worked out first, then the fields are set, and only then do the signals
    // go out, so a slot on one signal already sees the other fields in their new state. When a
    // placeholder is replaced during a retry, streaming stays true and only the message ID is
    // announced.
    const bool streamingChanged = m_isStreaming != streaming;
    const bool idChanged = m_streamingMessageID != messageID;
    const bool searchingChanged = m_isSearching;
    m_isStreaming = streaming;
    // Both a new reply and an ended one start without the search indicator.
    m_isSearching = false;
    m_streamingMessageID = messageID;
    if (!messageID)
        m_streamingRowHint = -1;
    if (streamingChanged)
        emit isStreamingChanged();
    if (searchingChanged)
        emit isSearchingChanged();
    if (idChanged)
        emit streamingMessageIDChanged();
}

void ChatViewModel::readSelectedModelPreference()
{
    // defaultModelID applies as long as no choice has been stored.
    const QString stored =
        UserDefaults::settingsSuite().string(selectedModelPreferenceKey, defaultModelID);
    if (publish(m_selectedModelID, stored, this, &ChatViewModel::selectedModelIDChanged))
        emit resolvedModelConfigChanged();
}

bool ChatViewModel::isWaitingForConnection() const
{
    return m_reply->isWaiting();
}

QVariantList ChatViewModel::attachmentList() const
{
    QVariantList list;
    for (const ChatAttachment &attachment : attachments())
        list.append(ChatMessageListModel::attachmentMap(attachment));
    return list;
}

QVariantList ChatViewModel::pastedTextAttachmentList() const
{
    QVariantList list;
    for (const PastedTextAttachment &card : pastedTextAttachments())
        list.append(ChatMessageListModel::pastedTextMap(card));
    return list;
}

QString ChatViewModel::editingUserMessageIDText() const
{
    return idText(m_editingUserMessageID);
}

QString ChatViewModel::streamingMessageIDText() const
{
    return idText(m_streamingMessageID);
}

QString ChatViewModel::currentChatIDText() const
{
    return idText(m_activeChatID);
}

// --- lifecycle -----------------------------------------------------------------------------

void ChatViewModel::abandonReplyInFlight()
{
    // Ends the reply without saving, and leaves m_isStreaming and the message ID as they are. Both
    // callers set them right afterwards, through setReplyState() or a new placeholder.
    if (!m_isStreaming && !isWaitingForConnection())
        return;
    m_reply->stop();
    const int row = streamingRow();
    if (row >= 0)
        m_messages->setStreaming(row, false);
}

void ChatViewModel::startNewChat(const std::optional<QUuid> &projectID)
{
    resetSession(std::nullopt, m_clock->now(), projectID, {}, QString());
}

void ChatViewModel::startNewChat(const QString &projectID)
{
    startNewChat(parseID(projectID));
}

void ChatViewModel::loadChat(const RecentChat &chat)
{
    // A row without a creation time could never be saved, and would hold up every later save.
    resetSession(chat.id, chat.createdAt.isValid() ? chat.createdAt : m_clock->now(),
                 chat.projectID, chat.messages, chat.title);
}

void ChatViewModel::reloadChat(const RecentChat &chat)
{
    // For a different chat, or when none is open, this is an ordinary load that empties the
    // composer. Only the chat already open keeps its draft.
    if (m_activeChatID != chat.id) {
        loadChat(chat);
        return;
    }
    resetSession(chat.id, chat.createdAt.isValid() ? chat.createdAt : m_clock->now(),
                 chat.projectID, chat.messages, chat.title, Composer::Keep);
}

void ChatViewModel::resetSession(const std::optional<QUuid> &chatID, const QDateTime &createdAt,
                                 const std::optional<QUuid> &projectID,
                                 const QList<ChatMessage> &messages, const QString &title,
                                 Composer composer)
{
    // Has to come first: the streaming row is looked up in the current messages, and setMessages()
    // below replaces them. Stopping also keeps the old reply's text out of the chat that is loaded
    // next.
    abandonReplyInFlight();
    setActiveChatID(chatID);
    m_activeChatCreatedAt = createdAt;
    setActiveProjectID(projectID);
    m_messages->setMessages(messages);
    // The draft with its cards, files, style and the edit it is for.
    if (composer == Composer::Reset) {
        setInputTextAndBump(QString());
        m_composer->reset();
        setSelectedResponseStyles(QString());
        setEditingUserMessageID(std::nullopt);
    }
    setChatTitle(title);
    setReplyState(false, std::nullopt);
    // Incognito does not carry over; each loaded or new chat starts without it.
    setIsIncognito(false);
    m_promptEnhancer->close();
    // Cleared directly as well, so the flag is false here whether or not close() signals a change.
    setIsEnhancingPrompt(false);
}

void ChatViewModel::loadChat(const QVariant &chat)
{
    // A value from QML that does not hold a chat is ignored, and the open chat stays.
    if (chat.canConvert<RecentChat>())
        loadChat(chat.value<RecentChat>());
}

void ChatViewModel::persistCurrentSessionIfNeeded()
{
    // The one gate for saving: callers may call this freely, because incognito chats and chats
    // without an ID stop here.
    if (m_isIncognito || !m_activeChatID)
        return;

    QString title;
    // A blank title falls back to the start of the first user turn, or to a fixed text when there
    // is no user turn.
    if (!m_chatTitle.trimmed().isEmpty()) {
        title = m_chatTitle;
    } else {
        const QList<ChatMessage> &turns = messages();
        const auto firstUser = std::find_if(turns.cbegin(), turns.cend(), [](const ChatMessage &m) {
            return m.role == ChatMessage::MessageRole::user;
        });
        title = firstUser != turns.cend() ? Graphemes::left(firstUser->content, fallbackTitleLength)
                                          : untitledChatTitle;
        // Put into the session too, so that the title shown and the title saved are the same.
        setChatTitle(title);
    }

    // Written after the frame this change shows in: in a long chat the write is the most of it.
    ChatDataService::shared().saveSessionAfterFrame(*m_activeChatID, title, messages(),
                                                    m_activeChatCreatedAt, m_activeProjectID);

    // Listeners get the same values at once, without waiting for the delayed write. They must not
    // expect to find them in the store yet.
    const RecentChat saved{.id = *m_activeChatID,
                           .title = title,
                           .messages = messages(),
                           .createdAt = m_activeChatCreatedAt,
                           .projectID = m_activeProjectID};
    if (const auto callback = onChatSaved)
        callback(saved);
    emit chatSaved(QVariant::fromValue(saved));
}

// --- turns ---------------------------------------------------------------------------------

QList<ChatAttachment> ChatViewModel::takeComposerAttachments()
{
    // A file still uploading stays for a later send.
    return m_composer->takeUploadedAttachments();
}

QList<PastedTextAttachment> ChatViewModel::takeComposerPastedTexts()
{
    return m_composer->takePastedTextAttachments();
}

bool ChatViewModel::sendMessage()
{
    // Only the trimmed text is sent and stored. An empty text is still accepted when the composer
    // holds something else to send.
    const QString text = m_inputText.trimmed();
    if (text.isEmpty() && !m_composer->hasSendableContent())
        return false;

    // Logged before the composer is emptied and the edit ended; after that the number of
    // attachments and the edit flag would be lost.
    AnalyticsManager::shared().logQuerySent(resolvedModelConfig().id, int(Graphemes::count(text)),
                                            int(attachments().size()), m_webSearchEnabled,
                                            m_isIncognito, m_editingUserMessageID.has_value());

    // A new chat gets its ID and creation time with its first message, not when the empty screen
    // opens. In incognito the ID stays empty, which is what keeps the chat out of the store.
    if (!m_isIncognito && !m_activeChatID) {
        setActiveChatID(QUuid::createUuid());
        m_activeChatCreatedAt = m_clock->now();
    }

    // Both lists are moved out of the composer before the draft is cleared and are used by
    // whichever branch follows.
    const QList<ChatAttachment> attachments = takeComposerAttachments();
    const QList<PastedTextAttachment> pastedTexts = takeComposerPastedTexts();
    setInputTextAndBump(QString());

    const QString fallbackTitle = Graphemes::left(text, fallbackTitleLength);
    // An edit changes the turn in place and answers it again. Take the rows U0 A1 U2 A3 with U0
    // edited: A1 is removed, the request carries only U0, and the new answer goes in at row 1. U2
    // and A3 stay below it.
    if (m_editingUserMessageID) {
        const QList<ChatMessage> &turns = messages();
        const auto edited = std::find_if(turns.cbegin(), turns.cend(), [&](const ChatMessage &m) {
            return m.id == *m_editingUserMessageID && m.role == ChatMessage::MessageRole::user;
        });
        if (edited != turns.cend()) {
            const int row = int(edited - turns.cbegin());
            // Worked on as a copy, since replacing the row may invalidate the iterator. The copy
            // keeps the message's ID, so views still see the same message.
            ChatMessage turn = *edited;
            turn.content = text;
            turn.attachments = attachments;
            turn.pastedTexts = pastedTexts;
            m_messages->replace(row, turn);
            // Only an answer directly after the turn is dropped. If another user turn follows, or
            // nothing does, there is no answer to replace.
            if (row + 1 < m_messages->count() &&
                m_messages->at(row + 1).role == ChatMessage::MessageRole::assistant)
                m_messages->removeAt(row + 1);
            setEditingUserMessageID(std::nullopt);
            if (m_chatTitle.isEmpty())
                setChatTitle(fallbackTitle);
            persistCurrentSessionIfNeeded();
            // The row was found before the removal, which happened below it, so row + 1 is still
            // the place right after the question.
            streamAssistantResponse(messages().mid(0, row + 1), row + 1);
            return true;
        }
    }

    // An ordinary send comes here, and so does an edit whose turn is no longer in the list; its
    // text is then added at the end as a new turn.
    ChatMessage turn;
    turn.role = ChatMessage::MessageRole::user;
    turn.content = text;
    turn.attachments = attachments;
    turn.pastedTexts = pastedTexts;
    m_messages->append(turn);
    if (m_chatTitle.isEmpty())
        setChatTitle(fallbackTitle);
    // Saved before the reply starts, so the question is handed to the store even if no answer
    // comes, and without the empty placeholder row.
    persistCurrentSessionIfNeeded();
    streamAssistantResponse(messages(), std::nullopt);
    return true;
}

void ChatViewModel::beginEditingUserMessage(const QUuid &id)
{
    const QList<ChatMessage> &turns = messages();
    const auto turn = std::find_if(turns.cbegin(), turns.cend(), [&](const ChatMessage &m) {
        return m.id == id && m.role == ChatMessage::MessageRole::user;
    });
    if (turn == turns.cend())
        return;
    // Copied because the setters below emit signals, and a slot that changes the list would leave
    // the iterator dangling.
    const ChatMessage found = *turn;
    setEditingUserMessageID(id);
    setInputTextAndBump(found.content);
    setPastedTextAttachments(found.pastedTexts);
}

void ChatViewModel::beginEditingUserMessage(const QString &id)
{
    if (const auto parsed = parseID(id))
        beginEditingUserMessage(*parsed);
}

bool ChatViewModel::regenerateAssistantResponse(const QUuid &id)
{
    int first = -1;
    for (int i = 0; i < m_messages->count() && first < 0; ++i) {
        if (m_messages->at(i).id == id)
            first = i;
    }
    // Covers an unknown ID (-1) and an answer in row 0, which has no question before it. The other
    // two checks require an assistant turn directly after a user turn.
    if (first <= 0 || m_messages->at(first).role != ChatMessage::MessageRole::assistant ||
        m_messages->at(first - 1).role != ChatMessage::MessageRole::user)
        return false;
    // The history ends with the question. For U0 A1 U2 A3, regenerating A3 sends the first three
    // rows and puts the new answer back at row 3; regenerating A1 sends only U0 and leaves U2 and
    // A3 where they are.
    const QList<ChatMessage> history = messages().mid(0, first);
    m_messages->removeAt(first);
    streamAssistantResponse(history, first);
    return true;
}

bool ChatViewModel::regenerateAssistantResponse(const QString &id)
{
    // Text that is not an ID counts as nothing regenerated.
    const auto parsed = parseID(id);
    return parsed && regenerateAssistantResponse(*parsed);
}

// --- title, project, model -----------------------------------------------------------------

ModelConfig ChatViewModel::resolvedModelConfig() const
{
    // The choice falls through three steps: the selected model if it is known and enabled, then
    // the live configuration's default, then the built-in list. The stored selection is not
    // changed on the way, so it applies again once that model is back.
    const ModelConfigurations live = remoteConfiguration().modelConfig();
    if (const auto selected = live.model(m_selectedModelID); selected && selected->isEnabled)
        return *selected;
    if (const auto fallback = live.defaultModel())
        return *fallback;
    // first() needs a non-empty list, so the built-in configuration must keep at least one enabled
    // model.
    return ModelConfigurations::standard().enabledModels().first();
}

void ChatViewModel::selectModel(const ModelConfig &model)
{
    selectModel(model.id);
}

void ChatViewModel::selectModel(const QString &modelID)
{
    // Writing can already update the session through the valueChanged connection made in the
    // constructor.
    UserDefaults::settingsSuite().setValue(selectedModelPreferenceKey, modelID);
    // Also when the write failed: the session keeps the choice for its own requests.
    if (publish(m_selectedModelID, modelID, this, &ChatViewModel::selectedModelIDChanged))
        emit resolvedModelConfigChanged();
}

void ChatViewModel::renameCurrentChat(const QString &title)
{
    // A blank title keeps the old one. Without an ID there is no chat to rename, which also holds
    // for an incognito chat that never had one.
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty() || !m_activeChatID)
        return;
    setChatTitle(trimmed);
    persistCurrentSessionIfNeeded();
}

void ChatViewModel::assignCurrentChat(const QUuid &projectID)
{
    // Works before the chat has an ID too: nothing is saved then, but the project stays in the
    // session and goes along with the first save.
    setActiveProjectID(projectID);
    persistCurrentSessionIfNeeded();
}

void ChatViewModel::assignCurrentChat(const QString &projectID)
{
    if (const auto parsed = parseID(projectID))
        assignCurrentChat(*parsed);
}

void ChatViewModel::removeCurrentChatFromProject()
{
    setActiveProjectID(std::nullopt);
    persistCurrentSessionIfNeeded();
}

std::optional<QUuid> ChatViewModel::deleteCurrentChat()
{
    if (!m_activeChatID)
        return std::nullopt;
    // Copied out first, because startNewChat() clears the active ID and the caller still needs it.
    const QUuid deleted = *m_activeChatID;
    ChatDataService::shared().deleteSession(deleted);
    startNewChat(std::nullopt);
    return deleted;
}

QString ChatViewModel::deleteCurrentChatText()
{
    return idText(deleteCurrentChat());
}

void ChatViewModel::setInputText(const QString &text)
{
    setInputTextAndBump(text);
}

void ChatViewModel::toggleVoiceInput()
{
    if (m_speechService->isRecording()) {
        m_speechService->stopRecording();
    } else {
        // The transcript replaces the whole draft and is not added to it. It may arrive after the
        // session has been destroyed, hence the guarded pointer.
        m_speechService->startRecording(
            [self = QPointer<ChatViewModel>(this)](const QString &transcript) {
                if (self)
                    self->setInputTextAndBump(transcript);
            });
    }
    // Sent whatever the service did, so that a button bound to the state reads it again even when
    // a start had no effect.
    emit isRecordingChanged();
}

// --- the request ---------------------------------------------------------------------------

QString ChatViewModel::buildFinalContent(const QString &typedText,
                                         const QList<PastedTextAttachment> &pastedAttachments)
{
    // The typed text comes first and the cards follow, with a blank line between parts. "Sum up"
    // with cards "A" and "B" gives "Sum up\n\nA\n\nB"; without typed text the result starts
    // directly with "A".
    if (pastedAttachments.isEmpty())
        return typedText;
    QStringList parts;
    if (!typedText.isEmpty())
        parts.append(typedText);
    for (const PastedTextAttachment &pasted : pastedAttachments)
        parts.append(pasted.content);
    return parts.join(QStringLiteral("\n\n"));
}

QList<WSRequestMessage> ChatViewModel::buildWSMessages(const QList<ChatMessage> &turns)
{
    return ChatRequestBuilder::wireMessages(turns);
}

WSRequestPayload ChatViewModel::buildRequest(const QList<ChatMessage> &history) const
{
    // Settings are read anew for each request, so a change applies from the next reply on. The
    // size limit is not set here and keeps the builder's default.
    const ApplicationConfiguration config = remoteConfiguration().applicationConfig();
    ChatRequestBuilder::Options options;
    options.contextToggleShown = config.showContextToggle;
    options.contextEnabled = m_contextEnabled;
    options.contextMessageLimit = config.contextMessageLimit;
    options.responseStyles = m_selectedResponseStyles;
    options.modelID = resolvedModelConfig().id;
    options.webSearch = m_webSearchEnabled;
    options.distinctID = AnalyticsManager::shared().stableDistinctID();
    return ChatRequestBuilder::build(history, options);
}

// --- the reply -----------------------------------------------------------------------------

int ChatViewModel::insertPlaceholder(std::optional<int> insertIndex)
{
    ChatMessage placeholder;
    placeholder.role = ChatMessage::MessageRole::assistant;
    placeholder.isStreaming = true;
    // No index, a negative one or one past the end means append. This matters on a retry, when the
    // list may have become shorter since the index was stored.
    const int row = (!insertIndex || *insertIndex > m_messages->count() || *insertIndex < 0)
                        ? m_messages->count()
                        : *insertIndex;
    m_messages->insert(row, placeholder);
    m_streamingRowHint = row;
    // Comes after the insert, so that slots reacting to the new message ID can find its row.
    setReplyState(true, placeholder.id);
    return row;
}

void ChatViewModel::streamAssistantResponse(const QList<ChatMessage> &history,
                                            std::optional<int> insertIndex)
{
    // One reply at a time: one still in flight ends here, and its connection with it.
    abandonReplyInFlight();
    // Counted once for each reply asked for. Resends go through replacePlaceholder() and do not
    // pass here.
    DudavaUsageManager::shared().recordQuery();
    // Built before the placeholder goes in, so the empty row is not sent along. The payload is
    // kept and read again by the request callback, so a resend carries the same model, style and
    // turns even if the user has changed them since.
    m_lastStreamPayload = buildRequest(history);
    m_lastStreamInsertIndex = insertIndex;
    insertPlaceholder(insertIndex);
    // Last on purpose: from here on the callbacks may ask for the payload and look for the
    // streaming row, and both have to be there.
    m_reply->start();
}

void ChatViewModel::replacePlaceholder()
{
    // The reply stays in flight: the new placeholder takes over at once, so views never see it
    // end in between.
    if (const int row = streamingRow(); row >= 0)
        m_messages->removeAt(row);
    // The old row is gone by now, so the stored index leads to the same place again.
    insertPlaceholder(m_lastStreamInsertIndex);
}

int ChatViewModel::streamingRow() const
{
    if (!m_streamingMessageID)
        return -1;
    // The ID decides which row it is; the hint passes on where the row was last seen. Callers must
    // take -1 as a reply that has no row to write to.
    return m_messages->indexOf(*m_streamingMessageID, m_streamingRowHint);
}

void ChatViewModel::showReplyText(QStringView answer, qsizetype from)
{
    const int row = streamingRow();
    if (row < 0)
        return;
    m_streamingRowHint = row;
    // The placeholder holds the answer so far; only the new part goes in, unless the answer
    // started over.
    const qsizetype held = m_messages->at(row).content.size();
    // With 5 characters held and new text starting at 5, an answer of 8 adds its last 3. If from
    // is 0 while 5 are held, the answer began again and the whole text is replaced. An answer of
    // equal length changes nothing.
    if (held != from)
        m_messages->setContent(row, answer.toString());
    else if (answer.size() > held)
        m_messages->appendContent(row, answer.sliced(held).toString());
}

void ChatViewModel::endReply(const StreamedAnswer::Ending &ending)
{
    using End = StreamedAnswer::End;
    // Looked up before anything else, because ending the reply clears the ID it is found by.
    const int row = streamingRow();
    switch (ending.end) {
    case End::Completed:
        m_messages->finish(row, ending.text, ending.citations);
        finishStreaming();
        // Runs after finishStreaming(), so a listener finds the session idle and the chat already
        // passed on for saving.
        if (const auto callback = onAssistantResponseCompleted)
            callback();
        emit assistantResponseCompleted();
        ReviewRequester::requestOnEvenQuery();
        MilestoneReviewManager::recordAction();
        break;
    case End::Failed: {
        const QString detail = ending.detail.value_or(QString());
        // The error arrives as free text, so both the error name and the status number are looked
        // for anywhere in it.
        const bool tooLarge = detail.contains(QLatin1String("request_too_large")) ||
                              detail.contains(QLatin1String("413"));
        qCInfo(lcChat, "The reply ended in an error: %s", qUtf8Printable(detail));
        // The error text takes the place of whatever had been streamed, while the citations
        // already in the row are handed back to it.
        if (row >= 0)
            m_messages->finish(row, tooLarge ? requestTooLargeText : generationFailedText,
                               m_messages->at(row).citations);
        finishStreaming();
        break;
    }
    case End::TooLong:
        // A "complete" past the limit brings the whole text at once: the part that fits stays.
        if (row >= 0 && m_messages->at(row).content.size() != ending.text.size())
            m_messages->setContent(row, ending.text);
        giveUpReply(true);
        break;
    // A lost connection and a silence past the limit are treated alike; the passed-limit mark is
    // left off for both.
    case End::Dropped:
    case End::TimedOut:
        giveUpReply(false);
        break;
    }
}

void ChatViewModel::finishStreaming()
{
    // The payload and the insert index belong to this one reply and are dropped with it. Saving
    // comes last, when the row is already complete.
    setReplyState(false, std::nullopt);
    m_lastStreamPayload.reset();
    m_lastStreamInsertIndex.reset();
    persistCurrentSessionIfNeeded();
}

void ChatViewModel::giveUpReply(bool passedLimit)
{
    const int row = streamingRow();
    if (row >= 0) {
        // With no text at all, the row gets a localized note instead of staying blank. Any text
        // that did arrive is kept and marked as cut off, with passedLimit telling an answer that
        // was too long from a broken one.
        if (m_messages->at(row).content.isEmpty())
            m_messages->setContent(row, LanguageHandler::localized(connectionLostText));
        else
            m_messages->setCutOff(row, true, passedLimit); // what came stays
        m_messages->setStreaming(row, false);
    }
    setReplyState(false, std::nullopt);
    m_lastStreamPayload.reset();
    m_lastStreamInsertIndex.reset();
    persistCurrentSessionIfNeeded();
}

void ChatViewModel::keepReplySoFar()
{
    // Called when the program quits and when the screen goes. A reply with no text yet is left
    // alone, so no empty answer is saved on its account.
    const int row = streamingRow();
    if (row >= 0 && !m_messages->at(row).content.isEmpty())
        stopStreaming();
}

void ChatViewModel::stopStreaming()
{
    const int row = streamingRow();
    // Without a streaming row there is nothing to stop, so repeated calls do no harm.
    if (row < 0)
        return;
    // Closing the connection is what keeps the rest of this answer out of the next reply.
    m_reply->stop();
    // The text received so far stays as an ordinary answer. Unlike in giveUpReply(), it is not
    // marked as cut off, because the stop was asked for.
    m_messages->setStreaming(row, false);
    setReplyState(false, std::nullopt);
    persistCurrentSessionIfNeeded();
}
