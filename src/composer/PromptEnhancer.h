#pragma once

#include "backend/StreamedAnswer.h"
#include "backend/WebSocketService.h"
#include "platform/ClockTimers.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>

// Rewrites the composer's prompt through the chat backend, on a connection of its own that
// lives only while one rewrite runs (a StreamedAnswer). Nothing of it enters the
// conversation. An enhancement ends with the first answer, an error event, the connection's
// end (a handshake that has not finished within the connection wait ends it too), close(),
// an answer past the limit, or 60 s without any event (each event starts the wait again); only
// a non-empty answer is reported.
// Main thread only.
class PromptEnhancer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The chat session owns its prompt enhancer.")
    Q_PROPERTY(bool isEnhancingPrompt READ isEnhancingPrompt NOTIFY isEnhancingPromptChanged)
public:
    static constexpr const char *instruction =
        "Rewrite the following prompt to be clearer, more specific, and directly actionable.\n"
        "Return only the improved prompt text and nothing else.\n\nPrompt:\n";
    // The longest answer taken, in UTF-16 code units, as long as a chat reply may be: an
    // answer that grows past it ends the enhancement without a result.
    static constexpr qsizetype maxAnswerCharacters = StreamedAnswer::longestAnswer;

    // Connects to the chat endpoint of the deployment.
    explicit PromptEnhancer(QObject *parent = nullptr);
    ~PromptEnhancer() override;

    QString socketURL() const { return m_socketURL; }
    void setSocketURL(const QString &url) { m_socketURL = url; }
    // The silence that ends an enhancement.
    void setTimeout(std::chrono::milliseconds timeout);
    // Where the time-out waits: the system's timers when none (they must outlive this). Set
    // while idle.
    void setClock(ClockTimers *clock) { m_answer->setClock(clock); }
    // How long the connection may take to open, as long as the chat reply waits by default.
    void setConnectionWait(std::chrono::milliseconds wait);
    // The model id sent, read when the request is built; the built-in default when unset.
    void setModelProvider(std::function<QString()> provider);

    // Starts rewriting the text, trimmed of white space and line breaks. False, and nothing
    // happens, when that is empty or an enhancement already runs. The caller refuses while a
    // reply streams.
    bool enhance(const QString &inputText);
    // Ends a running enhancement without a result and closes its connection (a new or
    // another chat is opened).
    void close();

    bool isEnhancingPrompt() const { return m_isEnhancing; }
    // The running enhancement's connection; none while idle.
    WebSocketService *promptEnhanceSocket() const { return m_answer->socket(); }

signals:
    void isEnhancingPromptChanged();
    // The rewritten prompt, trimmed and not empty; announced before the enhancement ends.
    void promptEnhanced(const QString &text);

private:
    void handleEnd(const StreamedAnswer::Ending &ending);
    void setEnhancing(bool enhancing);

    QString m_socketURL;
    QString m_prompt; // the trimmed text being rewritten
    std::function<QString()> m_modelProvider;
    StreamedAnswer *m_answer;
    // Still true while the result is handed over.
    bool m_isEnhancing = false;
};
