#include "ArtifactRun.h"

#include "backend/AnalyticsManager.h"
#include "backend/RemoteConfigurationService.h"
#include "core/WSRequestPayload.h"

#include <QStringList>

namespace {

// The code tools' rules: an attempt may wait 30 s for its next event, is asked once more on a
// new connection when it does not come, and the answer stops at what the panel can show.
StreamedAnswer::Rules runRules()
{
    StreamedAnswer::Rules rules;
    rules.maxCharacters = ArtifactRun::maxOutputCharacters;
    rules.timeout = std::chrono::milliseconds(ArtifactRun::defaultTimeoutMs);
    rules.eventsRestartTimeout = true;
    rules.retriesAfterTimeout = 1;
    return rules;
}

} // namespace

ArtifactRun::ArtifactRun(QObject *parent)
    : QObject(parent), m_answer(new StreamedAnswer(runRules(), this))
{
    m_answer->request = [this] { return request(); };
    m_answer->onText = [this](QStringView answer, qsizetype from) {
        if (onOutput)
            onOutput(answer, from);
    };
    m_answer->onEnd = [this](const StreamedAnswer::Ending &ending) {
        if (onEnd)
            onEnd(ending);
    };
}

bool ArtifactRun::start(const Snapshot &run, const QString &address)
{
    if (m_answer->isRunning())
        return false;
    m_snapshot = run;
    return m_answer->start(address);
}

void ArtifactRun::setTimeoutInterval(int ms)
{
    StreamedAnswer::Rules rules = m_answer->rules();
    rules.timeout = std::chrono::milliseconds(ms);
    m_answer->setRules(rules);
}

QString ArtifactRun::prompt(const Snapshot &run)
{
    QString prompt = preamble + run.tool.title;
    prompt +=
        QStringLiteral("\nTool instruction: ") + run.tool.systemInstruction + QLatin1Char('\n');
    if (!run.tool.optionGroups.isEmpty()) {
        QStringList lines;
        for (const ArtifactOptionGroup &group : run.tool.optionGroups)
            lines << group.title + QStringLiteral(": ") +
                         run.selectedOptions.value(group.id, group.defaultOption);
        prompt += QStringLiteral("Options:\n") + lines.join(QLatin1Char('\n'));
    }
    prompt += QStringLiteral("\n\nUser instructions:\n");
    prompt +=
        run.instructionText.trimmed().isEmpty() ? QStringLiteral("None") : run.instructionText;
    prompt += QStringLiteral("\n\nInput:\n") + run.inputText;
    return prompt;
}

// Built when the connection opens; the model is the remote configuration's default at that
// moment, not the chat's choice.
WSRequestPayload ArtifactRun::request() const
{
    RemoteConfigurationService *configuration =
        m_configuration ? m_configuration : &RemoteConfigurationService::shared();
    return WSRequestPayload::make({WSRequestMessage::userText(prompt(m_snapshot))},
                                  configuration->modelConfig().defaultModelID, false,
                                  AnalyticsManager::shared().stableDistinctID());
}
