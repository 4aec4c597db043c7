/*
 * Tests the attachment tiles of the chat, from the choice between placeholder, local thumbnail and
 * remote image to the pixels on screen. Attachments are turned into maps and reach the tiles
 * through the message list model, or go straight to a single hidden thumbnail when a test has to
 * control the moment of loading. Local pictures are read on a worker pool and kept in a cache,
 * while uploaded ones come from a small HTTP server inside the test. Caches and colours are
 * process-wide and are reset before each test. The temporary folder and the server last for the
 * whole run, so file names differ from test to test.
 */
#include "Contrast.h"
#include "EncodedImage.h"
#include "QmlTestHost.h"
#include "Screenshot.h"
#include "TestEnvironment.h"

#include "StandinMediaHost.h"
#include "StandinServer.h"
#include "backend/RemoteImageCache.h"
#include "platform/UtilityQueue.h"
#include "ui/AttachmentPreviewChoice.h"
#include "ui/AttachmentThumbnail.h"
#include "ui/AttachmentThumbnailLoader.h"
#include "ui/ColorResource.h"

// The message list feeds the tiles in the chat; its role is the one road maps take here too.
#include "chat/ChatMessageListModel.h"

#include <QApplication>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlProperty>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>

using TestSupport::findAll;
using TestSupport::findIn;

namespace {

// Fades diagonally between the two colours. Giving the same colour twice makes a flat picture,
// whose pixels can then be compared exactly.
QImage picture(int width, int height, QColor from, QColor to)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(image.rect(), g);
    // Painting is ended before the image is returned, so no painter is still active on it when the
    // caller gets it.
    p.end();
    return image;
}

// A missing local location and an empty one are different inputs: std::nullopt means there is no
// local copy, while "" still counts as one in the tile's choice.
ChatAttachment file(const QString &name, const QString &mimeType,
                    const std::optional<QString> &local = std::nullopt,
                    const QString &publicURL = {}, const QImage &localImage = {})
{
    ChatAttachment a;
    a.fileName = name;
    a.mimeType = mimeType;
    a.localFileURL = local;
    a.publicURL = publicURL;
    a.localImage = localImage;
    return a;
}

// The thumbnail starts invisible so that no load begins until a test shows it. The alias lets the
// attachment be set from the root item.
const char *thumbnailQml = "import QtQuick\n"
                           "import Lanternfox\n"
                           "Item {\n"
                           "    property alias attachment: thumbnail.attachment\n"
                           "    AttachmentThumbnail {\n"
                           "        id: thumbnail\n"
                           "        objectName: 'thumbnail'\n"
                           "        width: 80; height: 80\n"
                           "        visible: false\n"
                           "    }\n"
                           "}\n";

// An 80 by 80 page holds one tile flush in the corner, so window pixels are tile pixels. A wider
// page gets a margin of 20: five tiles of 80 with gaps of 8 take 432, and end at 452 of the 480
// used for the screenshots.
const char *rowQml = "import QtQuick\n"
                     "import Lanternfox\n"
                     "Rectangle {\n"
                     "    id: page\n"
                     "    property ChatMessageListModel messages\n"
                     "    color: ColorResource.ivoryDark\n"
                     "    Repeater {\n"
                     "        model: page.messages\n"
                     "        delegate: Row {\n"
                     "            required property var attachments\n"
                     "            x: page.width > 80 ? 20 : 0\n"
                     "            y: page.width > 80 ? 20 : 0\n"
                     "            spacing: 8\n"
                     "            Repeater {\n"
                     "                model: parent.attachments\n"
                     "                delegate: AttachmentPreviewTile {\n"
                     "                    required property var modelData\n"
                     "                    objectName: 'tile'\n"
                     "                    attachment: modelData\n"
                     "                }\n"
                     "            }\n"
                     "        }\n"
                     "    }\n"
                     "}\n";

} // namespace

