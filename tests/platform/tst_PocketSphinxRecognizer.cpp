/*
 * Tests speech recognition with real decoding of a voice made on the spot. The setup has espeak-ng
 * speak a sentence, sox convert it, and keeps the samples for the tests. These cut them into
 * microphone-sized buffers and feed them to the recognizer, directly or through the dictation
 * service. A task is started, given audio and ended by its token, and its results or failure
 * arrive later as signals carrying that token. The tests of a missing module, an unusable model,
 * cancelling and early destruction follow the same path and check what is reported.
 */
#include "MissingFeatureModules.h"
#include "TestEnvironment.h"

#include "composer/SpeechRecognitionService.h"
#include "platform/PocketSphinxRecognizer.h"
#include "platform/ScriptedAudioInput.h"
#include "platform/ScriptedMediaPermissionProvider.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// Decoding can take far longer than the five seconds QTRY checks wait by default.
constexpr int decodeTimeoutMs = 30000;

// True only if the program ended by itself with exit code 0 within 30 seconds. A program that
// cannot be started counts as failed too, because waitForFinished() then returns false.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// The samples of a 16-bit PCM WAV file: the bytes of its "data" chunk.
QByteArray wavSamples(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Walks the chunks, each an id of 4 bytes, a size of 4 bytes and the content. With a 16-byte
    // format chunk at 12, the next header is at 12 + 8 + 16 = 36, and samples there would start at
    // 44.
    qsizetype at = 12; // after "RIFF", size, "WAVE"
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        if (id == "data")
            return bytes.mid(at + 8, size);
        // Chunks are padded to an even length, and the size does not count the padding: content of
        // 5 bytes moves the position by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    // Without a data chunk the result is empty, and the length check in the setup fails.
    return {};
}

QList<QByteArray> inBuffers(const QByteArray &pcm)
{
    // Two bytes for each frame, as the samples are 16-bit and mono. The last buffer may be shorter
    // than the others.
    const qsizetype bufferBytes = AudioInput::framesPerBuffer * 2;
    QList<QByteArray> buffers;
    for (qsizetype at = 0; at < pcm.size(); at += bufferBytes)
        buffers.append(pcm.mid(at, bufferBytes));
    return buffers;
}

} // namespace

class TestPocketSphinxRecognizer : public QObject {
    Q_OBJECT
private slots:
    // If a check here fails, Qt Test does not run the other tests, so they can rely on the model
    // and on m_speech being there.
    void initTestCase()
    {
        QVERIFY2(PocketSphinxRecognizer::isModelInstalled(
                     PocketSphinxRecognizer::defaultModelDirectory()),
                 "pocketsphinx-en-us is not installed (scripts/install-deps.sh)");
        QVERIFY2(!QStandardPaths::findExecutable("espeak-ng").isEmpty(), "espeak-ng is missing");
        QVERIFY2(!QStandardPaths::findExecutable("sox").isEmpty(), "sox is missing");
        // A synthetic voice, as the microphone would give it: 16 kHz mono 16-bit.
        const QString voice = m_dir.filePath("voice.wav");
        const QString speech = m_dir.filePath("speech16k.wav");
        QVERIFY(run("espeak-ng",
                    {"-v", "en-us", "-s", "140", "-w", voice, "hello world open the file"}));
        // Adds 0.3 seconds of silence before and after the words.
        QVERIFY(run("sox", {voice, "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer",
                            speech, "pad", "0.3", "0.3"}));
        m_speech = wavSamples(speech);
        // 16,000 samples of 2 bytes make 32,000 bytes for one second.
        QVERIFY(m_speech.size() > 16000 * 2); // over a second
    }

    void init() { TestSupport::failOnAnyWarning(); }

    void formatsTranscripts_data()
    {
        QTest::addColumn<QString>("hypothesis");
        QTest::addColumn<QString>("expected");
        QTest::newRow("words") << "hello world"
                               << "Hello world";
        QTest::newRow("extra spaces") << "  open   the file "
                                      << "Open the file";
        QTest::newRow("nothing") << ""
                                 << "";
    }

