/*
 * Keeps a record of each task and the audio it was given, and emits results only when a send
 * method is called. Tasks go from running to audio ended or cancelled, and only a running one
 * collects audio.
 */
#include "ScriptedSpeechRecognizer.h"

ScriptedSpeechRecognizer::ScriptedSpeechRecognizer(QObject *parent) : SpeechRecognizer(parent) {}

SpeechRecognizer::Token ScriptedSpeechRecognizer::startTask()
{
    Task task;
    // Tasks are never removed, so counting gives unique tokens: 1, 2, 3. The value 0 stays free to
    // mean none.
    task.token = Token(m_tasks.size() + 1);
    m_tasks.append(task);
    return task.token;
}

void ScriptedSpeechRecognizer::appendAudio(Token token, const QByteArray &pcm)
{
    if (Task *task = find(token); task && task->state == TaskState::Running)
        task->audio += pcm;
}

void ScriptedSpeechRecognizer::endAudio(Token token)
{
    if (Task *task = find(token); task && task->state == TaskState::Running)
        task->state = TaskState::AudioEnded;
}

void ScriptedSpeechRecognizer::cancel(Token token)
{
    // Applies in any state, even after the audio has ended.
    if (Task *task = find(token))
        task->state = TaskState::Cancelled;
}

SpeechRecognizer::Token ScriptedSpeechRecognizer::lastToken() const
{
    return m_tasks.isEmpty() ? 0 : m_tasks.last().token;
}

const ScriptedSpeechRecognizer::Task *ScriptedSpeechRecognizer::task(Token token) const
{
    for (const Task &task : m_tasks) {
        if (task.token == token)
            return &task;
    }
    return nullptr;
}

// The pointer is good only until the next startTask(), since appending may move the tasks.
ScriptedSpeechRecognizer::Task *ScriptedSpeechRecognizer::find(Token token)
{
    for (Task &task : m_tasks) {
        if (task.token == token)
            return &task;
    }
    return nullptr;
}

// Neither the token nor the task's state is checked, here or in the other send methods, so a test
// can send a late result for a cancelled task.
void ScriptedSpeechRecognizer::sendPartial(Token token, const QString &text)
{
    emit resultReady(token, text, false);
}

void ScriptedSpeechRecognizer::sendFinal(Token token, const QString &text)
{
    emit resultReady(token, text, true);
}

void ScriptedSpeechRecognizer::sendFailure(Token token, const QString &reason)
{
    emit failed(token, reason);
}
