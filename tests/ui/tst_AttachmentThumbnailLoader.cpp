/*
 * Checks the thumbnail path of chat attachments step by step: scaling a picture, working out its
 * cache key and local URL, decoding a file at reduced size, and generateThumbnail, which joins
 * these with a cache. The pictures are flat colour images, built in memory or written to one
 * temporary directory that lives as long as the test object. The loader is called through static
 * functions and its cache outlives a call, so it is reset before each test. Cache keys are the
 * attachment's location, a hyphen and the pixel size, and the later tests look thumbnails up by
 * that text.
 */
#include "TestEnvironment.h"

#include "ui/AttachmentThumbnailLoader.h"

#include <QApplication>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>

namespace {

// A flat fill survives scaling unchanged, so a single pixel read from the middle of a result is
// enough to tell which picture it came from.
QImage picture(int width, int height, QColor color = QColor(0x3b, 0x82, 0xf6))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The local location is optional because the loader has to cope with three cases: no value, an
// empty string and a real location. Leaving out localImage gives a null image, meaning there is no
// preview in memory.
ChatAttachment attachment(const std::optional<QString> &localFileURL, const QString &publicURL,
                          const QImage &localImage = {})
{
    ChatAttachment a;
    a.fileName = QStringLiteral("photo.png");
    a.mimeType = QStringLiteral("image/png");
    a.localFileURL = localFileURL;
    a.publicURL = publicURL;
    a.localImage = localImage;
    return a;
}

} // namespace