    void formatsTranscripts()
    {
        QFETCH(QString, hypothesis);
        QFETCH(QString, expected);
        QCOMPARE(PocketSphinxRecognizer::formatTranscript(hypothesis), expected);
    }

    void missingModelIsUnavailable()
    {
        QTemporaryDir empty;
        QVERIFY(!PocketSphinxRecognizer::isModelInstalled(empty.path()));
        PocketSphinxRecognizer recognizer(empty.path());
        QVERIFY(!recognizer.isAvailable());
        // The same question with the default model, so the refusal above is due to the empty
        // folder.
        QVERIFY(PocketSphinxRecognizer().isAvailable());
    }

    void dictatesASyntheticVoiceThroughTheService()
    {
        SpeechRecognitionService::Backends backends;
        backends.recognizer = std::make_unique<PocketSphinxRecognizer>();
        auto input = std::make_unique<ScriptedAudioInput>();
        // Taken before ownership moves into the backends, so the test can still deliver audio. It
        // is good only while the service lives.
        ScriptedAudioInput *audio = input.get();
        backends.audioInput = std::move(input);
        backends.permissions = std::make_shared<ScriptedMediaPermissionProvider>();
        SpeechRecognitionService service(std::move(backends));

        QSignalSpy results(service.speechRecognizer(), &SpeechRecognizer::resultReady);
        // Finds the text of the first result marked final. A result carries the token, the text
        // and the final mark, in that order.
        auto finalText = [&results]() -> QString {
            for (const QList<QVariant> &result : std::as_const(results)) {
                if (result.at(2).toBool())
                    return result.at(1).toString();
            }
            return {};
        };
        QStringList transcripts;
        service.startRecording([&](const QString &text) { transcripts.append(text); });
        // Recording may begin only after events have run, so the audio is held back until the
        // service reports it.
        QTRY_VERIFY(service.isRecording());
        for (const QByteArray &buffer : inBuffers(m_speech))
            audio->deliver(buffer);
        service.stopRecording();
        QTRY_VERIFY(!service.isRecording());

        // Open dictation of a synthetic voice is poor: ask for words, not for which.
        QTRY_VERIFY_WITH_TIMEOUT(!finalText().isEmpty(), decodeTimeoutMs);
        // The callback's last text has to match the recognizer's final one. The check for an empty
        // list is needed because last() must not be called on one.
        QTRY_COMPARE(transcripts.isEmpty() ? QString() : transcripts.last(), finalText());
        for (const QString &text : std::as_const(transcripts))
            QVERIFY(!text.trimmed().isEmpty());
    }

