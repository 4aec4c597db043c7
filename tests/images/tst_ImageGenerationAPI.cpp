// The image screen's rules without a network: style suffixes, the backend's answers, the
// wire of the generate request, intake checks and the naming of saved images.
#include "EncodedImage.h"
#include "TestEnvironment.h"
#include "images/ImageGenerationAPI.h"
#include "shell/LanguageHandler.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

using namespace ImageGenerationAPI;
using Case = ImageGenerationError::Case;

namespace {

// Reduces an outcome to one string, so that a table row can expect a failure's text or, when the
// variant holds a decoded envelope, the marker "<envelope>". The marker says only that decoding
// worked. What the envelope means for the job is judged separately, in jobs().
QString errorText(const ImageGenerationOutcome<ModelsLabEnvelope> &outcome)
{
    const auto *error = std::get_if<ImageGenerationError>(&outcome);
    return error ? error->localizedDescription() : QStringLiteral("<envelope>");
}

// JSON written with single quotes, for readable tables.
QByteArray j(const char *text)
{
    QByteArray bytes(text);
    bytes.replace('\'', '"');
    return bytes;
}

QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so it is filled before it is encoded.
    image.fill(Qt::red);
    return TestSupport::encodedImage(image);
}

QString write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The bytes are sure to be on disk only once the QFile is destroyed on return, which closes
    // and flushes it. Callers get the path after that and may read the file at once. An empty path
    // means that the file could not be opened.
    file.write(bytes);
    return path;
}

// Leaves outputURL unset when no output is given, so that extensions() can tell an item without
// any address from one whose address has no extension.
GalleryImage itemWith(const QString &prompt, const QString &output = {})
{
    GalleryImage item;
    item.originalPrompt = prompt;
    if (!output.isEmpty())
        item.outputURL = QUrl(output);
    return item;
}

} // namespace

