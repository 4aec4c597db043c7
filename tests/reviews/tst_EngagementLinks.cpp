/*
 * Checks the helpers behind the review link, the feedback mail, advert links and grouped counts:
 * the tests hand in plain values and inspect the URL, text or flag that comes back, so no link is
 * opened here. The mail and advert tests are data-driven, with a function ending in _data filling
 * a table and its partner running once per row. init() pins the locale before each test, because
 * grouped counts appear both in a test of their own and inside the expected mail bodies.
 */
#include "TestEnvironment.h"

#include "backend/SupportLinks.h"
#include "reviews/EngagementLinks.h"

class TestEngagementLinks : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        // The expected texts hold "10,000"; under a German default locale, for example, the number
        // would be grouped with a dot.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void reviewLinkKeepsHostPathAndQuery()
    {
        const QUrl url = EngagementLinks::reviewUrl("123");
        QVERIFY(url.path().endsWith(QStringLiteral("/app/id123")));
        QCOMPARE(url.query(), QStringLiteral("action=write-review"));
        QCOMPARE(url.host(), QStringLiteral("127.0.0.1")); // the deployment's store host
        // The milestone card and the settings open one and the same review link.
        QCOMPARE(url, SupportLinks::reviewUrl("123"));
        // A stray character in the identifier stays inside the path.
        QVERIFY(EngagementLinks::reviewUrl("12 3").path().endsWith(QStringLiteral("/app/id12 3")));
    }

    void countsUseTheLocalesGrouping()
    {
        QCOMPARE(EngagementLinks::formatCount(10000), QStringLiteral("10,000"));
        QCOMPARE(EngagementLinks::formatCount(100), QStringLiteral("100"));
    }

    void feedbackMail_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain") << "help@example.org"
                               << "Mirelo"
                               << QByteArray("mailto:help@example.org?subject=%5BMirelo%20-%20"
                                             "Version:%201.2%20-%20OS:%20Debian%2012%5D%20Feedback"
                                             "&body=Hello,%0A%0AI've%20completed%2010,000%20"
                                             "actions%20in%20the%20app%20and%20here%20is%20my%20"
                                             "feedback:%0A%0A");
        // Separators inside a part are encoded, so the link keeps three parts.
        QTest::newRow("name with & and =")
            << "help@example.org"
            << "A&B=C"
            << QByteArray("mailto:help@example.org?subject=%5BA%26B%3DC%20-%20Version:%201.2%20-"
                          "%20OS:%20Debian%2012%5D%20Feedback&body=Hello,%0A%0AI've%20completed%20"
                          "10,000%20actions%20in%20the%20app%20and%20here%20is%20my%20feedback:"
                          "%0A%0A");
        // Only the start is given: feedbackMail() compares with startsWith, so this row pins the
        // %3F in the address and leaves the subject to the rows above.
        QTest::newRow("address with ?")
            << "a?b@example.org"
            << "Mirelo" << QByteArray("mailto:a%3Fb@example.org?subject=");
        // feedbackMail() asserts isValid() for this row too, so an empty address must still give a
        // valid mailto link, just without a recipient.
        QTest::newRow("empty address") << ""
                                       << "Mirelo" << QByteArray("mailto:?subject=%5BMirelo");
    }

    void feedbackMail()
    {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QFETCH(QByteArray, expected);
        const QUrl url =
            EngagementLinks::feedbackMailUrl(address, 10000, {name, "1.2", "Debian 12"});
        QVERIFY(url.isValid());
        const QByteArray encoded = url.toEncoded();
        QVERIFY2(encoded.startsWith(expected), encoded.constData());
        const QString query = url.query(QUrl::FullyEncoded);
        // One & means exactly two query items, subject and body. With the name A&B=C an unencoded
        // separator would raise the count to 2 and cut the subject off at "[A".
        QCOMPARE(query.count('&'), 1);
        QVERIFY(QUrlQuery(url).queryItemValue("subject", QUrl::FullyDecoded).contains(name));
    }

    void advertSchemes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://example.org/a" << true;
        QTest::newRow("http") << "http://example.org/a" << true;
        QTest::newRow("mailto") << "mailto:a@example.org" << true;
        // The three refused rows parse as URLs with a scheme, so the answer has to depend on which
        // scheme it is, not on whether there is one.
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("custom") << "lanternfox://usageHistory" << false;
    }

    void advertSchemes()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        QCOMPARE(EngagementLinks::isOpenableAdvertUrl(QUrl(url)), opens);
    }
};

LANTERNFOX_TEST_MAIN(TestEngagementLinks)
#include "tst_EngagementLinks.moc"
