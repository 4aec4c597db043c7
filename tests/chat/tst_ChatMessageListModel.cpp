/*
 * Checks that an attachment survives the way from the list model to the views and back. A message
 * with one filled and one default attachment is appended and read as maps through AttachmentsRole,
 * then attachmentFromMap rebuilds an attachment from each map. Writer and reader of the maps are
 * thereby held to the same keys.
 */
#include "TestEnvironment.h"

#include "chat/ChatMessageListModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QJSEngine>

class TestChatMessageListModel : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void attachmentMapCarriesThePreviewImageAndComesBack()
    {
        ChatAttachment attachment;
        attachment.publicURL = QStringLiteral("https://cdn.example.com/a.png");
        attachment.fileName = QStringLiteral("a.png");
        attachment.mimeType = QStringLiteral("image/png");
        attachment.localFileURL = QStringLiteral("file:///tmp/a.png");
        attachment.fileSize = 1234;
        // A new QImage has uninitialised pixels, so the fill is what gives the image comparisons
        // below a fixed content to match.
        attachment.localImage = QImage(4, 3, QImage::Format_RGB32);
        attachment.localImage.fill(Qt::red);

        ChatMessage message;
        message.attachments = {attachment, ChatAttachment()};
        ChatMessageListModel model;
        // Attached before the append, so that the row insertion itself is checked and a broken
        // model signal fails the test.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.append(message);
        const QVariantList maps =
            model.data(model.index(0), ChatMessageListModel::AttachmentsRole).toList();
        QCOMPARE(maps.size(), 2);
        const QVariantMap full = maps.at(0).toMap();
        QVERIFY(full.value("hasLocalImage").toBool());
        QCOMPARE(full.value("localImage").value<QImage>(), attachment.localImage);

        const ChatAttachment back = ChatMessageListModel::attachmentFromMap(full);
        // The id is not set above: this compares the one the attachment was constructed with.
        QCOMPARE(back.id, attachment.id);
        QCOMPARE(back.publicURL, attachment.publicURL);
        QCOMPARE(back.fileName, attachment.fileName);
        QCOMPARE(back.mimeType, attachment.mimeType);
        QCOMPARE(back.localFileURL, attachment.localFileURL);
        QCOMPARE(back.fileSize, attachment.fileSize);
        QCOMPARE(back.localImage, attachment.localImage);

        // Without a preview the views see null, and absent members stay absent.
        const QVariantMap bare = maps.at(1).toMap();
        QVERIFY(!bare.value("hasLocalImage").toBool());
        QJSEngine engine;
        // A key missing from the map would read as undefined in JavaScript, and isNull() holds for
        // null alone.
        QVERIFY(engine.toScriptValue(bare).property("localImage").isNull());
        const ChatAttachment empty = ChatMessageListModel::attachmentFromMap(bare);
        QVERIFY(empty.localImage.isNull());
        QVERIFY(!empty.localFileURL);
        QVERIFY(!empty.mimeType);
    }
};

LANTERNFOX_TEST_MAIN(TestChatMessageListModel)
#include "tst_ChatMessageListModel.moc"
