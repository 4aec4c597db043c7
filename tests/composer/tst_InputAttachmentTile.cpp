// The composer's tile of a waiting file: the shared attachment tile at 72 points, rounded
// like the chat's, with the composer's own placeholder names.
#include "QmlTestHost.h"
#include "TestEnvironment.h"
#include "core/ChatAttachment.h"
#include "ui/AttachmentThumbnail.h"

#include <QApplication>
#include <QTemporaryDir>

using TestSupport::findIn;

namespace {

const char *tileQml = "import QtQuick\n"
                      "import Lanternfox\n"
                      "Rectangle {\n"
                      "    property alias attachment: tile.attachment\n"
                      "    color: '#00ff00'\n"
                      "    InputAttachmentTile { id: tile; objectName: 'tile'; x: 14; y: 14 }\n"
                      "}\n";

ChatAttachment file(const QString &name, const QString &mimeType,
                    const std::optional<QString> &local = std::nullopt)
{
    ChatAttachment a;
    a.fileName = name;
    a.mimeType = mimeType;
    a.localFileURL = local;
    return a;
}

} // namespace

class TestInputAttachmentTile : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<TestSupport::QmlTestHost> host;

    QQuickItem *load(const ChatAttachment &attachment)
    {
        host = std::make_unique<TestSupport::QmlTestHost>();
        QQuickItem *root =
            host->loadText(QString::fromLatin1(tileQml), QSize(100, 100),
                           {{QStringLiteral("attachment"), attachment.toVariantMap()}});
        if (!root)
            qWarning("%s", qPrintable(host->lastError()));
        return root;
    }

private slots:
    void init() { TestSupport::failOnAnyWarning(); }
    void cleanup() { host.reset(); }

    // A picture fills the 72-point tile with its corners cut round (radius 8), as in the chat;
    // the picture is made at twice the tile's size.
    void pictureHasRoundedCorners()
    {
        QImage red(300, 200, QImage::Format_RGB32);
        red.fill(Qt::red);
        const QString path = dir.filePath(QStringLiteral("red.png"));
        QVERIFY(red.save(path));
        QQuickItem *root = load(file("red.png", "image/png", path));
        QVERIFY(root);
        auto *thumbnail = qobject_cast<AttachmentThumbnail *>(findIn(root, "thumbnail"));
        QVERIFY(thumbnail);
        QTRY_VERIFY(thumbnail->hasThumbnail());
        QCOMPARE(thumbnail->radius(), 8.0);
        QCOMPARE(thumbnail->pixelSize(), 144);
        QTRY_COMPARE(thumbnail->width(), 72.0);

        const QImage shot = host->window()->grabWindow();
        const qreal dpr = shot.devicePixelRatio();
        const auto at = [&](qreal x, qreal y) {
            return shot.pixelColor(int(x * dpr), int(y * dpr));
        };
        QCOMPARE(at(14 + 36, 14 + 36), QColor(Qt::red)); // the middle
        QCOMPARE(at(14 + 36, 14 + 1), QColor(Qt::red));  // an edge
        // The corners are cut (the top right one lies under the remove button).
        QCOMPARE(at(14 + 1, 14 + 1), QColor(0, 255, 0));
        QCOMPARE(at(14 + 1, 14 + 70), QColor(0, 255, 0));
        QCOMPARE(at(14 + 70, 14 + 70), QColor(0, 255, 0));
    }

    // Without a picture: "PDF", or the file name's first four characters in capitals.
    void placeholderNamesTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("label");
        QTest::newRow("pdf") << "paper.pdf"
                             << "application/pdf"
                             << "PDF";
        QTest::newRow("other file") << "notes.zip"
                                    << "application/zip"
                                    << "NOTE";
        QTest::newRow("short name") << "a.b"
                                    << "application/octet-stream"
                                    << "A.B";
    }
    void placeholderNamesTheFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, mimeType);
        QFETCH(QString, label);
        QQuickItem *root = load(file(name, mimeType));
        QVERIFY(root);
        QQuickItem *text = findIn(root, "attachmentPlaceholderText");
        QVERIFY(text);
        QCOMPARE(text->property("text").toString(), label);
        QVERIFY(!findIn(root, "thumbnail"));
    }
};

LANTERNFOX_TEST_MAIN(TestInputAttachmentTile)
#include "tst_InputAttachmentTile.moc"