class TestAttachmentThumbnailLoader : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // QImageWriter picks the format from the suffix of the name, so callers choose PNG or JPEG by
    // how they name the file. The transformation is stored as orientation beside the unrotated
    // pixels. A failed write returns an empty string, which callers can test for.
    QString writePicture(
        const QString &name, int width, int height,
        QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone)
    {
        const QString path = dir.filePath(name);
        QImageWriter writer(path);
        writer.setTransformation(transformation);
        if (!writer.write(picture(width, height)))
            return {};
        return path;
    }

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        // The cache is shared by the whole process. Without this reset a thumbnail left by one
        // test could answer for another that expects a decode or a null result.
        AttachmentThumbnailLoader::resetForTesting();
    }

    void resizedMakesTheLongerSideThePixelSize_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<QSize>("expected");
        // The longer side becomes 160 and the other follows the same factor: 160 / 400 = 0.4, so
        // 100 becomes 40. The next row shows that resized also scales up, unlike downsampledImage.
        QTest::newRow("wide, reduced") << QSize(400, 100) << 160 << QSize(160, 40);
        QTest::newRow("wide, enlarged") << QSize(50, 20) << 160 << QSize(160, 64);
        QTest::newRow("tall") << QSize(100, 400) << 160 << QSize(40, 160);
        QTest::newRow("square") << QSize(30, 30) << 160 << QSize(160, 160);
        // Scaling by 160 / 1000 would leave a width of 0.16, which rounds to nothing and would
        // give an empty image. The short side is held at one pixel instead.
        QTest::newRow("sliver keeps one pixel") << QSize(1, 1000) << 160 << QSize(1, 160);
        QTest::newRow("empty image") << QSize(0, 0) << 160 << QSize();
        QTest::newRow("no pixel size") << QSize(40, 40) << 0 << QSize();
    }

    void resizedMakesTheLongerSideThePixelSize()
    {
        QFETCH(QSize, source);
        QFETCH(int, pixelSize);
        QFETCH(QSize, expected);
        const QImage image = source.isEmpty() ? QImage() : picture(source.width(), source.height());
        const QImage result = AttachmentThumbnailLoader::resized(image, pixelSize);
        // A null QImage reports its size as 0x0, while a default QSize is -1x-1. Mapping null to
        // QSize() lets the table mark "no image" with a value that no real picture can have.
        QCOMPARE(result.isNull() ? QSize() : result.size(), expected);
        if (!result.isNull())
            QCOMPARE(result.pixelColor(result.width() / 2, result.height() / 2),
                     QColor(0x3b, 0x82, 0xf6));
    }

    void cacheKeyPrefersTheLocalCopy_data()
    {
        QTest::addColumn<std::optional<QString>>("local");
        QTest::addColumn<QString>("publicURL");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<std::optional<QString>>("key");
        const QString remote = QStringLiteral("https://cdn.example.com/a.png");
        // The location goes into the key exactly as written, so a file URL and a plain path to the
        // same file make two different keys.
        QTest::newRow("file URL") << std::optional<QString>("file:///tmp/a.png") << remote << 160
                                  << std::optional<QString>("file:///tmp/a.png-160");
        QTest::newRow("path") << std::optional<QString>("/tmp/a.png") << QString() << 80
                              << std::optional<QString>("/tmp/a.png-80");
        // An optional that holds an empty string counts as no local copy, and the key falls back
        // to the public URL. With that empty too there is no key at all, as the last row shows.
        QTest::newRow("empty local, public") << std::optional<QString>("") << remote << 160
                                             << std::optional<QString>(remote + "-160");
        QTest::newRow("public only")
            << std::optional<QString>() << remote << 160 << std::optional<QString>(remote + "-160");
        QTest::newRow("none") << std::optional<QString>() << QString() << 160
                              << std::optional<QString>();
        QTest::newRow("empty local, no public")
            << std::optional<QString>("") << QString() << 160 << std::optional<QString>();
    }

    void cacheKeyPrefersTheLocalCopy()
    {
        QFETCH(std::optional<QString>, local);
        QFETCH(QString, publicURL);
        QFETCH(int, pixelSize);
        QFETCH(std::optional<QString>, key);
        QCOMPARE(AttachmentThumbnailLoader::cacheKey(attachment(local, publicURL), pixelSize), key);
    }

    void localURLParsesFileURLsAndTakesEverythingElseAsAPath_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<std::optional<QUrl>>("expected");
        QTest::newRow("none") << std::optional<QString>() << std::optional<QUrl>();
        QTest::newRow("empty") << std::optional<QString>("") << std::optional<QUrl>();
        // Text that starts as a file URL is percent-decoded, so %20 turns into a space. The row
        // after it has the space written out in a plain path and must arrive at the same URL.
        QTest::newRow("file URL") << std::optional<QString>("file:///tmp/a%20b.png")
                                  << std::optional<QUrl>(QUrl::fromLocalFile("/tmp/a b.png"));
        QTest::newRow("path") << std::optional<QString>("/tmp/a b.png")
                              << std::optional<QUrl>(QUrl::fromLocalFile("/tmp/a b.png"));
        QTest::newRow("relative path")
            << std::optional<QString>("a.png") << std::optional<QUrl>(QUrl::fromLocalFile("a.png"));
        // The %zz in the host position is no valid percent escape, so the URL does not parse. The
        // result is no value, rather than the text being taken as a path.
        QTest::newRow("broken file URL")
            << std::optional<QString>("file://%zz/a.png") << std::optional<QUrl>();
    }

    void localURLParsesFileURLsAndTakesEverythingElseAsAPath()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(std::optional<QUrl>, expected);
        QCOMPARE(AttachmentThumbnailLoader::localURL(text), expected);
    }

    void downsampledImageReducesButNeverEnlarges_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<int>("transformation");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("reduced") << QSize(400, 100) << 0 << 160 << QSize(160, 40);
        QTest::newRow("small stays") << QSize(50, 20) << 0 << 160 << QSize(50, 20);
        // A request for 40 is raised to 80 before scaling, so 400x100 comes out as 80x20 and not
        // 40x10.
        QTest::newRow("floor of 80") << QSize(400, 100) << 0 << 40 << QSize(80, 20);
        // Turned by 90 degrees, the stored 400x100 picture stands 100x400. The longer side is now
        // the height, which gives 40x160; a loader that ignored the orientation would return
        // 160x40.
        QTest::newRow("orientation applied")
            << QSize(400, 100) << int(QImageIOHandler::TransformationRotate90) << 160
            << QSize(40, 160);
    }

    void downsampledImageReducesButNeverEnlarges()
    {
        QFETCH(QSize, stored);
        QFETCH(int, transformation);
        QFETCH(int, pixelSize);
        QFETCH(QSize, expected);
        // The row's tag is the file name, so each row writes its own file. JPEG is used because
        // its metadata can carry the orientation that one of the rows needs.
        const QString path =
            writePicture(QStringLiteral("%1.jpg").arg(QTest::currentDataTag()), stored.width(),
                         stored.height(), QImageIOHandler::Transformations(transformation));
        QVERIFY(!path.isEmpty());
        const QImage image =
            AttachmentThumbnailLoader::downsampledImage(QUrl::fromLocalFile(path), pixelSize);
        QCOMPARE(image.size(), expected);
    }

    void downsampledImageOfWhatIsNoPictureIsNull()
    {
        // The suffix promises a PNG while the content is plain text, so the decoder has to fail on
        // the bytes and not on the name.
        const QString text = dir.filePath(QStringLiteral("notes.png"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture at all");
        file.close();
        QVERIFY(
            AttachmentThumbnailLoader::downsampledImage(QUrl::fromLocalFile(text), 160).isNull());
        QVERIFY(AttachmentThumbnailLoader::downsampledImage(
                    QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.png"))), 160)
                    .isNull());
        // Only local files are decoded here. A web address gives a null image, as unreadable and
        // missing files do.
        QVERIFY(AttachmentThumbnailLoader::downsampledImage(
                    QUrl(QStringLiteral("https://cdn.example.com/a.png")), 160)
                    .isNull());
    }

    void generateThumbnailResizesTheInMemoryPreviewFirst()
    {
        // The file on disk is a different picture: the preview in memory wins.
        const QString path = writePicture(QStringLiteral("big.png"), 800, 800);
        // Shape and colour both differ from the file: decoding the 800x800 file would give a blue
        // 160x160 thumbnail, while the preview gives a red 160x40 one.
        const ChatAttachment a = attachment(path, QString(), picture(400, 100, Qt::red));
        const QImage thumbnail = AttachmentThumbnailLoader::generateThumbnail(a, 160);
        QCOMPARE(thumbnail.size(), QSize(160, 40));
        QCOMPARE(thumbnail.pixelColor(80, 20), QColor(Qt::red));
        // Although the pixels came from the preview, the result is stored under the local
        // location, so a later call for this path and size finds it.
        QVERIFY(AttachmentThumbnailLoader::cachedThumbnail(path + "-160"));
    }

    void generateThumbnailNeedsAKey()
    {
        // The attachment does have a preview, but without a local or a public location no key can
        // be made, and the result is null all the same.
        const ChatAttachment a = attachment(std::nullopt, QString(), picture(400, 100));
        QVERIFY(AttachmentThumbnailLoader::generateThumbnail(a, 160).isNull());
    }

    void generateThumbnailDecodesTheLocalCopyOnceAndThenUsesTheCache()
    {
        const QString path = writePicture(QStringLiteral("photo.png"), 400, 100);
        const ChatAttachment a = attachment(QUrl::fromLocalFile(path).toString(), QString());
        const QImage first = AttachmentThumbnailLoader::generateThumbnail(a, 160);
        QCOMPARE(first.size(), QSize(160, 40));

        // With the file gone, only the cache can answer.
        QVERIFY(QFile::remove(path));
        const QImage again = AttachmentThumbnailLoader::generateThumbnail(a, 160);
        // QImage::cacheKey identifies the shared pixel data, not its content. Equal values prove
        // that the second call returned the stored image and not a new one that merely looks
        // alike.
        QCOMPARE(again.cacheKey(), first.cacheKey());
        // Another size is another key, and there is nothing left to decode.
        QVERIFY(AttachmentThumbnailLoader::generateThumbnail(a, 320).isNull());
    }

    void generateThumbnailOfAMissingCopyIsNullAndNotCached()
    {
        const QString path = dir.filePath(QStringLiteral("gone.png"));
        // The local path is not empty, so it makes the key even though no file is there. The
        // public URL does not step in as a source: the result is null, and the failure leaves no
        // entry behind that would block a later attempt.
        const ChatAttachment a = attachment(path, QStringLiteral("https://cdn.example.com/g.png"));
        QVERIFY(AttachmentThumbnailLoader::generateThumbnail(a, 160).isNull());
        QVERIFY(!AttachmentThumbnailLoader::cachedThumbnail(path + "-160"));
        // An empty location gives no file to read either.
        QVERIFY(AttachmentThumbnailLoader::generateThumbnail(
                    attachment(QString(), QStringLiteral("https://cdn.example.com/g.png")), 160)
                    .isNull());
    }

    void generateThumbnailFromManyThreadsAtOnce()
    {
        QStringList paths;
        // Widths run from 300 to 305 at a height of 200, so the width is the longer side of each
        // picture and each thumbnail must come out 160 wide.
        for (int i = 0; i < 6; ++i)
            paths << writePicture(QStringLiteral("p%1.png").arg(i), 300 + i, 200);
        QList<ChatAttachment> work;
        // Eight rounds over six paths make 48 calls. The same path returns after six entries, so
        // several threads can ask for one key while it is still being decoded or stored.
        for (int round = 0; round < 8; ++round) {
            for (const QString &path : paths)
                work << attachment(path, QString());
        }
        const QList<QImage> results =
            QtConcurrent::blockingMapped(work, [](const ChatAttachment &a) {
                return AttachmentThumbnailLoader::generateThumbnail(a, 160);
            });
        QCOMPARE(results.size(), work.size());
        for (const QImage &image : results)
            QCOMPARE(image.width(), 160);
        for (const QString &path : paths)
            QVERIFY(AttachmentThumbnailLoader::cachedThumbnail(path + "-160"));
    }
};

LANTERNFOX_TEST_MAIN(TestAttachmentThumbnailLoader)
#include "tst_AttachmentThumbnailLoader.moc"
