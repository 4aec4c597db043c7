/*
 * Checks how a picked file becomes an upload: its type is resolved from the name, its bytes are
 * sniffed, its limits are tested, and it ends as an unchanged private copy, a converted JPEG or an
 * error. Helpers build images, PDFs and padded files in memory; write() puts them into a temporary
 * folder and prepare() runs the service on them with the standard writer. Tests that may refuse a
 * file count the private copies before and after, as the attachments folder is shared by the whole
 * run. The last tests cover the JPEG and resizing helpers and preparation in the background.
 */
#include "EncodedImage.h"
#include "HeicImages.h"
#include "MissingFeatureModules.h"
#include "TestEnvironment.h"
#include "composer/AttachmentPreparationService.h"
#include "platform/FileWriter.h"
#include "platform/ImageFileReader.h"
#include "shell/LanguageHandler.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

using Service = AttachmentPreparationService;
using Case = AttachmentUploadError::Case;
using TestSupport::encodedImage;

namespace {

// Fails each write with a fixed text and touches no file, so a test can tell whether the writer's
// own words reach the caller.
class RefusingWriter : public FileWriter {
public:
    bool writeFileExplaining(const QString &, const QByteArray &, QString &error) override
    {
        error = QStringLiteral("No space left on device");
        return false;
    }
};

// Red runs from 0 in the first column to 255 in the last, green follows the row and blue is
// constant. The smooth picture compresses well, and the known red values let a test check colours
// after a conversion. The max() avoids a division by zero for a width of 1.
QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / std::max(1, width - 1), y % 256, 90));
    return image;
}

// Random pixels barely compress, so the encoded size depends clearly on the dimensions. The
// picture differs from run to run, so tests may compare sizes and encodings of the same image but
// not rely on given pixels.
QImage noise(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    auto *random = QRandomGenerator::global();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, random->generate() | 0xff000000u);
    // The mask on each pixel sets its top byte to 0xff, which is what an RGB32 image expects
    // there.
    return image;
}

// Draws the page number on each page, in memory.
QByteArray pdfWithPages(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer starts with its first page already open, so a new one is due only from the
        // second round on: 3 pages need 2 calls.
        if (i > 0)
            writer.newPage();
        painter.drawText(100, 100, QString::number(i + 1));
    }
    // Ending the painter finishes the document. Without it the bytes would be returned before the
    // closing part of the PDF had reached the buffer.
    painter.end();
    return bytes;
}