class TestAttachmentPreviewTile : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    StandinServer server;
    // Declared before the host, so it is destroyed after it: the QML scene refers to this model by
    // pointer.
    ChatMessageListModel messages;
    std::unique_ptr<TestSupport::QmlTestHost> host;

    // Returns an empty string when the picture can't be saved.
    QString writePicture(const QString &name, const QImage &image)
    {
        const QString path = dir.filePath(name);
        return image.save(path) ? path : QString();
    }
    QString mediaUrl(const QString &name) const
    {
        return server.httpBase().toString() + StandinMediaHost::path(name);
    }
    // The maps reach the tiles the way the message list gives them: through a model's role.
    QQuickItem *loadTiles(const QList<ChatAttachment> &attachments, const QSize &size)
    {
        ChatMessage message;
        message.attachments = attachments;
        messages.setMessages({message});
        host = std::make_unique<TestSupport::QmlTestHost>();
        QQuickItem *root = host->loadText(QString::fromLatin1(rowQml), size);
        if (!root) {
            qWarning("%s", qPrintable(host->lastError()));
            return nullptr;
        }
        // The page loads without a model, and its tiles are built once this property is set.
        // Callers can look for them in the returned root.
        root->setProperty("messages", QVariant::fromValue(&messages));
        return root;
    }
    QQuickItem *loadTile(const ChatAttachment &attachment)
    {
        // The window has the size of one tile, so grabbed pixels need no offset. The result is
        // null if the page failed to load or holds no tile.
        QQuickItem *root = loadTiles({attachment}, QSize(80, 80));
        return root ? findIn(root, QStringLiteral("tile")) : nullptr;
    }
    AttachmentThumbnail *loadHiddenThumbnail(const ChatAttachment &attachment)
    {
        host = std::make_unique<TestSupport::QmlTestHost>();
        // Goes around the message list model but uses the same map form, so the thumbnail sees the
        // attachment as it would in the chat.
        if (!host->loadText(QString::fromLatin1(thumbnailQml), QSize(80, 80),
                            {{QStringLiteral("attachment"),
                              ChatMessageListModel::attachmentMap(attachment)}})) {
            qWarning("%s", qPrintable(host->lastError()));
            return nullptr;
        }
        return host->find<AttachmentThumbnail>(QStringLiteral("thumbnail"));
    }

