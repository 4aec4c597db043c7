// Reading image files: the Qt formats, HEIC through libheif, and whatever is not a picture.
#include "EncodedImage.h"
#include "HeicImages.h"
#include "TestEnvironment.h"
#include "platform/ImageFileReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    return TestSupport::encodedImage(image, format);
}

} // namespace

// Each data row goes through the reader three ways: the size alone from a file, the picture from
// that file, and the picture from the bytes in memory. The three must agree on whether it is a
// picture and how large it is. The folder is shared by all tests and removed with the test object.
class TestImageFileReader : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void readsEachFormat_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // An invalid size marks a row whose bytes are no picture; the test derives both null
        // checks from it.
        QTest::addColumn<QSize>("size");
        QImage picture(24, 16, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QTest::newRow("png") << encoded(picture, "PNG") << QSize(24, 16);
        QTest::newRow("jpeg") << encoded(picture, "JPEG") << QSize(24, 16);
        const QByteArray heic = TestSupport::heicOf(picture);
        if (!heic.isEmpty()) // only where libheif has an encoder
            QTest::newRow("heic") << heic << QSize(24, 16);
        QTest::newRow("text") << QByteArray("not a picture at all") << QSize();
        QTest::newRow("empty") << QByteArray() << QSize();
    }
    void readsEachFormat()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        // The file is named after the row, "png" or "heic", with no extension, so the format has
        // to be told from the content.
        QFile file(m_dir.filePath(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes the buffer; without it the reader could find the file short.
        file.close();
        // A missing answer becomes QSize(), which is what the rows without a picture expect.
        QCOMPARE(ImageFileReader::pixelSize(file.fileName()).value_or(QSize()), size);
        // What is no picture decodes to a null image.
        const QImage fromFile = ImageFileReader::decodeFile(file.fileName());
        const QImage fromData = ImageFileReader::decodeData(bytes);
        QCOMPARE(fromFile.isNull(), !size.isValid());
        QCOMPARE(fromData.isNull(), !size.isValid());
        if (size.isValid()) {
            QCOMPARE(fromFile.size(), size);
            QCOMPARE(fromData.size(), size);
        }
    }

    void aMissingFileIsNoImage()
    {
        const QString path = m_dir.filePath("gone.png");
        // No size at all is expected here, not an optional that holds an invalid size.
        QVERIFY(!ImageFileReader::pixelSize(path));
        QVERIFY(ImageFileReader::decodeFile(path).isNull());
    }
};

LANTERNFOX_TEST_MAIN(TestImageFileReader)
#include "tst_ImageFileReader.moc"
