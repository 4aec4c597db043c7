#pragma once

#include "artifacts/ArtifactTool.h"
#include "backend/StreamedAnswer.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <functional>

class ClockTimers;
class RemoteConfigurationService;
class WebSocketService;

// One streamed run of a code tool: the prompt built from a snapshot of the workspace, sent as
// one user message on a connection of its own, the answer streamed under the code tools'
// rules. What the answer means for the screen (alerts, history, reviews) is the engine's.
// Main thread only.
class ArtifactRun : public QObject {
public:
    // What a run sends, fixed when it starts.
    struct Snapshot {
        ArtifactTool tool;
        QString inputText;
        QString instructionText;
        QMap<QString, QString> selectedOptions;
    };

    static constexpr int defaultTimeoutMs = 30'000;
    // The most output a run may have (UTF-16 code units): what the output panel can show and
    // the history keep.
    static constexpr qsizetype maxOutputCharacters = 1'000'000;
    static inline const QString preamble = QStringLiteral(
        "You are Mirelo Artifacts, a focused developer and data transformation assistant.\n"
        "Use Dudava Sonnet behavior: be precise, practical, and return only the requested "
        "artifact.\nFormat the response as clean Markdown for display in a rich output panel.\n"
        "Use fenced code blocks with accurate language tags for code, JSON, schemas, Base64, "
        "or structured artifacts.\nDo not add conversational prefaces or apologies.\n\nTool: ");
    static QString prompt(const Snapshot &run);

    // The output so far (the running attempt's answer), after each chunk that added to it, and
    // how much of its start was handed over before (zero on each attempt's first chunk); for
    // the call only (StreamedAnswer::onText).
    std::function<void(QStringView output, qsizetype from)> onOutput;
    // The run ended by itself (never after stop()).
    std::function<void(const StreamedAnswer::Ending &ending)> onEnd;

    explicit ArtifactRun(QObject *parent = nullptr);

    // Starts a run unless one is going.
    bool start(const Snapshot &run, const QString &address);
    // Ends the run without onEnd; nothing while idle.
    void stop() { m_answer->stop(); }
    bool isRunning() const { return m_answer->isRunning(); }
    const Snapshot &snapshot() const { return m_snapshot; }

    // The wait for the next event of an attempt; set while idle.
    void setTimeoutInterval(int ms);
    int timeoutInterval() const { return int(m_answer->rules().timeout.count()); }
    // Where the wait runs: the system's timers when none (they must outlive this).
    void setClock(ClockTimers *clock) { m_answer->setClock(clock); }
    // None: RemoteConfigurationService::shared().
    void setRemoteConfiguration(RemoteConfigurationService *configuration)
    {
        m_configuration = configuration;
    }
    WebSocketService *socket() const { return m_answer->socket(); }
    int retryCount() const { return m_answer->retryCount(); }

private:
    WSRequestPayload request() const;

    StreamedAnswer *m_answer;
    Snapshot m_snapshot;
    RemoteConfigurationService *m_configuration = nullptr;
};
