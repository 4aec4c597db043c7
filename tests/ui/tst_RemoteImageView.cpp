#include "QmlTestHost.h"
#include "TestEnvironment.h"

#include "StandinServer.h"
#include "backend/RemoteImageCache.h"

#include <QApplication>

using TestSupport::findIn;

// The remote-image view as screens use it, its pictures served by the stand-in.
class TestRemoteImageView : public QObject {
    Q_OBJECT

    StandinServer server;

private slots:
    void initTestCase() { QVERIFY(server.listen()); }

    void init()
    {
        TestSupport::failOnAnyWarning();
        RemoteImageCache::resetForTesting();
    }

    // An animated picture out of sight holds its frame, so nothing keeps asking the window
    // to draw; seen again, it plays on from there.
    void anAnimatedPictureHoldsItsFrameWhileHidden_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a container hidden") << "container";
        QTest::newRow("the window minimized") << "minimized";
        QTest::newRow("the window hidden") << "window";
    }
    void anAnimatedPictureHoldsItsFrameWhileHidden()
    {
        QFETCH(QString, how);
        TestSupport::QmlTestHost host;
        // An address of its own, so that each row downloads its picture.
        const QString url = server.httpBase().toString() + QStringLiteral("/media/sample.gif?") +
                            QString::number(qHash(how));
        QVERIFY2(host.loadText(QStringLiteral("import QtQuick\nimport Lanternfox\n"
                                              "Item {\n"
                                              "    Item {\n"
                                              "        objectName: \"container\"\n"
                                              "        width: 120; height: 120\n"
                                              "        RemoteImage {\n"
                                              "            objectName: \"picture\"\n"
                                              "            anchors.fill: parent\n"
                                              "            source: \"%1\"\n"
                                              "        }\n"
                                              "    }\n"
                                              "}\n")
                                   .arg(url),
                               QSize(200, 200)),
                 qPrintable(host.lastError()));
        QQuickItem *picture = host.find(QStringLiteral("picture"));
        QVERIFY(picture);
        QTRY_VERIFY(findIn(picture, "remoteImageContent"));
        QQuickItem *content = findIn(picture, "remoteImageContent");
        QTRY_COMPARE(content->property("status").toInt(), 1); // Image.Ready
        QVERIFY(content->property("frameCount").toInt() > 1);
        QVERIFY(!content->property("paused").toBool());
        const int first = content->property("currentFrame").toInt();
        QTRY_VERIFY(content->property("currentFrame").toInt() != first);

        const auto hide = [&] {
            if (how == QLatin1String("container"))
                host.find(QStringLiteral("container"))->setVisible(false);
            else if (how == QLatin1String("minimized"))
                host.window()->showMinimized();
            else
                host.window()->hide();
        };
        const auto show = [&] {
            if (how == QLatin1String("container"))
                host.find(QStringLiteral("container"))->setVisible(true);
            else
                host.window()->showNormal();
        };
        hide();
        QTRY_VERIFY(content->property("paused").toBool());
        show();
        QTRY_VERIFY(!content->property("paused").toBool());
        const int shownAgain = content->property("currentFrame").toInt();
        QTRY_VERIFY(content->property("currentFrame").toInt() != shownAgain);
    }

    // An animated picture is ready the moment it is made, so a view sized by its picture
    // takes that size while its loader is being resized: shown once downloaded and again
    // from the cache (ready before the view is complete), laid out as its users lay it out,
    // it gets its size without a binding loop (a warning fails the test).
    void anAnimatedPictureSizesItsViewDownloadedAndCached_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("at its own size") << QString() << QSizeF(96, 64);
        QTest::newRow("filling its frame")
            << QStringLiteral("implicitWidth: 0; implicitHeight: 0; width: 90; height: 60")
            << QSizeF(90, 60);
        QTest::newRow("fitted to a narrower width, as in text")
            << QStringLiteral(
                   "readonly property bool sized: naturalWidth > 0 && naturalHeight > 0\n"
                   "width: sized ? Math.min(48, naturalWidth) : 240\n"
                   "height: sized ? width * naturalHeight / naturalWidth : 135")
            << QSizeF(48, 32);
    }
    void anAnimatedPictureSizesItsViewDownloadedAndCached()
    {
        QFETCH(QString, layout);
        QFETCH(QSizeF, size);
        // An address of its own per row, each shown twice.
        const QString url = server.httpBase().toString() +
                            QStringLiteral("/media/sample.gif?again") +
                            QString::number(qHash(layout));
        const QString qml = QStringLiteral("import QtQuick\nimport Lanternfox\n"
                                           "Item {\n"
                                           "    RemoteImage {\n"
                                           "        objectName: \"picture\"\n"
                                           "        source: \"%1\"\n"
                                           "        %2\n"
                                           "    }\n"
                                           "}\n")
                                .arg(url, layout);
        for (const bool again : {false, true}) {
            TestSupport::QmlTestHost host;
            QVERIFY2(host.loadText(qml, QSize(200, 200)), qPrintable(host.lastError()));
            QQuickItem *picture = host.find(QStringLiteral("picture"));
            QVERIFY(picture);
            auto *source = picture->findChild<QObject *>(QStringLiteral("remoteImageSource"));
            QVERIFY(source);
            // RemoteImageSource.Ready at once from the cache, else Loading.
            QCOMPARE(source->property("status").toInt(), again ? 2 : 1);
            QTRY_COMPARE(picture->property("status").toInt(), 2);
            QVERIFY(host.waitForSettledScene());
            QCOMPARE(picture->size(), size);
            QQuickItem *content = findIn(picture, "remoteImageContent");
            QVERIFY(content);
            QVERIFY(content->property("frameCount").toInt() > 1);
        }
    }
};

LANTERNFOX_TEST_MAIN(TestRemoteImageView)
#include "tst_RemoteImageView.moc"
