#pragma once

#include "SpeechRecognizer.h"

#include <QList>

// A recogniser that a test drives: it records what it was given and reports only what the
// test tells it to.
class ScriptedSpeechRecognizer : public SpeechRecognizer {
    Q_OBJECT
public:
    enum class TaskState {
        Running,
        AudioEnded,
        Cancelled
    };
    struct Task {
        Token token = 0;
        TaskState state = TaskState::Running;
        QByteArray audio;
    };

    explicit ScriptedSpeechRecognizer(QObject *parent = nullptr);

    void setAvailable(bool available) { m_available = available; }

    bool isAvailable() const override { return m_available; }
    Token startTask() override;
    void appendAudio(Token token, const QByteArray &pcm) override;
    void endAudio(Token token) override;
    void cancel(Token token) override;

    const QList<Task> &tasks() const { return m_tasks; }
    // The newest task's token, 0 before the first.
    Token lastToken() const;
    const Task *task(Token token) const;

    // Report as the recogniser would (synchronously, on this thread).
    void sendPartial(Token token, const QString &text);
    void sendFinal(Token token, const QString &text);
    void sendFailure(Token token, const QString &reason = QStringLiteral("scripted failure"));

private:
    Task *find(Token token);

    bool m_available = true;
    QList<Task> m_tasks;
};
