#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Streaming speech recognition: audio goes in while a task runs, transcripts come out.
// Every task is named by a token, and everything it reports carries that token, so a
// listener can tell the results of an older task from those of a newer one.
//
// Audio is 16 kHz mono signed 16-bit PCM (see AudioInput). The calls below are made on the
// thread the recogniser lives on; its signals are emitted there too.
class SpeechRecognizer : public QObject {
    Q_OBJECT
public:
    using Token = quint64;

    explicit SpeechRecognizer(QObject *parent = nullptr) : QObject(parent) {}
    ~SpeechRecognizer() override = default;

    // Whether a task started now could recognise anything (its model is there).
    virtual bool isAvailable() const = 0;

    // Starts a task that reports partial results as audio arrives; returns its token (never 0).
    virtual Token startTask() = 0;
    virtual void appendAudio(Token token, const QByteArray &pcm) = 0;
    // No more audio: the task finishes with what it has and reports a final result or a failure.
    virtual void endAudio(Token token) = 0;
    // Drops the task: nothing more is reported for it.
    virtual void cancel(Token token) = 0;

signals:
    // The whole text recognised so far, already formatted; final once the task has finished.
    void resultReady(quint64 token, const QString &text, bool isFinal);
    // The task ended without a result, e.g. nothing was heard or the model could not load.
    void failed(quint64 token, const QString &reason);
};