    void finalTranscriptAndSilence()
    {
        PocketSphinxRecognizer recognizer;
        QSignalSpy results(&recognizer, &SpeechRecognizer::resultReady);
        QSignalSpy failures(&recognizer, &SpeechRecognizer::failed);

        const auto spoken = recognizer.startTask();
        for (const QByteArray &buffer : inBuffers(m_speech))
            recognizer.appendAudio(spoken, buffer);
        recognizer.endAudio(spoken);
        // Started while the spoken task may still be decoding, so this also covers tasks that wait
        // their turn.
        const auto silent = recognizer.startTask();
        // One second of silence: 32,000 zero bytes. A task in which nothing is heard ends in a
        // failure, not in an empty result.
        recognizer.appendAudio(silent, QByteArray(16000 * 2, '\0'));
        recognizer.endAudio(silent);

        QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, decodeTimeoutMs);
        // Tasks run one after the other, so the spoken one has finished too.
        QCOMPARE(failures.first().at(0).toULongLong(), silent);
        QVERIFY(!results.isEmpty());
        const QList<QVariant> last = results.last();
        QCOMPARE(last.at(0).toULongLong(), spoken);
        QVERIFY(!last.at(1).toString().isEmpty());
        QVERIFY(last.at(2).toBool()); // final
        // No result may carry the silent task's token, not even a partial one.
        for (const QList<QVariant> &result : std::as_const(results))
            QCOMPARE(result.at(0).toULongLong(), spoken);
    }

    void cancelledTaskReportsNothing()
    {
        PocketSphinxRecognizer recognizer;
        QSignalSpy results(&recognizer, &SpeechRecognizer::resultReady);
        QSignalSpy failures(&recognizer, &SpeechRecognizer::failed);

        const auto cancelled = recognizer.startTask();
        for (const QByteArray &buffer : inBuffers(m_speech))
            recognizer.appendAudio(cancelled, buffer);
        recognizer.cancel(cancelled);
        // Ending a task that was already cancelled has to be harmless and must not bring it back.
        recognizer.endAudio(cancelled);
        // An empty task that serves as a marker: tasks run in order, so once its failure arrives
        // the cancelled one would have reported already. The single failure must be this one's.
        const auto next = recognizer.startTask();
        recognizer.endAudio(next);

        QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, decodeTimeoutMs);
        QCOMPARE(failures.first().at(0).toULongLong(), next);
        QVERIFY(results.isEmpty());
    }

    void modelThatCannotLoadFails()
    {
        // Every file is there, but none holds a model.
        QTemporaryDir broken;
        QVERIFY(QDir(broken.path()).mkdir("en-us"));
        for (const char *name : {"en-us.lm.bin", "cmudict-en-us.dict"}) {
            QFile file(broken.filePath(name));
            // Opening for writing creates the file, and it stays at zero bytes.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        PocketSphinxRecognizer recognizer(broken.path());
        // Before the first task, being available means only that the files exist. The failed load
        // then turns the answer to false, as checked at the end.
        QVERIFY(recognizer.isAvailable());
        QSignalSpy failures(&recognizer, &SpeechRecognizer::failed);
        const auto token = recognizer.startTask();
        recognizer.endAudio(token);
        QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, decodeTimeoutMs);
        QCOMPARE(failures.first().at(0).toULongLong(), token);
        QVERIFY(!recognizer.isAvailable());
    }

    void missingSpeechModuleFailsClearly()
    {
        // Declared before the recognizer, and so destroyed after it: the module stays missing for
        // the recognizer's whole life.
        TestSupport::MissingFeatureModules missing;
        PocketSphinxRecognizer recognizer;
        QSignalSpy failures(&recognizer, &SpeechRecognizer::failed);
        QSignalSpy results(&recognizer, &SpeechRecognizer::resultReady);
        const auto token = recognizer.startTask();
        // 4,096 bytes are 2,048 samples, about an eighth of a second. That is enough, as the task
        // has to fail whatever the audio holds.
        recognizer.appendAudio(token, m_speech.left(4096));
        recognizer.endAudio(token);
        QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, decodeTimeoutMs);
        QCOMPARE(failures.first().at(0).toULongLong(), token);
        QVERIFY2(failures.first().at(1).toString().startsWith(
                     "Speech recognition is not available: liblanternfox-speech.so was not found"),
                 qPrintable(failures.first().at(1).toString()));
        QVERIFY(results.isEmpty());
        QVERIFY(!recognizer.isAvailable());
    }

    void destroyedWhileDecoding()
    {
        // Closing a chat mid-dictation must neither hang nor deliver anything.
        auto recognizer = std::make_unique<PocketSphinxRecognizer>();
        QSignalSpy results(recognizer.get(), &SpeechRecognizer::resultReady);
        const auto token = recognizer->startTask();
        for (const QByteArray &buffer : inBuffers(m_speech))
            recognizer->appendAudio(token, buffer);
        // Destroyed with audio handed over and the task not ended. Running events afterwards gives
        // a result still queued the chance to show up, which it must not.
        recognizer.reset();
        QCoreApplication::processEvents();
        QVERIFY(results.isEmpty());
    }

private:
    // Holds the sound files made by the setup and is removed with the test object.
    QTemporaryDir m_dir;
    // The spoken sentence as bare samples, filled once in initTestCase() and only read after that.
    QByteArray m_speech;
};

LANTERNFOX_TEST_MAIN(TestPocketSphinxRecognizer)
#include "tst_PocketSphinxRecognizer.moc"
