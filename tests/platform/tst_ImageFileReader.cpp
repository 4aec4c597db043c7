// Reading image files: the Qt formats, HEIC through libheif, and whatever is not a picture.
#include "TestEnvironment.h"
#include "platform/ImageFileReader.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <libheif/heif.h>

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray heicOf(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    QByteArray out;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
        heif_error_Ok) {
        heif_image *heifImage = nullptr;
        heif_image_create(image.width(), image.height(), heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, &heifImage);
        heif_image_add_plane(heifImage, heif_channel_interleaved, image.width(), image.height(), 8);
        int stride = 0;
        uint8_t *plane = heif_image_get_plane(heifImage, heif_channel_interleaved, &stride);
        for (int y = 0; y < image.height(); ++y)
            memcpy(plane + y * stride, image.constScanLine(y), size_t(image.width()) * 3);
        if (heif_context_encode_image(context, heifImage, encoder, nullptr, nullptr).code ==
            heif_error_Ok) {
            heif_writer writer{1, [](heif_context *, const void *data, size_t size, void *target) {
                                   static_cast<QByteArray *>(target)->append(
                                       static_cast<const char *>(data), qsizetype(size));
                                   return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                               }};
            heif_context_write(context, &writer, &out);
        }
        heif_image_release(heifImage);
        heif_encoder_release(encoder);
    }
    heif_context_free(context);
    return out;
}

} // namespace

class TestImageFileReader : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void readsEachFormat_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QImage picture(24, 16, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QTest::newRow("png") << encoded(picture, "PNG") << QSize(24, 16);
        QTest::newRow("jpeg") << encoded(picture, "JPEG") << QSize(24, 16);
        const QByteArray heic = heicOf(picture);
        if (!heic.isEmpty()) // only where libheif has an encoder
            QTest::newRow("heic") << heic << QSize(24, 16);
        QTest::newRow("text") << QByteArray("not a picture at all") << QSize();
        QTest::newRow("empty") << QByteArray() << QSize();
    }
    void readsEachFormat()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFile file(m_dir.filePath(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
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
        QVERIFY(!ImageFileReader::pixelSize(path));
        QVERIFY(ImageFileReader::decodeFile(path).isNull());
    }
};

LANTERNFOX_TEST_MAIN(TestImageFileReader)
#include "tst_ImageFileReader.moc"