// Brings a file to an exact byte size by adding zeros after its content, so it remains the same
// image or PDF. This is how the tests hit a limit to the byte. A size equal to the content adds
// nothing; a smaller one ends the run, since the test would no longer measure what it says.
QByteArray padded(QByteArray bytes, qint64 size)
{
    if (bytes.size() > size)
        qFatal("fixture larger than its padded size");
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

// Gives empty bytes when the file cannot be opened, which then fails the comparison with the
// expected content.
QByteArray readAll(const QUrl &url)
{
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

// Each private slot is a test. One whose name ends in _data fills a table, and Qt Test runs the
// slot of the same name once for each row of it.
class TestAttachmentPreparationService : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Apart from m_dir, so that converted files do not mix with the fixtures. Both folders are
    // removed when the test object goes.
    QTemporaryDir m_temp;

    // Writes a fixture and returns its URL. An existing file of that name is overwritten, which
    // lets several rows share a name such as "a.txt". A failed write ends the run rather than
    // letting a test go on with a broken fixture.
    QUrl write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write fixture %s", qPrintable(path));
        return QUrl::fromLocalFile(path);
    }
    // The number of files in the attachments folder, or 0 while the folder does not exist. Only
    // differences are meaningful, because accepted files of earlier tests stay there.
    int privateCopies() const
    {
        return int(QDir(Service::attachmentsFolder()).entryList(QDir::Files).size());
    }
    // The usual way in; only failedWriteOfTheConvertedImage() hands the service another writer.
    Service::Result prepare(const QUrl &url)
    {
        return Service::prepare(url, *FileWriter::standard());
    }

private slots:
    void initTestCase()
    {
        // Converted JPEGs land in the temporary folder; keep them in this run's own.
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        // Confirms that Qt follows the variable just set. If it does not, Qt Test skips the test
        // functions, so no converted file lands elsewhere.
        QCOMPARE(QDir::tempPath(), QDir(m_temp.path()).canonicalPath());
    }
    void init() { TestSupport::failOnAnyWarning(); }

    // The cases travel through the table as int and are cast back in errorTexts().
    void errorTexts_data()
    {
        QTest::addColumn<int>("errorCase");
        QTest::addColumn<QString>("text");
        QTest::newRow("invalidFileType") << int(Case::invalidFileType) << "Unsupported file type.";
        QTest::newRow("invalidPresignedURL")
            << int(Case::invalidPresignedURL) << "Unable to upload file.";
        QTest::newRow("uploadFailed")
            << int(Case::uploadFailed) << "File upload failed. Please try again.";
        QTest::newRow("fileTooLarge") << int(Case::fileTooLarge) << "File is too large for upload.";
        QTest::newRow("corruptedFile")
            << int(Case::corruptedFile) << "The selected file appears to be corrupted.";
        QTest::newRow("unsupportedImageFormat")
            << int(Case::unsupportedImageFormat) << "Unsupported image format.";
        QTest::newRow("pdfTooManyPages")
            << int(Case::pdfTooManyPages) << "A maximum of 600 PDF pages may be provided.";
    }
    void errorTexts()
    {
        QFETCH(int, errorCase);
        QFETCH(QString, text);
        QCOMPARE(AttachmentUploadError(Case(errorCase)).localizedDescription(), text);
        // These two errors carry a text given by their creator and must return it unchanged.
        QCOMPARE(AttachmentUploadError::presignRequestFailed(QStringLiteral("No quota"))
                     .localizedDescription(),
                 QStringLiteral("No quota"));
        QCOMPARE(
            AttachmentUploadError::systemError(QStringLiteral("Disk full")).localizedDescription(),
            QStringLiteral("Disk full"));
    }

    // Texts the code hands to a view for look-up (here the upload errors) are in the tables.
    void uploadErrorsAreTranslated()
    {
        // The tables are keyed by language, and each language's table by the English text. With no
        // German table value() gives an empty one, and the first look-up fails.
        const LanguageHandler::Table german =
            LanguageHandler::loadTables(LanguageHandler::shippedTableFolder()).value("de");
        using Case = AttachmentUploadError::Case;
        // Lists the cases with a fixed text. The errors that carry a text from elsewhere are left
        // out, as there is no fixed key to look up.
        for (const Case c : {Case::invalidFileType, Case::invalidPresignedURL, Case::uploadFailed,
                             Case::fileTooLarge, Case::corruptedFile, Case::unsupportedImageFormat,
                             Case::pdfTooManyPages}) {
            const QString text = AttachmentUploadError(c).localizedDescription();
            QVERIFY2(german.contains(text), qPrintable(text));
        }
    }

    // Case is ignored, both HEIC spellings give image/heif, and a name with nothing before its
    // only dot counts as having no extension.
    void resolvesTypeFromTheNameOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type"); // empty: unsupported
        QTest::newRow("jpg upper case") << "PHOTO.JPG"
                                        << "image/jpeg";
        QTest::newRow("png") << "a.png"
                             << "image/png";
        QTest::newRow("heic lower-cased") << "a.HEIC"
                                          << "image/heif";
        QTest::newRow("heif") << "a.heif"
                              << "image/heif";
        QTest::newRow("webp") << "a.webp"
                              << "image/webp";
        QTest::newRow("pdf") << "a.pdf"
                             << "application/pdf";
        QTest::newRow("plain text") << "notes.txt"
                                    << "text/plain";
        QTest::newRow("no extension") << "README"
                                      << "";
        QTest::newRow("hidden file") << ".jpg"
                                     << "";
        QTest::newRow("unknown extension") << "data.zzq"
                                           << "";
    }
    void resolvesTypeFromTheNameOnly()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        // The bytes are a PNG whatever the name says: only the name counts here.
        const QUrl url = write(name, encodedImage(gradient(4, 4), "png"));
        const AttachmentResult<QString> result = Service::resolveMimeType(url);
        // An empty type in the table stands for a refusal, so the kind of error is checked instead
        // of a value.
        if (type.isEmpty()) {
            QVERIFY(!result.ok());
            QCOMPARE(result.error().errorCase(), Case::invalidFileType);
        } else {
            QVERIFY(result.ok());
            QCOMPARE(result.value(), type);
        }
    }

    void privateCopyIsNamedByUuidAndKeepsTheBytes()
    {
        const QByteArray bytes("some text\n");
        // Copying needs no image or PDF: any bytes are taken as they are, here plain text.
        const QUrl copy = Service::storeAttachmentFileLocally(write("notes.txt", bytes)).value();
        const QFileInfo info(copy.toLocalFile());
        QCOMPARE(info.absolutePath(),
                 QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                     "/Brindle/Attachments");
        // The name is an upper-case UUID followed by the extension of the source file; nothing
        // else of the original name is kept.
        QVERIFY(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"
                                   "\\.txt$")
                    .match(info.fileName())
                    .hasMatch());
        QCOMPARE(readAll(copy), bytes);

        // Without an extension on the source the copy must not end in a lone dot.
        const QUrl bare = Service::storeAttachmentFileLocally(write("Makefile", bytes)).value();
        QVERIFY(!bare.fileName().contains('.'));
    }

    // Pairs of rows sit on either side of the shortest head that is recognised: 4 bytes for JPEG
    // and 12 for WebP.
    void sniffing_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("type"); // empty: none
        QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1a\n", 8) << "image/png";
        QTest::newRow("jpeg") << QByteArray("\xFF\xD8\xFF\xE0", 4) << "image/jpeg";
        // The bytes are the start of a JPEG, yet three are too few to be accepted.
        QTest::newRow("jpeg of three bytes") << QByteArray("\xFF\xD8\xFF", 3) << "";
        QTest::newRow("gif") << QByteArray("GIF89a") << "image/gif";
        // The length is passed because the head contains zero bytes; without it the array would
        // stop after "RIFF". The four bytes in the middle are the size field of the container and
        // do not matter here.
        QTest::newRow("webp") << QByteArray("RIFF\0\0\0\0WEBP", 12) << "image/webp";
        QTest::newRow("riff of eleven bytes") << QByteArray("RIFF\0\0\0\0WEB", 11) << "";
        // RIFF is a container for several formats, so the name at offset 8 has to be checked too.
        QTest::newRow("riff wave") << QByteArray("RIFF\0\0\0\0WAVE", 12) << "";
        QTest::newRow("text") << QByteArray("hello world") << "";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void sniffing()
    {
        QFETCH(QByteArray, head);
        QFETCH(QString, type);
        // The fixture has no extension, so the type can come only from the bytes. No type is
        // turned into an empty string to compare with the table.
        const std::optional<QString> sniffed = Service::sniffImageMimeType(write("sniff", head));
        QCOMPARE(sniffed.value_or(QString()), type);
    }

    // The name gets the file past the type check, but the sniffed bytes decide the type that is
    // reported, and the extension is changed to agree with it.
    void pngNamedJpgKeepsItsBytesUnderAPngName()
    {
        const QByteArray png = encodedImage(gradient(40, 30), "png");
        const Service::Result result = prepare(write("holiday.jpg", png));
        QVERIFY(result.ok());
        QCOMPARE(result.value().mimeType, QStringLiteral("image/png"));
        QCOMPARE(result.value().fileName, QStringLiteral("holiday.png"));
        QVERIFY(!result.value().isConvertedTemporaryFile);
        // Cutting off the last part of the path leaves the folder: the file is a private copy, not
        // a temporary conversion.
        QCOMPARE(result.value().fileURL.toLocalFile().section('/', 0, -2),
                 Service::attachmentsFolder());
        QCOMPARE(readAll(result.value().fileURL), png);
    }

    // Formats that are uploaded as they are when they are within the limits.
    void passthroughFormats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("type");
        const QImage image = gradient(20, 10);
        QTest::newRow("webp") << "a.webp" << encodedImage(image, "webp") << "image/webp";
        // Qt reads GIF but cannot write it: a 1x1 GIF by hand.
        const QByteArray gif("GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0!\xf9\x04\x01\0\0\0\0"
                             ",\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;",
                             43);
        QTest::newRow("gif") << "a.gif" << gif << "image/gif";
        QTest::newRow("jpeg") << "a.jpeg" << encodedImage(image, "jpeg") << "image/jpeg";
    }
    // Comparing the bytes, and not just the picture, shows that the file was copied; encoding a
    // JPEG again would change it.
    void passthroughFormats()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, type);
        const Service::Result result = prepare(write(name, bytes));
        QVERIFY(result.ok());
        QCOMPARE(result.value().mimeType, type);
        QCOMPARE(result.value().fileName, name);
        QCOMPARE(readAll(result.value().fileURL), bytes);
    }

    // The limit is inclusive. One byte more does not refuse an image but sends it through the JPEG
    // conversion.
    void byteLimitOfImages()
    {
        const QByteArray png = encodedImage(gradient(64, 64), "png");
        const Service::Result exact =
            prepare(write("exact.png", padded(png, Service::imageByteLimit)));
        QVERIFY(exact.ok());
        QVERIFY(!exact.value().isConvertedTemporaryFile);
        QCOMPARE(QFileInfo(exact.value().fileURL.toLocalFile()).size(), Service::imageByteLimit);

        // The excess is only padding, which does not survive decoding, so the new JPEG fits
        // easily.
        const Service::Result over =
            prepare(write("over.png", padded(png, Service::imageByteLimit + 1)));
        QVERIFY(over.ok());
        // Refers into the result above, so it is valid only as long as that result lives.
        const PreparedAttachmentFile &file = over.value();
        QVERIFY(file.isConvertedTemporaryFile);
        QCOMPARE(file.mimeType, QStringLiteral("image/jpeg"));
        QCOMPARE(file.fileName, QStringLiteral("over.jpg"));
        const QFileInfo info(file.fileURL.toLocalFile());
        // A converted file goes to the temporary folder set in initTestCase(), whereas a file kept
        // as it is goes to the attachments folder.
        QCOMPARE(info.absolutePath(), QDir::tempPath());
        // The name is a 36-character UUID, then 8 hex digits, then the fixed ending.
        QVERIFY(QRegularExpression("^[0-9A-F-]{36}-[0-9A-F]{8}-converted\\.jpg$")
                    .match(info.fileName())
                    .hasMatch());
        // The picture keeps its dimensions, since a new encoding alone was enough to get under the
        // limit.
        QCOMPARE(ImageFileReader::decodeFile(info.filePath()).size(), QSize(64, 64));
    }

    // Unlike images, these files cannot be made smaller, so one byte too many refuses them. Text
    // shares the limit of images and PDFs have a larger one.
    void byteLimitOfOtherFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        // One small PDF serves both rows; the zeros added after its end leave it readable.
        const QByteArray pdf = pdfWithPages(1);
        QTest::newRow("text at 10 MiB")
            << "a.txt" << QByteArray(Service::imageByteLimit, 'a') << true;
        QTest::newRow("text over 10 MiB")
            << "a.txt" << QByteArray(Service::imageByteLimit + 1, 'a') << false;
        QTest::newRow("pdf at 25 MiB") << "a.pdf" << padded(pdf, Service::pdfByteLimit) << true;
        QTest::newRow("pdf over 25 MiB")
            << "a.pdf" << padded(pdf, Service::pdfByteLimit + 1) << false;
    }
    void byteLimitOfOtherFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        const int copiesBefore = privateCopies();
        const Service::Result result = prepare(write(name, bytes));
        QCOMPARE(result.ok(), accepted);
        // An accepted file adds one private copy and a refused one adds none.
        QCOMPARE(privateCopies(), copiesBefore + (accepted ? 1 : 0));
        if (accepted)
            QCOMPARE(QFileInfo(result.value().fileURL.toLocalFile()).size(), bytes.size());
        else
            QCOMPARE(result.error().localizedDescription(),
                     QStringLiteral("File is too large for upload."));
    }

    // A side of 7999 pixels is the longest that passes unchanged. At 8000 the image is scaled down
    // and becomes a JPEG, even though its byte size is small.
    void dimensionLimit()
    {
        const QByteArray wide = encodedImage(gradient(7999, 2), "png");
        const Service::Result within = prepare(write("within.png", wide));
        QVERIFY(within.ok());
        QVERIFY(!within.value().isConvertedTemporaryFile);
        QCOMPARE(readAll(within.value().fileURL), wide);

        const Service::Result over =
            prepare(write("over.png", encodedImage(gradient(8000, 2), "png")));
        QVERIFY(over.ok());
        QVERIFY(over.value().isConvertedTemporaryFile);
        QCOMPARE(over.value().mimeType, QStringLiteral("image/jpeg"));
        QCOMPARE(over.value().fileName, QStringLiteral("over.jpg"));
        // The long side comes down to 7999. The short one would be 2 x 7999 / 8000 = 1.99975 and
        // is rounded to 2, so it does not lose a row.
        QCOMPARE(ImageFileReader::pixelSize(over.value().fileURL.toLocalFile()),
                 std::optional<QSize>(QSize(7999, 2)));
        // The check looks at the height as well as the width.
        QVERIFY(Service::imageExceedsDimensionLimit(
            write("tall.png", encodedImage(gradient(2, 8000), "png"))));
    }

    // Image formats that are converted whatever their size.
    void otherImageFormatsBecomeJpeg_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expectedName");
        const QImage image = gradient(48, 32);
        QTest::newRow("tiff") << "scan.tiff" << encodedImage(image, "tiff") << "scan.jpg";
        QTest::newRow("bmp") << "old.bmp" << encodedImage(image, "bmp") << "old.jpg";
        // Empty when no HEIC image could be produced here; the row is then left out instead of
        // failing.
        const QByteArray heic = TestSupport::heicOf(image, 80);
        if (!heic.isEmpty())
            QTest::newRow("heic") << "IMG_0001.HEIC" << heic << "IMG_0001.jpg";
    }
    void otherImageFormatsBecomeJpeg()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expectedName);
        const QUrl url = write(name, bytes);
        // Checks the fixture itself first, so that a reader that cannot handle the format is not
        // mistaken for a failed conversion.
        QCOMPARE(ImageFileReader::pixelSize(url.toLocalFile()),
                 std::optional<QSize>(QSize(48, 32)));
        const Service::Result result = prepare(url);
        QVERIFY(result.ok());
        QCOMPARE(result.value().mimeType, QStringLiteral("image/jpeg"));
        QCOMPARE(result.value().fileName, expectedName);
        QVERIFY(result.value().isConvertedTemporaryFile);
        const QImage converted = ImageFileReader::decodeData(readAll(result.value().fileURL));
        // Well within the limits, so the picture is encoded anew but not scaled.
        QCOMPARE(converted.size(), QSize(48, 32));
        // Colours survive the conversion (a gradient from dark to bright red).
        QVERIFY(qRed(converted.pixel(47, 16)) > 200);
        // The gradient has red 0 in column 0 and 47 * 255 / 47 = 255 in column 47. The wide bounds
        // leave room for what JPEG changes.
        QVERIFY(qRed(converted.pixel(0, 16)) < 60);
    }

    // 600 pages are still accepted and 601 are not.
    void pdfPageLimit_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("error"); // empty: accepted
        QTest::newRow("one page") << 1 << "";
        QTest::newRow("600 pages") << 600 << "";
        QTest::newRow("601 pages") << 601 << "A maximum of 600 PDF pages may be provided.";
    }
    void pdfPageLimit()
    {
        QFETCH(int, pages);
        QFETCH(QString, error);
        const int copiesBefore = privateCopies();
        const Service::Result result = prepare(write("doc.pdf", pdfWithPages(pages)));
        QCOMPARE(result.ok(), error.isEmpty());
        // Pages are judged without leaving a copy behind: the folder gains a file only when the
        // document is accepted.
        QCOMPARE(privateCopies(), copiesBefore + (result.ok() ? 1 : 0));
        if (result.ok()) {
            QCOMPARE(result.value().mimeType, QStringLiteral("application/pdf"));
            QCOMPARE(result.value().fileName, QStringLiteral("doc.pdf"));
        } else {
            QCOMPARE(result.error().localizedDescription(), error);
        }
    }

    // Each row fails at a different point: the missing extension by name alone, the others through
    // their content.
    void refusedFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QByteArray brokenPng = encodedImage(gradient(32, 32), "png");
        // The first 60 bytes keep the PNG signature and the header chunk, which take up 33. The
        // file is therefore still recognised as a PNG, and the damage shows only in the data after
        // them.
        brokenPng = brokenPng.left(60) + QByteArray(300, 'x');
        QTest::newRow("no extension") << "README" << QByteArray("text") << "Unsupported file type.";
        QTest::newRow("empty image")
            << "empty.png" << QByteArray() << "The selected file appears to be corrupted.";
        QTest::newRow("png with damaged data")
            << "broken.png" << brokenPng << "The selected file appears to be corrupted.";
        QTest::newRow("not a pdf") << "fake.pdf" << QByteArray("not a pdf")
                                   << "The selected file appears to be corrupted.";
        // The length is given because of the zero byte in the head. The start marks a TIFF, but
        // what follows is no image.
        QTest::newRow("tiff that does not decode") << "bad.tiff" << QByteArray("II*\0garbage", 11)
                                                   << "The selected file appears to be corrupted.";
    }
    void refusedFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const int copiesBefore = privateCopies();
        const Service::Result result = prepare(write(name, bytes));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().localizedDescription(), error);
        // A refused file leaves no private copy behind.
        QCOMPARE(privateCopies(), copiesBefore);
    }

    // The error column holds only the beginning of the message, since the rest depends on the
    // reader.
    void aMissingReaderIsSaidNotBlamedOnTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("pdf") << "doc.pdf" << pdfWithPages(1) << "PDF files cannot be read here: ";
        const QByteArray heic = TestSupport::heicOf(gradient(40, 30));
        if (!heic.isEmpty())
            QTest::newRow("heic") << "photo.heic" << heic << "HEIF images cannot be read here: ";
    }
    void aMissingReaderIsSaidNotBlamedOnTheFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        // Written before the readers are taken away, so only the preparation meets their absence.
        const QUrl file = write(name, bytes);
        const int copiesBefore = privateCopies();
        {
            // The readers are missing as long as this object lives; the end of the block brings
            // them back.
            TestSupport::MissingFeatureModules missing;
            const Service::Result result = prepare(file);
            QVERIFY(!result.ok());
            // A system error, not corruptedFile: the user must not be told that a good file is
            // broken.
            QCOMPARE(result.error().errorCase(), Case::systemError);
            QVERIFY2(result.error().localizedDescription().startsWith(error),
                     qPrintable(result.error().localizedDescription()));
            QCOMPARE(privateCopies(), copiesBefore);
        }
        // The same file once the reader is there again.
        QVERIFY(prepare(file).ok());
    }

    // An empty text file is still valid text, whereas an empty image is refused as corrupted.
    void emptyTextFileIsAccepted()
    {
        const Service::Result result = prepare(write("empty.txt", {}));
        QVERIFY(result.ok());
        QCOMPARE(result.value().mimeType, QStringLiteral("text/plain"));
    }

    void unreadablePathsReportTheFileSystemError_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
        QTest::newRow("dangling link") << "link";
    }
    void unreadablePathsReportTheFileSystemError()
    {
        QFETCH(QString, kind);
        // The .png ending gets the path past the type check, so the failure comes from opening it.
        const QString path = m_dir.filePath(kind + ".png");
        if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(QFile::link(m_dir.filePath("nowhere.png"), path));
        // Neither a folder nor a link to nothing can be read as a file, and both give the same
        // message with the full path in it.
        const Service::Result result = prepare(QUrl::fromLocalFile(path));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().errorCase(), Case::systemError);
        QCOMPARE(result.error().localizedDescription(), "Cannot open " + path + " for input");
    }

    void failedWriteOfTheConvertedImage()
    {
        RefusingWriter refusing;
        // A TIFF has to be converted, which forces a write through the given writer. Its error
        // text must come back as a system error.
        const Service::Result result =
            Service::prepare(write("scan.tif", encodedImage(gradient(8, 8), "tiff")), refusing);
        QVERIFY(!result.ok());
        QCOMPARE(result.error().errorCase(), Case::systemError);
        QCOMPARE(result.error().localizedDescription(), QStringLiteral("No space left on device"));
    }

    // Follows makeJPEGData() from a limit that the first encoding meets to one that no encoding
    // can meet.
    void jpegLadder()
    {
        const QImage image = noise(64);
        // A roomy limit: the first encoding is taken, at full size.
        const std::optional<QByteArray> first = Service::makeJPEGData(image, 1 << 20);
        QVERIFY(first);
        // Equal bytes show that the first attempt is made at quality 82 and without scaling.
        QCOMPARE(*first, encodedImage(image, "jpeg", 82));

        // Nothing fits: four passes at 0.78 steps, and the smallest attempt comes back.
        const std::optional<QByteArray> smallest = Service::makeJPEGData(image, 10);
        QVERIFY(smallest);
        // The result may be larger than the limit, so a caller that must stay under it has to
        // check the size itself.
        QVERIFY(smallest->size() > 10);
        const QImage last = ImageFileReader::decodeData(*smallest);
        // Each step is rounded: 64 x 0.78 = 49.92 gives 50, 50 x 0.78 = 39, and 39 x 0.78 = 30.42
        // gives 30.
        QCOMPARE(last.size(), QSize(30, 30)); // 64 -> 50 -> 39 -> 30
        QVERIFY(smallest->size() < first->size());

        // An image without pixels gives no value at all, unlike one that is merely too large.
        QVERIFY(!Service::makeJPEGData(QImage(), 100));
    }

    void resizing()
    {
        const QImage image = gradient(100, 10);
        // A factor of zero or below gives a null image.
        QVERIFY(Service::resizedImage(image, 0).isNull());
        QVERIFY(Service::resizedImage(image, -1).isNull());
        QCOMPARE(Service::resizedImage(image, 0.5).size(), QSize(50, 5));
        // 100 x 0.001 and 10 x 0.001 are both below one pixel, so each side is held at 1.
        QCOMPARE(Service::resizedImage(image, 0.001).size(), QSize(1, 1));
    }

    void backgroundPreparationAnswersOnTheMainThreadWithItsToken()
    {
        Service service;
        QThread *mainThread = QThread::currentThread();
        bool onMainThread = true;
        // Keyed by token, because the two answers may arrive in either order.
        QHash<quint64, Service::Result> results;
        connect(&service, &Service::prepared, this,
                [&](quint64 token, const Service::Result &result) {
                    onMainThread = onMainThread && QThread::currentThread() == mainThread;
                    results.insert(token, result);
                });
        // One file that will be accepted and one refused for its missing extension, so that a
        // mix-up of the tokens would show.
        const quint64 first = service.prepareInBackground(write("a.txt", "a"));
        const quint64 second = service.prepareInBackground(write("README", "b"));
        QVERIFY(first != second);
        // The answers arrive through the event loop, which this keeps running until both are
        // there.
        QTRY_COMPARE(results.size(), 2);
        QVERIFY(onMainThread);
        // The fallback is a failed result with an error that neither file produces, so a missing
        // token fails the check instead of passing by chance.
        QVERIFY(results.value(first, Case::uploadFailed).ok());
        QCOMPARE(results.value(second, Case::uploadFailed).error().errorCase(),
                 Case::invalidFileType);
    }
};

// The moc output follows because the test class is defined in this source file.
LANTERNFOX_TEST_MAIN(TestAttachmentPreparationService)
#include "tst_AttachmentPreparationService.moc"
