/*
 * Turns 16-bit audio into text on a thread of its own, one utterance at a time. The public methods
 * run on the owner's thread and post jobs that the decoding thread runs in order; report() sends
 * results back as queued calls. Two sets of tokens steer this: m_liveTokens, used on the owner's
 * thread, decides which results are still delivered, and the decoder's cancelled set, guarded by a
 * mutex, lets queued jobs be skipped. A task goes through startTask(), any number of appendAudio()
 * calls, then endAudio() or cancel().
 */
#include "PocketSphinxRecognizer.h"

#include "FeatureModule.h"
#include "SpeechEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

namespace {

const char *const acousticModel = "en-us";
const char *const languageModel = "en-us.lm.bin";
const char *const dictionary = "cmudict-en-us.dict";

// Encodes the path as the bytes that file system calls expect, since the engine takes byte
// strings.
QByteArray pathIn(const QString &folder, const char *name)
{
    return QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(name)));
}

} // namespace

// Everything the decoder holds; touched only on the decoding thread, except the cancel list.
struct PocketSphinxRecognizer::Decoder {
    QString modelDirectory;
    std::unique_ptr<SpeechDecoder> ps;
    bool loadTried = false;
    QString loadError;
    Token current = 0; // the task whose utterance is open
    // The last partial text reported, kept so that audio which doesn't change the text causes no
    // new report.
    QString lastHypothesis;

    QMutex cancelMutex;
    // Tokens whose queued jobs are to be skipped. The last job of a cancelled task takes its token
    // out again, so the set doesn't grow with each cancel.
    QSet<Token> cancelled;

    bool isCancelled(Token token)
    {
        QMutexLocker lock(&cancelMutex);
        return cancelled.contains(token);
    }

    // Loads at most once. A failure is remembered too: later calls return false at once and
    // loadError keeps the first reason.
    bool load()
    {
        if (loadTried)
            return ps != nullptr;
        loadTried = true;
        // The speech library and all it needs are a module of their own, loaded by the first
        // dictation.
        static FeatureModule speechModule("lanternfox-speech", SpeechEngine::interfaceName);
        SpeechEngine *engine = speechModule.entryAs<SpeechEngine>();
        if (!engine) {
            loadError =
                QStringLiteral("Speech recognition is not available: %1").arg(speechModule.error());
            return false;
        }
        ps =
            engine->load(pathIn(modelDirectory, acousticModel),
                         pathIn(modelDirectory, languageModel), pathIn(modelDirectory, dictionary));
        if (!ps)
            loadError = QStringLiteral("The speech model could not be loaded.");
        return ps != nullptr;
    }

    QString hypothesis() { return PocketSphinxRecognizer::formatTranscript(ps->hypothesis()); }

    // With no utterance open, ps is left alone; it is still null when the first task calls this
    // ahead of load().
    void closeUtterance()
    {
        if (current != 0)
            ps->endUtterance();
        current = 0;
        lastHypothesis.clear();
    }
};

PocketSphinxRecognizer::PocketSphinxRecognizer(QObject *parent)
    : PocketSphinxRecognizer(defaultModelDirectory(), parent)
{}

// The model files are looked for once, here. A model installed later is noticed only by a new
// recogniser.
PocketSphinxRecognizer::PocketSphinxRecognizer(const QString &modelDirectory, QObject *parent)
    : SpeechRecognizer(parent), m_modelDirectory(modelDirectory),
      m_modelInstalled(isModelInstalled(modelDirectory))
{
    m_thread.setObjectName(QStringLiteral("SpeechRecognition"));
}

PocketSphinxRecognizer::~PocketSphinxRecognizer()
{
    // Without a decoder the thread was never started and there is nothing to stop.
    if (m_decoder) {
        {
            // Skip whatever audio is still queued.
            QMutexLocker lock(&m_decoder->cancelMutex);
            for (Token token : std::as_const(m_liveTokens))
                m_decoder->cancelled.insert(token);
        }
        m_thread.quit();
        m_thread.wait();
        // The thread has ended by now, so deleting its object from this thread can't race with a
        // running job. The decoder itself goes later, with the members.
        delete m_threadContext;
    }
}

QString PocketSphinxRecognizer::defaultModelDirectory()
{
    return QStringLiteral("/usr/share/pocketsphinx/model/en-us");
}

bool PocketSphinxRecognizer::isModelInstalled(const QString &modelDirectory)
{
    const QDir folder(modelDirectory);
    return QFileInfo(folder.filePath(QString::fromLatin1(acousticModel))).isDir() &&
           QFileInfo(folder.filePath(QString::fromLatin1(languageModel))).isFile() &&
           QFileInfo(folder.filePath(QString::fromLatin1(dictionary))).isFile();
}

