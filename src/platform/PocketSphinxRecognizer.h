#pragma once

#include "SpeechRecognizer.h"

#include <QSet>
#include <QThread>
#include <memory>

// Offline open dictation with PocketSphinx and Debian's US English model, the only one Debian
// ships: it serves every system locale. Decoding runs on a thread of its own, and the model is
// loaded there by the first task, so creating a recogniser costs nothing.
class PocketSphinxRecognizer : public SpeechRecognizer {
    Q_OBJECT
public:
    explicit PocketSphinxRecognizer(QObject *parent = nullptr);
    explicit PocketSphinxRecognizer(const QString &modelDirectory, QObject *parent = nullptr);
    ~PocketSphinxRecognizer() override;

    // The folder of the pocketsphinx-en-us model.
    static QString defaultModelDirectory();
    // Whether the acoustic model, the language model and the dictionary are in the folder.
    static bool isModelInstalled(const QString &modelDirectory);
    // The decoder's lower-case words as a sentence that starts with a capital letter.
    static QString formatTranscript(const QString &hypothesis);

    bool isAvailable() const override;
    Token startTask() override;
    void appendAudio(Token token, const QByteArray &pcm) override;
    void endAudio(Token token) override;
    void cancel(Token token) override;

private:
    struct Decoder;

    // The decoder and its thread, made by the first task.
    Decoder *decoder();
    void post(std::function<void()> job);
    // Called on the decoding thread; delivered here only while the task is still wanted.
    void report(Token token, const QString &text, bool isFinal, bool failed);

    QString m_modelDirectory;
    bool m_modelInstalled = false;
    bool m_loadFailed = false;
    Token m_nextToken = 1;
    // Started and neither finished nor cancelled; results of other tokens are dropped.
    QSet<Token> m_liveTokens;
    QThread m_thread;
    QObject *m_threadContext = nullptr;
    std::unique_ptr<Decoder> m_decoder;
};