// m_dir lives as long as the test object, so the files of one row are still there when the next
// row runs. New rows need a file name of their own.
class TestImageGenerationAPI : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Qt Test calls init() before each test function and again before each data row, so the guard
    // against warnings is set up anew for each of them.
    void init() { TestSupport::failOnAnyWarning(); }

    void styleSuffix_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no style") << "a cat" << -1 << "a cat";
        QTest::newRow("wood") << "a cat" << int(ImageStyle::Wood)
                              << "a cat\n\nStyle: Wood. Carved wood material treatment with warm "
                                 "natural texture.";
        // The suffix is left out when the prompt already holds the chosen style's title in any
        // letter case: "ANIME" counts as "Anime", and the prompt comes back untouched.
        QTest::newRow("title in any case")
            << "an ANIME hero" << int(ImageStyle::Anime) << "an ANIME hero";
        QTest::newRow("style: already there")
            << "cat, STYLE: mine" << int(ImageStyle::Cartoon) << "cat, STYLE: mine";
        // Only the title of the chosen style counts. The word "realistic" says nothing about Pixel
        // Art, so the suffix is still added after a blank line.
        QTest::newRow("other title does not count")
            << "a realistic cat" << int(ImageStyle::PixelArt)
            << "a realistic cat\n\nStyle: Pixel Art. Retro pixel-art rendering with crisp blocky "
               "detail.";
    }
    void styleSuffix()
    {
        QFETCH(QString, prompt);
        QFETCH(int, style);
        QFETCH(QString, expected);
        // An int column has no empty value, so a negative number stands for no style: -1 becomes
        // nullopt, and the prompt must come back as it was.
        const auto chosen =
            style < 0 ? std::nullopt : std::optional(static_cast<ImageStyle::Value>(style));
        QCOMPARE(promptByAppendingStyle(prompt, chosen), expected);
    }

    void recordsRoundTrip()
    {
        GalleryImage item;
        item.prompt = "p\n\nStyle: Wood.";
        item.originalPrompt = "p";
        item.style = ImageStyle::Wood;
        item.hasReferences = true;
        item.outputURL = QUrl("https://cdn.example/out/1.png");
        item.referenceImages.append({QUuid::createUuid(), QUrl::fromLocalFile("/tmp/A B.png"),
                                     QStringLiteral("https://cdn.example/ref.png"), QImage()});
        item.createdAt = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
        item.generationID = 77;
        item.generationStatus = "success";
        item.generationTime = 2.5;
        const PersistedGeneratedImage record = item.persistedRecord();
        QCOMPARE(record.styleRawValue, QStringLiteral("wood"));
        QCOMPARE(record.references.first().localURL, QStringLiteral("file:///tmp/A%20B.png"));
        const auto decoded = PersistedGeneratedImage::fromJson(record.toJson());
        QVERIFY(decoded);
        const GalleryImage back = GalleryImage::fromRecord(*decoded);
        // The item has gone to a record, to JSON, back to a record and back to an item by now.
        // Comparing the records at both ends covers all persisted fields at once, so a field that
        // gets lost in one direction shows up here.
        QCOMPARE(back.persistedRecord(), record);
        QCOMPARE(back.referenceImages.first().localURL, item.referenceImages.first().localURL);
        // A reference's id does not survive the trip: the records are equal, yet the restored
        // reference has another id. Code that must find a reference again after a reload has to go
        // by something else, such as its local address.
        QVERIFY(back.referenceImages.first().id != item.referenceImages.first().id);
        QVERIFY(back.hasReferences);

        // Titles are no raw values; an empty output is no URL.
        PersistedGeneratedImage odd = record;
        odd.styleRawValue = "Anime";
        odd.outputURL.clear();
        // Emptying this list alone is enough to turn hasReferences off in the restored item,
        // although the record was made from an item that had it set.
        odd.references.clear();
        const GalleryImage plain = GalleryImage::fromRecord(odd);
        QVERIFY(!plain.style);
        QVERIFY(!plain.outputURL);
        QVERIFY(!plain.hasReferences);
    }

    void generateRequestKeepsItsKeyOrder()
    {
        // The comparison is made on bytes, not on parsed JSON, because the order of the keys is
        // what is tested. QJsonObject keeps its keys sorted, so a body built with it would start
        // with "enhance_prompt" instead of "prompt". Without images both "init_image" and
        // "strength" are left out, rather than sent empty.
        const QByteArray plain =
            "{\"prompt\":\"a \\\"cat\\\"\",\"samples\":1,\"enhance_prompt\":false}";
        QCOMPARE(generateRequestJson("a \"cat\"", {}), plain);
        const QStringList urls{"https://x/1.png", "https://x/2.png"};
        const QByteArray withImages =
            "{\"prompt\":\"p\",\"samples\":1,\"enhance_prompt\":false,"
            "\"init_image\":[\"https://x/1.png\",\"https://x/2.png\"],\"strength\":0.7}";
        QCOMPARE(generateRequestJson("p", urls), withImages);
        QCOMPARE(fetchRequestJson("https://x/job"), QByteArray("{\"url\":\"https://x/job\"}"));
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // Status 0 stands for a request that got no HTTP answer at all. It shares its text with an
        // empty 200 answer and does not get the "HTTP n" wording of the failing statuses.
        QTest::newRow("no HTTP answer")
            << 0 << QByteArray() << "The generation service returned an invalid response.";
        QTest::newRow("500 message") << 500 << j("{'message':'Busy'}") << "Busy";
        QTest::newRow("500 error only") << 500 << j("{'error':'Broken'}") << "Broken";
        // An empty message hides the error; the body is then shown as the text it is.
        QTest::newRow("500 empty message hides error")
            << 500 << j("{'message':'','error':'Broken'}")
            << R"(Generation failed (HTTP 500): {"message":"","error":"Broken"})";
        QTest::newRow("500 text") << 500 << QByteArray("  oops \n")
                                  << "Generation failed (HTTP 500): oops";
        QTest::newRow("502 proxy page")
            << 502 << QByteArray("<html><body><h1>502 Bad Gateway</h1></body></html>\r\n")
            << "Generation failed (HTTP 502): <html><body><h1>502 Bad Gateway</h1></body></html>";
        // The explicit length of 17 takes in the zero byte, at which a bare literal would end.
        // Control bytes count as blanks: the leading escape is trimmed away, the second one
        // becomes the space between "[2J" and "[31m", and the four bytes after "boom" disappear.
        QTest::newRow("500 control bytes")
            << 500 << QByteArray("\x1b[2J\x1b[31mboom\x07\r\x00\x01", 17)
            << "Generation failed (HTTP 500): [2J [31mboom";
        // The limit covers the introduction as well as the body. "Generation failed (HTTP 500): "
        // takes 30 characters, so 30 fewer of the body's are kept than the limit allows, and the
        // ellipsis comes on top. A message from the server has no introduction and may fill the
        // whole limit itself.
        QTest::newRow("500 long text")
            << 500 << QByteArray(600, 'y')
            << QString("Generation failed (HTTP 500): " + QString(600, 'y'))
                       .left(ImageGenerationError::maxServerMessageLength) +
                   QChar(0x2026);
        // The bytes 0xFF and 0xFE cannot occur in UTF-8, so this body is no text. It is dropped
        // whole, including the readable "ok" at its end, and only the status is reported.
        QTest::newRow("500 bytes")
            << 500 << QByteArray("\xff\xfe\x1b\x00ok", 6) << "Generation failed with HTTP 500.";
        QTest::newRow("500 blank")
            << 500 << QByteArray(" \r\n\t") << "Generation failed with HTTP 500.";
        QTest::newRow("500 empty") << 500 << QByteArray() << "Generation failed with HTTP 500.";
        QTest::newRow("200 error envelope") << 200 << j("{'error':'  nope '}") << "nope";
        // A successful status with a body that is no envelope shows the trimmed start of that
        // body, cut at 200 characters: "<html>" has 6, so 194 of the 400 x follow. Neither an
        // introduction nor an ellipsis is added.
        QTest::newRow("200 html") << 200 << ("  <html>" + QByteArray(400, 'x'))
                                  << "<html>" + QString(194, 'x');
        QTest::newRow("200 bytes") << 200 << QByteArray("\xff\xfe\x1b\x00ok", 6)
                                   << "The generation service returned an invalid response.";
        QTest::newRow("200 blank") << 200 << QByteArray("\n  \n")
                                   << "The generation service returned an invalid response.";
        // The server's own message is shown as plain text, and only so long.
        QTest::newRow("500 message with control characters")
            << 500 << j("{'message':'Busy\\u001b[31m\\u0007\\n now\\u0000'}") << "Busy [31m now";
        QTest::newRow("500 long message")
            << 500 << ("{\"message\":\"" + QByteArray(600, 'x') + "\"}")
            << QString(ImageGenerationError::maxServerMessageLength, 'x') + QChar(0x2026);
        QTest::newRow("200 empty")
            << 200 << QByteArray() << "The generation service returned an invalid response.";
        // A false "success" is no error at this stage. The envelope is passed on, and
        // evaluateGenerateEnvelope() turns the same body into "Image generation failed." in
        // jobs().
        QTest::newRow("200 envelope even unsuccessful")
            << 200 << j("{'success':false}") << "<envelope>";
        QTest::newRow("snake-case time is ignored")
            << 200 << j("{'success':true,'data':{'status':'success','generation_time':3}}")
            << "<envelope>";
    }
    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(errorText(evaluateEncryptedAnswer(status, body)), expected);
    }

    void answerTextsAreLookedUp()
    {
        LanguageHandler::shared().setLanguage(QStringLiteral("de"));
        const QString proxy = errorText(evaluateEncryptedAnswer(502, "Bad Gateway"));
        const QString empty = errorText(evaluateEncryptedAnswer(502, QByteArray()));
        // The language is shared by the whole process. Both texts are collected first and English
        // is set again before anything is compared, because a failing QCOMPARE leaves the function
        // at once and would leave the later tests running in German.
        LanguageHandler::shared().setLanguage(QStringLiteral("en"));
        QCOMPARE(proxy, "Generierung fehlgeschlagen (HTTP 502): Bad Gateway");
        QCOMPARE(empty, "Generierung mit HTTP 502 fehlgeschlagen.");
    }

    void jobs_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("finished")
            << j("{'success':true,'data':{'status':'success','id':5,'output':['https://o/1.png']}}")
            << "https://o/1.png";
        // The empty "output" list makes the job fall back on "proxy_links"; it does not count as a
        // missing output.
        QTest::newRow("proxy links")
            << j("{'success':true,'data':{'status':'success','output':[],'proxy_links':['https://p/1.png']}}")
            << "https://p/1.png";
        QTest::newRow("processing")
            << j("{'success':true,'data':{'status':'processing','fetch_result':'https://f/1','eta':30}}")
            << "poll https://f/1";
        QTest::newRow("unsuccessful, no message")
            << j("{'success':false}") << "Image generation failed.";
        QTest::newRow("no data") << j("{'success':true}")
                                 << "The generation service returned an invalid response.";
        QTest::newRow("other status")
            << j("{'success':true,'data':{'status':'failed','message':'Rejected'}}") << "Rejected";
        // The bracket opens an IPv6 host that is never closed, so QUrl cannot parse the link. A
        // finished job with such a link is treated as one without an output.
        QTest::newRow("bad first link")
            << j("{'success':true,'data':{'status':'success','output':['http://[bad']}}")
            << "Image generation did not return an output.";
    }
    void jobs()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        const auto envelope = ModelsLabEnvelope::decode(body);
        QVERIFY(envelope);
        const auto next = evaluateGenerateEnvelope(*envelope);
        QString got;
        // The three alternatives are mapped to one string, with "poll " in front of a fetch
        // address so that it cannot be taken for a finished output. The last std::get throws if
        // the variant holds anything but an error, so a new alternative needs a branch of its own.
        if (const auto *r = std::get_if<ImageGenerationResult>(&next))
            got = r->outputURL.toString();
        else if (const auto *p = std::get_if<PollNeeded>(&next))
            got = "poll " + p->fetchURL;
        else
            got = std::get<ImageGenerationError>(next).localizedDescription();
        QCOMPARE(got, expected);
    }

    void remoteAddresses()
    {
        // The second argument is the backend's own base address, and it decides how strict the
        // check is. Against an https base a plain http link is refused, while a loopback http base
        // may hand out http links to itself. A file: link is refused even then.
        const QUrl remote("https://api.example");
        const QUrl loopback("http://127.0.0.1:18400");
        QVERIFY(isAcceptableRemoteURL(QUrl("https://cdn.example/a.png"), remote));
        QVERIFY(!isAcceptableRemoteURL(QUrl("http://cdn.example/a.png"), remote));
        QVERIFY(isAcceptableRemoteURL(QUrl("http://127.0.0.1:18400/a.png"), loopback));
        QVERIFY(!isAcceptableRemoteURL(QUrl("file:///etc/passwd"), loopback));
        QVERIFY(!isAcceptableRemoteURL(QUrl("https:///nohost"), remote));
    }

    void intake_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected"); // mime type, or the error text
        const QByteArray png = pngBytes();
        // A PNG ends at its own end marker, so zeros after it change the file's size but not the
        // picture. The padding brings the file to exactly the limit here and to one byte more in
        // the next row, which puts the border between the two.
        QTest::newRow("exactly 20 MB")
            << "big.png" << (png + QByteArray(maxReferenceFileBytes - png.size(), '\0'))
            << "image/png";
        QTest::newRow("one byte more")
            << "bigger.png" << (png + QByteArray(maxReferenceFileBytes - png.size() + 1, '\0'))
            << "Each reference image must be 20 MB or smaller.";
        QTest::newRow("pdf") << "doc.pdf" << QByteArray("%PDF-1.4\n%%EOF\n")
                             << "Only image files are supported.";
        // The name gets this file past the type check, so it is the decoding that fails, with a
        // different text from the PDF's. The next row is the reverse: without an extension, the
        // content alone identifies the PNG.
        QTest::newRow("text named png")
            << "fake.png" << QByteArray("not a picture") << "Unable to read the selected image.";
        QTest::newRow("png without extension") << "picture" << png << "image/png";
        QTest::newRow("upper-case extension") << "Photo.JPG" << [] {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::blue);
            return TestSupport::encodedImage(image, "JPG");
        }() << "image/jpeg";
    }
    void intake()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const QString path = write(m_dir.filePath(name), bytes);
        QVERIFY(!path.isEmpty());
        const auto outcome = prepareReferenceImage(path);
        if (const auto *error = std::get_if<ImageGenerationError>(&outcome)) {
            QCOMPARE(error->localizedDescription(), expected);
            return;
        }
        const ReferenceImage reference = std::get<ReferenceImage>(outcome);
        QCOMPARE(reference.mimeType, expected);
        QCOMPARE(reference.fileName, name);
        const QFileInfo stored(reference.fileURL.toLocalFile());
        QVERIFY(stored.exists());
        QVERIFY(stored.absolutePath().endsWith("/Mirelo/ImageGeneration"));
        // Comparing the name with its own upper-case form shows that it has no lower-case letters,
        // without knowing the name itself. The picked file's name lives on only in
        // reference.fileName.
        QCOMPARE(stored.completeBaseName(), stored.completeBaseName().toUpper());
        const QString suffix = QFileInfo(name).suffix();
        // The suffix is kept as it was typed, so "Photo.JPG" is stored with "JPG". A file without
        // one gets "png".
        QCOMPARE(stored.suffix(), suffix.isEmpty() ? QStringLiteral("png") : suffix);
        QCOMPARE(stored.size(), qint64(bytes.size()));
    }

    void storedReferences()
    {
        GalleryReferenceImage none;
        QCOMPARE(std::get<ImageGenerationError>(makeReferenceImage(none)).errorCase(),
                 Case::unreadableImage);
        const QString path = write(m_dir.filePath("kept.png"), pngBytes());
        GalleryReferenceImage stored;
        stored.localURL = QUrl::fromLocalFile(path);
        const auto rebuilt = makeReferenceImage(stored);
        // An existing file is used where it is: the rebuilt reference has the stored address, not
        // that of a new copy. Once the file is gone the error is a different case from that of an
        // item which never had an address.
        QCOMPARE(std::get<ReferenceImage>(rebuilt).fileURL, *stored.localURL);
        QVERIFY(QFile::remove(path));
        QCOMPARE(std::get<ImageGenerationError>(makeReferenceImage(stored)).errorCase(),
                 Case::other);
    }

    void baseNames_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("expected");
        // The outer spaces are trimmed and the exclamation mark is dropped. Each inner space
        // becomes a hyphen of its own, so the two spaces before "cat" give two hyphens.
        QTest::newRow("spaces and punctuation") << "  A red  cat!"
                                                << "A-red--cat";
        QTest::newRow("only punctuation") << "?!..."
                                          << "mirelo-image";
        QTest::newRow("emoji only")
            << QString::fromUtf8("👩‍👩‍👧🇩🇪") << "mirelo-image";
        QTest::newRow("60 letters") << QString(60, 'a') << QString(42, 'a');
        QTest::newRow("other scripts")
            << QString::fromUtf8("東京の夜 ١٢") << QString::fromUtf8("東京の夜-١٢");
        QTest::newRow("combining marks stay whole")
            << QString::fromUtf8("Cafe\u0301 au lait") << QString::fromUtf8("Cafe\u0301-au-lait");
        // The cut comes before the emoji is dropped. The first 42 graphemes are 41 times "é" and
        // the emoji, and removing the emoji leaves 41. In the opposite order the "t" of "tail"
        // would have moved up into the 42nd place.
        QTest::newRow("42 graphemes, not code units")
            << (QString::fromUtf8("é").repeated(41) + QString::fromUtf8("😀") + "tail")
            << QString::fromUtf8("é").repeated(41);
    }
    void baseNames()
    {
        QFETCH(QString, prompt);
        QFETCH(QString, expected);
        QCOMPARE(baseFileName(itemWith(prompt)), expected);
    }

    void extensions()
    {
        // The extension is taken from the path, so the query is no part of it, and its letter case
        // is kept. An address without an extension and an item without an address both fall back
        // to "jpg".
        QCOMPARE(fileExtension(itemWith("x", "https://o/a.JPEG?x=1")), QStringLiteral("JPEG"));
        QCOMPARE(fileExtension(itemWith("x", "https://o/a")), QStringLiteral("jpg"));
        QCOMPARE(fileExtension(itemWith("x")), QStringLiteral("jpg"));
        QCOMPARE(sniffImageExtension(pngBytes()), std::optional<QString>("png"));
        QCOMPARE(sniffImageExtension(QByteArray("\xFF\xD8\xFF\xE0", 4)),
                 std::optional<QString>("jpg"));
        QCOMPARE(sniffImageExtension(QByteArray("\xFF\xD8\xFF", 3)), std::nullopt);
        QCOMPARE(sniffImageExtension("GIF89a"), std::optional<QString>("gif"));
        QCOMPARE(sniffImageExtension("RIFF\0\0\0\0WEBP"), std::nullopt); // 12 bytes needed
        // Giving the length keeps the four zero bytes between the two marks. The bare literal one
        // check earlier ends at the first zero and leaves only the 4 bytes "RIFF".
        QCOMPARE(sniffImageExtension(QByteArray("RIFF\0\0\0\0WEBP", 12)),
                 std::optional<QString>("webp"));
        QCOMPARE(sniffImageExtension("hello world!"), std::nullopt);
    }
};

LANTERNFOX_TEST_MAIN(TestImageGenerationAPI)
#include "tst_ImageGenerationAPI.moc"
