/*
 * Runs one prompt rewrite at a time through a StreamedAnswer and turns its ending into signals.
 * enhance() stores the trimmed text and raises the busy flag before starting the answer; the
 * request callback builds the message from that stored text, and the end callback hands the
 * outcome to handleEnd(). The flag changes only through setEnhancing(), which signals real changes
 * alone.
 */
#include "PromptEnhancer.h"

#include "backend/AnalyticsManager.h"
#include "composer/ComposerLogging.h"
#include "core/ModelConfigurations.h"
#include "core/WSRequestMessage.h"
#include "core/WSRequestPayload.h"

namespace {

// One attempt, no retry, ended by a minute without any event: an answer still coming is never
// cut, and a silent connection does not hold the composer for good.
StreamedAnswer::Rules enhancementRules()
{
    StreamedAnswer::Rules rules;
    rules.maxCharacters = PromptEnhancer::maxAnswerCharacters;
    rules.timeout = StreamedAnswer::promptRewriteSilence;
    rules.eventsRestartTimeout = true;
    rules.retriesAfterTimeout = 0;
    return rules;
}

} // namespace

PromptEnhancer::PromptEnhancer(QObject *parent)
    : QObject(parent), m_socketURL(WebSocketService::chatEndpointAddress()),
      m_answer(new StreamedAnswer(enhancementRules(), this))
{
    m_answer->request = [this] {
        const QString model =
            m_modelProvider ? m_modelProvider() : ModelConfigurations::standardDefaultModelID;
        return WSRequestPayload::make(
            {WSRequestMessage::userText(QString::fromLatin1(instruction) + m_prompt)}, model, false,
            AnalyticsManager::shared().stableDistinctID());
    };
    m_answer->onEnd = [this](const StreamedAnswer::Ending &ending) { handleEnd(ending); };
}

PromptEnhancer::~PromptEnhancer()
{
    // The answer is a child object, deleted by the QObject base destructor after m_prompt and
    // m_modelProvider are gone, so it is stopped while what its callbacks read still exists.
    m_answer->stop();
}

void PromptEnhancer::setTimeout(std::chrono::milliseconds timeout)
{
    // Read, changed in one field and written back, so the character limit and the other waits keep
    // their values.
    StreamedAnswer::Rules rules = m_answer->rules();
    rules.timeout = timeout;
    m_answer->setRules(rules);
}

void PromptEnhancer::setConnectionWait(std::chrono::milliseconds wait)
{
    StreamedAnswer::Rules rules = m_answer->rules();
    rules.connectionWait = wait;
    m_answer->setRules(rules);
}

void PromptEnhancer::setModelProvider(std::function<QString()> provider)
{
    m_modelProvider = std::move(provider);
}

bool PromptEnhancer::enhance(const QString &inputText)
{
    const QString prompt = inputText.trimmed();
    if (prompt.isEmpty() || m_isEnhancing)
        return false;
    // Edits made in the composer after the press are not sent.
    m_prompt = prompt;
    // Raised before start(): if an ending arrived inside that call, raising it afterwards would
    // leave the flag stuck at true.
    setEnhancing(true);
    m_answer->start(m_socketURL);
    return true;
}

void PromptEnhancer::close()
{
    m_answer->stop();
    setEnhancing(false);
}

void PromptEnhancer::handleEnd(const StreamedAnswer::Ending &ending)
{
    using End = StreamedAnswer::End;
    // A completed but empty answer matches no branch: no signal and no log, only the flag falls.
    if (ending.end == End::Completed && !ending.text.isEmpty())
        emit promptEnhanced(ending.text);
    else if (ending.end == End::Failed)
        qCInfo(lcComposer, "Prompt enhancement failed: %s",
               qUtf8Printable(ending.detail.value_or(QString())));
    else if (ending.end == End::TooLong)
        qCInfo(lcComposer, "Prompt enhancement refused: the answer is too long");
    // Comes last, so a directly connected promptEnhanced handler that calls enhance() is refused.
    setEnhancing(false);
}

void PromptEnhancer::setEnhancing(bool enhancing)
{
    if (m_isEnhancing == enhancing)
        return;
    m_isEnhancing = enhancing;
    emit isEnhancingPromptChanged();
}