QString PocketSphinxRecognizer::formatTranscript(const QString &hypothesis)
{
    // Runs of white space become single spaces, so "  hello   world " gives "Hello world". Empty
    // text has no first character to change and is returned as it is.
    QString text = hypothesis.simplified();
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

bool PocketSphinxRecognizer::isAvailable() const
{
    // Before the first task this says only that the files exist. Once loading has failed it stays
    // false for the life of this object.
    return m_modelInstalled && !m_loadFailed;
}

PocketSphinxRecognizer::Decoder *PocketSphinxRecognizer::decoder()
{
    if (!m_decoder) {
        m_decoder = std::make_unique<Decoder>();
        // Set before the thread starts, so the decoding thread can read it without a lock.
        m_decoder->modelDirectory = m_modelDirectory;
        // Has no parent, because an object with a parent can't be moved to another thread. Jobs
        // posted to it run on m_thread.
        m_threadContext = new QObject;
        m_threadContext->moveToThread(&m_thread);
        m_thread.start();
    }
    return m_decoder.get();
}

void PocketSphinxRecognizer::post(std::function<void()> job)
{
    // Queued calls to one object run in the order they were posted; start, audio, end and cancel
    // rely on that. The context must exist, so decoder() has to come first.
    QMetaObject::invokeMethod(m_threadContext, std::move(job), Qt::QueuedConnection);
}

void PocketSphinxRecognizer::report(Token token, const QString &text, bool isFinal, bool failed)
{
    // Runs on the decoding thread: hand over to ours.
    QMetaObject::invokeMethod(
        this,
        [this, token, text, isFinal, failed] {
            // Checked on delivery, not on sending: a task cancelled while its result was in the
            // queue reports nothing.
            if (!m_liveTokens.contains(token))
                return;
            // Removed before the signal goes out, so a slot that calls cancel() for this token
            // finds nothing left to cancel.
            if (failed || isFinal)
                m_liveTokens.remove(token);
            if (failed)
                emit this->failed(token, text);
            else
                emit resultReady(token, text, isFinal);
        },
        Qt::QueuedConnection);
}

SpeechRecognizer::Token PocketSphinxRecognizer::startTask()
{
    const Token token = m_nextToken++;
    m_liveTokens.insert(token);
    // The capture calls decoder() before post() runs, which creates the thread and its context for
    // the first task.
    post([this, decoder = decoder(), token] {
        if (decoder->isCancelled(token))
            return;
        decoder->closeUtterance(); // an older task left open
        if (!decoder->load()) {
            // Queued ahead of the failure report, so isAvailable() is already false when failed()
            // is emitted.
            QMetaObject::invokeMethod(
                this, [this] { m_loadFailed = true; }, Qt::QueuedConnection);
            report(token, decoder->loadError, false, true);
            return;
        }
        if (!decoder->ps->startUtterance()) {
            report(token, QStringLiteral("Recognition could not start."), false, true);
            return;
        }
        // Set only once the utterance is open. After a failed start it stays 0, and audio already
        // queued for the token is ignored.
        decoder->current = token;
    });
    return token;
}

void PocketSphinxRecognizer::appendAudio(Token token, const QByteArray &pcm)
{
    if (!m_liveTokens.contains(token) || pcm.isEmpty())
        return;
    // A live token means startTask() has run, so m_decoder exists. The buffer is captured by value
    // because the job runs after this call returns.
    post([this, decoder = m_decoder.get(), token, pcm] {
        if (decoder->current != token || decoder->isCancelled(token))
            return;
        // The decoder counts samples, not bytes: 3200 bytes are 1600 samples. An odd last byte is
        // left out by the division.
        decoder->ps->process(reinterpret_cast<const qint16 *>(pcm.constData()),
                             pcm.size() / qsizetype(sizeof(qint16)));
        const QString text = decoder->hypothesis();
        if (!text.isEmpty() && text != decoder->lastHypothesis) {
            decoder->lastHypothesis = text;
            report(token, text, false, false);
        }
    });
}

void PocketSphinxRecognizer::endAudio(Token token)
{
    if (!m_liveTokens.contains(token))
        return;
    post([this, decoder = m_decoder.get(), token] {
        if (decoder->current != token || decoder->isCancelled(token))
            return;
        decoder->ps->endUtterance();
        // Cleared here so that the next task's closeUtterance() doesn't end the same utterance
        // twice.
        decoder->current = 0;
        decoder->lastHypothesis.clear();
        const QString text = decoder->hypothesis();
        // Silence ends in a failure, never in an empty final result.
        if (text.isEmpty())
            report(token, QStringLiteral("No speech was recognised."), false, true);
        else
            report(token, text, true, false);
    });
}

void PocketSphinxRecognizer::cancel(Token token)
{
    // Removing the token first drops results already on their way. A finished, unknown or already
    // cancelled token stops here.
    if (!m_liveTokens.remove(token))
        return;
    {
        QMutexLocker lock(&m_decoder->cancelMutex);
        // Marked at once, ahead of the queue, so audio jobs still waiting are skipped rather than
        // decoded.
        m_decoder->cancelled.insert(token);
    }
    // Runs after every job posted earlier for this token, so none is left that needs the mark.
    post([decoder = m_decoder.get(), token] {
        if (decoder->current == token)
            decoder->closeUtterance();
        QMutexLocker lock(&decoder->cancelMutex);
        decoder->cancelled.remove(token);
    });
}