private slots:
    void initTestCase()
    {
        // The server has to be listening before mediaUrl() is used, since the address is built
        // from its base.
        QVERIFY(server.listen());
        server.module<StandinMediaHost>()->put(
            QStringLiteral("photo.png"),
            TestSupport::encodedImage(
                picture(300, 200, QColor(0x10, 0xb9, 0x81), QColor(0x06, 0x4e, 0x3b))),
            "image/png");
    }

    void init()
    {
        TestSupport::failOnAnyWarning();
        // Without these resets a picture cached by an earlier test could fill a tile at once and
        // hide a load that doesn't work.
        AttachmentThumbnailLoader::resetForTesting();
        RemoteImageCache::resetForTesting();
        ColorResource::instance()->resetForTesting();
    }

    void cleanup()
    {
        // The scene goes first, so no tile is left to react when the colours are reset.
        host.reset();
        ColorResource::instance()->resetForTesting();
    }

    void tileChoice_data()
    {
        QTest::addColumn<ChatAttachment>("attachment");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        const QString remote = QStringLiteral("https://cdn.example.com/a.png");
        const QImage preview = picture(40, 40, Qt::red, Qt::blue);
        // Being a PDF outranks everything else: this one has both a local copy and an address and
        // still gets a placeholder.
        QTest::newRow("PDF with a local copy")
            << file("paper.pdf", "application/pdf", "/tmp/paper.pdf", remote)
            << int(AttachmentPreviewChoice::Placeholder) << "PDF";
        // The type is generic here, so the name decides, and its extension matches in upper case
        // too.
        QTest::newRow("PDF by its name") << file("paper.PDF", "application/octet-stream")
                                         << int(AttachmentPreviewChoice::Placeholder) << "PDF";
        QTest::newRow("no local data, no address")
            << file("data.bin", "application/octet-stream")
            << int(AttachmentPreviewChoice::Placeholder) << "FILE";
        // The space in the host makes the address invalid, so it counts as no address and the tile
        // falls back to the "FILE" placeholder.
        QTest::newRow("unparsable address")
            << file("a.png", "image/png", std::nullopt, "https://bad host/%zz")
            << int(AttachmentPreviewChoice::Placeholder) << "FILE";
        QTest::newRow("local copy") << file("a.png", "image/png", "file:///tmp/a.png")
                                    << int(AttachmentPreviewChoice::Thumbnail) << "";
        // An empty location is still a location: it wins over the valid remote address and leads
        // to the thumbnail view.
        QTest::newRow("empty local location") << file("a.png", "image/png", "", remote)
                                              << int(AttachmentPreviewChoice::Thumbnail) << "";
        QTest::newRow("preview in memory") << file("a.png", "image/png", std::nullopt, {}, preview)
                                           << int(AttachmentPreviewChoice::Thumbnail) << "";
        QTest::newRow("uploaded only") << file("a.png", "image/png", std::nullopt, remote)
                                       << int(AttachmentPreviewChoice::Remote) << "";
    }

    void tileChoice()
    {
        QFETCH(ChatAttachment, attachment);
        QFETCH(int, kind);
        QFETCH(QString, text);
        // First the C++ function is asked directly. The tile below then has to reach the same
        // answer from the map, which shows that nothing the choice needs is lost on the way.
        QCOMPARE(int(AttachmentPreviewChoice::kindOf(attachment)), kind);
        // The same through the row's map, as the view decides.
        QQuickItem *tile = loadTile(attachment);
        QVERIFY(tile);
        QCOMPARE(tile->property("kind").toInt(), kind);
        QTRY_COMPARE(tile->width(), 80.0);
        QQuickItem *placeholder = findIn(tile, "attachmentPlaceholderTile");
        // findIn() gives null for an item that isn't there, so these checks also prove that the
        // views of the other two kinds were not created.
        QCOMPARE(bool(placeholder), kind == AttachmentPreviewChoice::Placeholder);
        if (placeholder)
            QCOMPARE(findIn(tile, "attachmentPlaceholderText")->property("text").toString(), text);
        QCOMPARE(bool(findIn(tile, "attachmentThumbnailView")),
                 kind == AttachmentPreviewChoice::Thumbnail);
        QCOMPARE(bool(findIn(tile, "attachmentRemoteTile")),
                 kind == AttachmentPreviewChoice::Remote);
    }

    void thumbnailFromThePreviewInMemory()
    {
        // The location has no file: only the image handed over in the map can fill the tile.
        const QImage preview = picture(400, 100, Qt::red, Qt::red);
        QQuickItem *tile = loadTile(
            file("a.png", "image/png", dir.filePath(QStringLiteral("nothing.png")), {}, preview));
        QVERIFY(tile);
        auto *thumbnail = qobject_cast<AttachmentThumbnail *>(findIn(tile, "thumbnail"));
        QVERIFY(thumbnail);
        QQuickItem *spinner = findIn(tile, "thumbnailSpinner");
        QTRY_VERIFY(thumbnail->hasThumbnail());
        // The longer side is brought down to 160, twice the tile's 80: 400 by 100 shrinks by 0.4
        // to 160 by 40.
        QCOMPARE(thumbnail->thumbnail().size(), QSize(160, 40));
        QVERIFY(!spinner->isVisible());
        const QImage shown = host->window()->grabWindow();
        // The centre of the 80 by 80 tile. The picture is plain red, so scaling can't change the
        // expected colour.
        QCOMPARE(shown.pixelColor(40, 40), QColor(Qt::red));
    }

    void thumbnailFromTheLocalCopy()
    {
        const QString path =
            writePicture(QStringLiteral("copy.png"), picture(300, 600, Qt::blue, Qt::blue));
        QQuickItem *tile =
            loadTile(file("copy.png", "image/png", QUrl::fromLocalFile(path).toString()));
        auto *thumbnail = qobject_cast<AttachmentThumbnail *>(findIn(tile, "thumbnail"));
        QTRY_VERIFY(thumbnail->hasThumbnail());
        // For an upright picture the height is the longer side: 300 by 600 becomes 80 by 160.
        QCOMPARE(thumbnail->thumbnail().size(), QSize(80, 160));
    }

    void aMissingCopyKeepsTheSpinner()
    {
        const QString path = dir.filePath(QStringLiteral("deleted.png"));
        QQuickItem *tile = loadTile(file("deleted.png", "image/png", path));
        auto *thumbnail = qobject_cast<AttachmentThumbnail *>(findIn(tile, "thumbnail"));
        QVERIFY(thumbnail);
        // On screen it has asked for its picture; once the reading is over, none came.
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
        // The pool must be idle and its queued results delivered before the check. Otherwise the
        // thumbnail could be missing just because the reading wasn't over.
        QVERIFY(UtilityQueue::pool().waitForDone(10000));
        TestSupport::processPendingEvents();
        QVERIFY(!thumbnail->hasThumbnail());
        QVERIFY(findIn(tile, "thumbnailSpinner")->isVisible());
        QVERIFY(findIn(tile, "thumbnailPlaceholder")->isVisible());
    }

    void aLoadTakenOffScreenIsDroppedAndTheCacheFillsTheTileLater()
    {
        const QString path =
            writePicture(QStringLiteral("late.png"), picture(400, 100, Qt::green, Qt::green));
        AttachmentThumbnail *thumbnail = loadHiddenThumbnail(file("late.png", "image/png", path));
        QVERIFY(thumbnail);
        // The token marks the load a tile is waiting for. Starting a load changes it and so does
        // hiding the tile, which is how a late result is known to be out of date.
        const QUuid before = thumbnail->loadToken();

        // Shown and hidden again before the event loop can deliver anything.
        thumbnail->setVisible(true);
        const QUuid loading = thumbnail->loadToken();
        QVERIFY(loading != before);
        thumbnail->setVisible(false);
        QVERIFY(thumbnail->loadToken() != loading);

        // The work still finishes and fills the cache; the hidden tile ignores its result.
        QTRY_VERIFY(AttachmentThumbnailLoader::cachedThumbnail(path + "-160"));
        TestSupport::processPendingEvents();
        QVERIFY(!thumbnail->hasThumbnail());

        // Shown again: filled from the cache at once, without new work.
        const QUuid idle = thumbnail->loadToken();
        thumbnail->setVisible(true);
        QVERIFY(thumbnail->hasThumbnail());
        // An unchanged token shows that the cache answered and no new load was started.
        QCOMPARE(thumbnail->loadToken(), idle);
        QCOMPARE(thumbnail->thumbnail().size(), QSize(160, 40));
    }

    void aTileDestroyedWhileLoadingIsNoProblem()
    {
        const QString path =
            writePicture(QStringLiteral("gone.png"), picture(500, 500, Qt::gray, Qt::gray));
        AttachmentThumbnail *thumbnail = loadHiddenThumbnail(file("gone.png", "image/png", path));
        QVERIFY(thumbnail);
        thumbnail->setVisible(true);
        // Deleted right after the load begins and before the event loop runs, so the result has to
        // arrive when its receiver is already gone.
        delete thumbnail;
        // Waiting for the cache entry makes sure the work really ran to its end. Only then does
        // processing the events test the delivery.
        QTRY_VERIFY(AttachmentThumbnailLoader::cachedThumbnail(path + "-160"));
        TestSupport::processPendingEvents(); // the result reaches no one, and nothing breaks
    }

    void aNewAttachmentStartsOver()
    {
        const QString first =
            writePicture(QStringLiteral("first.png"), picture(100, 100, Qt::red, Qt::red));
        const QString second =
            writePicture(QStringLiteral("second.png"), picture(100, 50, Qt::blue, Qt::blue));
        AttachmentThumbnail *thumbnail = loadHiddenThumbnail(file("first.png", "image/png", first));
        thumbnail->setVisible(true);
        QTRY_VERIFY(thumbnail->hasThumbnail());
        // The same attachment given again keeps its thumbnail.
        const ChatAttachment same =
            ChatMessageListModel::attachmentFromMap(thumbnail->attachmentMap());
        thumbnail->setAttachment(ChatMessageListModel::attachmentMap(same));
        QVERIFY(thumbnail->hasThumbnail());
        thumbnail->setAttachment(
            ChatMessageListModel::attachmentMap(file("second.png", "image/png", second)));
        // The old picture must be gone at once, before any event is processed, or the tile would
        // show the first file under the second one's name.
        QVERIFY(!thumbnail->hasThumbnail());
        QTRY_VERIFY(thumbnail->hasThumbnail());
        // At 100 by 50 the file is already below the limit of 160 and keeps its size.
        QCOMPARE(thumbnail->thumbnail().size(), QSize(100, 50)); // files are never enlarged
    }

    void uploadedImageIsDownloadedIntoTheTile()
    {
        QQuickItem *tile = loadTile(
            file("photo.png", "image/png", std::nullopt, mediaUrl(QStringLiteral("photo.png"))));
        QVERIFY(tile);
        // This local hides the picture() helper for the rest of the test.
        auto *picture = qobject_cast<AttachmentThumbnail *>(findIn(tile, "attachmentRemoteImage"));
        QVERIFY(picture);
        QTRY_VERIFY(picture->hasThumbnail());
        // The image may still be fading in after its thumbnail has arrived, so the opacity is
        // polled, as is the placeholder's disappearance below.
        QTRY_COMPARE(picture->opacity(), 1.0);
        QCOMPARE(picture->radius(), 8.0); // rounded like the other tiles
        QTRY_VERIFY(!findIn(tile, "attachmentRemotePlaceholder")->isVisible());
        // The server is shared by the whole run and its counts aren't reset here. No earlier test
        // asks for photo.png, so a single download reads as exactly 1.
        QCOMPARE(server.module<StandinMediaHost>()->requestCount(QStringLiteral("photo.png")), 1);
    }

    // A spinner on a placeholder's cloudDark fill is drawn in the tile's ink, which reads on
    // it in both appearances (the system's grey read at about 1.4:1 in light mode).
    void placeholderSpinnersReadInBothAppearances_data()
    {
        // The two spinners sit in different views, one for a remote download and one for a local
        // thumbnail, so each needs an attachment that keeps its own view waiting.
        QTest::addColumn<QString>("spinner");
        QTest::newRow("uploaded image, loading") << "attachmentRemoteSpinner";
        QTest::newRow("picture without a thumbnail") << "thumbnailSpinner";
    }
    void placeholderSpinnersReadInBothAppearances()
    {
        QFETCH(QString, spinner);
        // Takes the request and never answers, so the download stays under way.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const QString silentUrl =
            QStringLiteral("http://127.0.0.1:%1/held.png").arg(silent.serverPort());
        // A local file that doesn't exist keeps the thumbnail's spinner turning, and the silent
        // server does the same for the remote one.
        QQuickItem *tile =
            loadTile(spinner == "thumbnailSpinner"
                         ? file("lost.png", "image/png", dir.filePath(QStringLiteral("lost.png")))
                         : file("held.png", "image/png", std::nullopt, silentUrl));
        QVERIFY(tile);
        QTRY_VERIFY(findIn(tile, spinner) && findIn(tile, spinner)->isVisible());
        QQuickItem *item = findIn(tile, spinner);
        // Checks the colour the spinner is told to use. The loop below measures what really
        // arrives on screen.
        QCOMPARE(QQmlProperty::read(item, "palette.dark").value<QColor>(),
                 tile->property("placeholderInk").value<QColor>());
        // The scene has to be at rest first, so that the two grabs compared below differ by the
        // spinner and not by something still fading in.
        QVERIFY(host->waitForSettledScene());
        for (const auto mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
            ColorResource::instance()->setAppearanceMode(mode);
            const QColor fill = ColorResource::value(ColorResource::CloudDark, mode);
            // Once the placeholder has taken the appearance's fill (colours may fade).
            QTRY_COMPARE(host->window()->grabWindow().pixelColor(40, 3).rgb(), fill.rgb());
            // What the spinner draws: the picture with it against the one without it.
            const QImage with = host->window()->grabWindow();
            // Opacity hides the spinner without changing its visible state, so nothing that
            // depends on that state moves between the two grabs.
            item->setOpacity(0);
            const QImage without = host->window()->grabWindow();
            item->setOpacity(1);
            // A ratio of 1 means two equal colours. If the spinner draws nothing, the value stays
            // at 1 and the check fails.
            double strongest = 1;
            for (int y = 0; y < with.height(); ++y) {
                for (int x = 0; x < with.width(); ++x) {
                    // Counts a pixel if the spinner changed it and plain fill lies beneath. Other
                    // parts of the placeholder and the rounded corners are left out, as their
                    // background isn't the fill.
                    if (with.pixel(x, y) != without.pixel(x, y) &&
                        without.pixelColor(x, y).rgb() == fill.rgb())
                        strongest =
                            std::max(strongest, TestSupport::contrast(with.pixelColor(x, y), fill));
                }
            }
            // The strongest pixel is judged because smoothed edges blend ink with fill and always
            // read weaker than the stroke itself.
            QVERIFY2(strongest >= 3,
                     qPrintable(QStringLiteral("%1 in %2")
                                    .arg(strongest)
                                    .arg(mode == AppearanceMode::Light ? "light" : "dark")));
            TestSupport::saveScreenshot(
                host->window(),
                QStringLiteral("attachment_%1_%2")
                    .arg(spinner, mode == AppearanceMode::Light ? "light" : "dark"));
        }
    }

    void screenshotsInLightAndDark()
    {
        // One row with every kind of tile: a local picture, an uploaded one, a PDF, a plain file
        // and a picture whose copy is missing.
        const QString path = writePicture(QStringLiteral("shot.png"),
                                          picture(640, 400, QColor(0xf5, 0x9e, 0x0b), Qt::darkRed));
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
        QQuickItem *root = loadTiles(
            {file("shot.png", "image/png", path),
             file("photo.png", "image/png", std::nullopt, mediaUrl(QStringLiteral("photo.png"))),
             file("paper.pdf", "application/pdf", path), file("notes.zip", "application/zip"),
             file("lost.png", "image/png", dir.filePath(QStringLiteral("lost.png")))},
            QSize(480, 120));
        QVERIFY(root);
        // The two thumbnails are shot.png and lost.png. paper.pdf points at a real picture too,
        // but as a PDF it gets a placeholder.
        QTRY_COMPARE(findAll(root, "thumbnail").size(), 2);
        // Tiles follow the order of the attachments, so the first is shot.png. The other one never
        // fills, and waiting for it would time out.
        QTRY_VERIFY(qobject_cast<AttachmentThumbnail *>(findAll(root, "thumbnail").first())
                        ->hasThumbnail());
        QTRY_COMPARE(findIn(root, "attachmentRemoteImage")->opacity(), 1.0);

        // Kept in memory for two uses: to notice that the appearance has changed, and to be saved
        // at the end next to the dark picture.
        const QImage light = host->window()->grabWindow();
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Dark);
        // Colours fade: wait for the picture to change, then for it to settle.
        QTRY_VERIFY(host->window()->grabWindow() != light);
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
        const QImage dark = host->window()->grabWindow();
        QVERIFY(light != dark);
        // This local hides the file() helper from here on. Its path tells where screenshots go, so
        // the light picture can be saved in the same folder.
        const QString file = TestSupport::saveScreenshot(host->window(), "attachment_tiles_dark");
        QVERIFY(!file.isEmpty());
        QVERIFY(light.save(QFileInfo(file).absolutePath() + "/attachment_tiles_light.png"));
    }
};

// As the class uses Q_OBJECT inside a .cpp, its moc code has to be included here, after the
// definition.
LANTERNFOX_TEST_MAIN(TestAttachmentPreviewTile)
#include "tst_AttachmentPreviewTile.moc"
