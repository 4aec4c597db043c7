/*
 * Tests the ways of passing text on: building a mailto link, handing that link to an opener, and
 * filling the clipboard. The link rows are checked twice, as exact encoded bytes and by parsing
 * them back into the given text. composeMail() is run with a recording opener in place of the
 * system's, so no mail program starts and the link can be compared with what mailUrl() builds.
 */
#include "TestEnvironment.h"

#include "platform/ShareService.h"

#include <QApplication>
#include <QClipboard>
#include <QUrlQuery>

class TestShareService : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void mailLinks_data()
    {
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("body only")
            << ""
            << ""
            << "https://x.example/app/id1"
            << QByteArray("mailto:?body=https%3A%2F%2Fx.example%2Fapp%2Fid1");
        QTest::newRow("all parts")
            << "help@x.example"
            << "Hi there"
            << "a" << QByteArray("mailto:help@x.example?subject=Hi%20there&body=a");
        // Left as they are, "&" would start another query item and "#" a fragment. Each becomes a
        // percent code, so "1+1#2?" turns into 1%2B1%232%3F, and the accented letter into its two
        // UTF-8 bytes.
        QTest::newRow("reserved characters stay text")
            << ""
            << "a&b=c"
            << "1+1#2?\n\xC3\xA9"
            << QByteArray("mailto:?subject=a%26b%3Dc&body=1%2B1%232%3F%0A%C3%A9");
        // Empty parts drop out together with their keys, and with no part left the question mark
        // goes too.
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "" << QByteArray("mailto:");
    }

    void mailLinks()
    {
        QFETCH(QString, recipient);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QByteArray, expected);
        const QUrl url = ShareService::mailUrl(recipient, subject, body);
        QVERIFY(url.isValid());
        QCOMPARE(url.toEncoded(), expected);
        // What a mail program reads back is the text given.
        const QUrlQuery query(url);
        // A missing key reads as an empty string, so rows without a subject or body pass here as
        // well.
        QCOMPARE(query.queryItemValue("body", QUrl::FullyDecoded), body);
        QCOMPARE(query.queryItemValue("subject", QUrl::FullyDecoded), subject);
    }

    void composeMailOpensTheLink()
    {
        ShareService share(nullptr);
        QList<QUrl> opened;
        share.setUrlOpener([&](const QUrl &url) {
            opened.append(url);
            return false; // no mail program
        });
        // The opener's false has to come back to the caller as the result.
        QVERIFY(!share.composeMail(QStringLiteral("text"), QStringLiteral("s")));
        // composeMail() takes the text first and the subject second, while mailUrl() takes
        // recipient, subject, body.
        QCOMPARE(opened, QList<QUrl>{ShareService::mailUrl(QString(), QStringLiteral("s"),
                                                           QStringLiteral("text"))});
    }

    void copyTextReplacesTheClipboard()
    {
        ShareService share(nullptr);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // Empty text is refused and must not wipe what the clipboard already holds.
        QVERIFY(!share.copyText(QString()));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(share.copyText(QStringLiteral("https://x.example/app/id1")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://x.example/app/id1"));
    }
};

LANTERNFOX_TEST_MAIN(TestShareService)
#include "tst_ShareService.moc"
