#include "PocketSphinxRecognizer.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <pocketsphinx.h>

namespace {

const char *const acousticModel = "en-us";
const char *const languageModel = "en-us.lm.bin";
const char *const dictionary = "cmudict-en-us.dict";

QByteArray pathIn(const QString &folder, const char *name)
{
    return QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(name)));
}

} // namespace

// Everything PocketSphinx holds; touched only on the decoding thread, except the cancel list.
struct PocketSphinxRecognizer::Decoder {
    QString modelDirectory;
    cmd_ln_t *config = nullptr;
    ps_decoder_t *ps = nullptr;
    bool loadTried = false;
    Token current = 0; // the task whose utterance is open
    QString lastHypothesis;

    QMutex cancelMutex;
    QSet<Token> cancelled;

    ~Decoder()
    {
        if (ps)
            ps_free(ps);
        if (config)
            cmd_ln_free_r(config);
    }

    bool isCancelled(Token token)
    {
        QMutexLocker lock(&cancelMutex);
        return cancelled.contains(token);
    }

    bool load()
    {
        if (loadTried)
            return ps != nullptr;
        loadTried = true;
        const QByteArray hmm = pathIn(modelDirectory, acousticModel);
        const QByteArray lm = pathIn(modelDirectory, languageModel);
        const QByteArray dict = pathIn(modelDirectory, dictionary);
        // The decoder logs every step to stderr unless told otherwise.
        config =
            cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(),
                        "-dict", dict.constData(), "-logfn", "/dev/null", nullptr);
        if (config)
            ps = ps_init(config);
        return ps != nullptr;
    }

    QString hypothesis()
    {
        const char *hyp = ps_get_hyp(ps, nullptr);
        return hyp ? PocketSphinxRecognizer::formatTranscript(QString::fromUtf8(hyp)) : QString();
    }

    void closeUtterance()
    {
        if (current != 0)
            ps_end_utt(ps);
        current = 0;
        lastHypothesis.clear();
    }
};

PocketSphinxRecognizer::PocketSphinxRecognizer(QObject *parent)
    : PocketSphinxRecognizer(defaultModelDirectory(), parent)
{}

PocketSphinxRecognizer::PocketSphinxRecognizer(const QString &modelDirectory, QObject *parent)
    : SpeechRecognizer(parent), m_modelDirectory(modelDirectory),
      m_modelInstalled(isModelInstalled(modelDirectory))
{
    m_thread.setObjectName(QStringLiteral("SpeechRecognition"));
}

PocketSphinxRecognizer::~PocketSphinxRecognizer()
{
    if (m_decoder) {
        {
            // Skip whatever audio is still queued.
            QMutexLocker lock(&m_decoder->cancelMutex);
            for (Token token : std::as_const(m_liveTokens))
                m_decoder->cancelled.insert(token);
        }
        m_thread.quit();
        m_thread.wait();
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
    QString text = hypothesis.simplified();
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

bool PocketSphinxRecognizer::isAvailable() const
{
    return m_modelInstalled && !m_loadFailed;
}

PocketSphinxRecognizer::Decoder *PocketSphinxRecognizer::decoder()
{
    if (!m_decoder) {
        m_decoder = std::make_unique<Decoder>();
        m_decoder->modelDirectory = m_modelDirectory;
        m_threadContext = new QObject;
        m_threadContext->moveToThread(&m_thread);
        m_thread.start();
    }
    return m_decoder.get();
}

void PocketSphinxRecognizer::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(m_threadContext, std::move(job), Qt::QueuedConnection);
}

void PocketSphinxRecognizer::report(Token token, const QString &text, bool isFinal, bool failed)
{
    // Runs on the decoding thread: hand over to ours.
    QMetaObject::invokeMethod(
        this,
        [this, token, text, isFinal, failed] {
            if (!m_liveTokens.contains(token))
                return;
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
    post([this, decoder = decoder(), token] {
        if (decoder->isCancelled(token))
            return;
        decoder->closeUtterance(); // an older task left open
        if (!decoder->load()) {
            QMetaObject::invokeMethod(
                this, [this] { m_loadFailed = true; }, Qt::QueuedConnection);
            report(token, QStringLiteral("The speech model could not be loaded."), false, true);
            return;
        }
        if (ps_start_utt(decoder->ps) < 0) {
            report(token, QStringLiteral("Recognition could not start."), false, true);
            return;
        }
        decoder->current = token;
    });
    return token;
}

void PocketSphinxRecognizer::appendAudio(Token token, const QByteArray &pcm)
{
    if (!m_liveTokens.contains(token) || pcm.isEmpty())
        return;
    post([this, decoder = m_decoder.get(), token, pcm] {
        if (decoder->current != token || decoder->isCancelled(token))
            return;
        const auto *samples = reinterpret_cast<const int16 *>(pcm.constData());
        ps_process_raw(decoder->ps, samples, size_t(pcm.size()) / sizeof(int16), FALSE, FALSE);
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
        ps_end_utt(decoder->ps);
        decoder->current = 0;
        decoder->lastHypothesis.clear();
        const QString text = decoder->hypothesis();
        if (text.isEmpty())
            report(token, QStringLiteral("No speech was recognised."), false, true);
        else
            report(token, text, true, false);
    });
}

void PocketSphinxRecognizer::cancel(Token token)
{
    if (!m_liveTokens.remove(token))
        return;
    {
        QMutexLocker lock(&m_decoder->cancelMutex);
        m_decoder->cancelled.insert(token);
    }
    post([decoder = m_decoder.get(), token] {
        if (decoder->current == token)
            decoder->closeUtterance();
        QMutexLocker lock(&decoder->cancelMutex);
        decoder->cancelled.remove(token);
    });
}
