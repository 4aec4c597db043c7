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
};

LANTERNFOX_TEST_MAIN(TestRemoteImageView)
#include "tst_RemoteImageView.moc"
