/*
 * Checks how a citation card derives its title line, host and number, and which addresses it
 * agrees to open. The table-driven tests feed a citation map into a fresh card through setCitation
 * and read the results back directly, so no QML scene is involved. For opening, a recorder takes
 * the place of the desktop's URL handlers, which shows what would have left the program without
 * starting a browser.
 */
#include "TestEnvironment.h"

#include "chat/CitationCardViewModel.h"

#include <QApplication>
#include <QDesktopServices>
#include <QSignalSpy>

namespace {

// Only the schemes listed here reach the recorder. A data row with another scheme needs an entry
// too, or an unwanted open would go to the real desktop uncounted.
const char *const schemes[] = {"http", "https", "file", "javascript", "ftp", "mailto"};

// Catches every address handed to the desktop, whatever its scheme.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder()
    {
        for (const char *scheme : schemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Handlers are registered for the whole process, so they are taken back before the recorder is
    // gone, even when a failed QCOMPARE returns early.
    ~UrlRecorder() override
    {
        for (const char *scheme : schemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

class TestCitationCardViewModel : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void titleLineFallsBackToHostThenAddress_data()
    {
        QTest::addColumn<QString>("url");
        // A QVariant keeps an empty string, a null value and a missing title apart, which a
        // QString column could not do.
        QTest::addColumn<QVariant>("title");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("displayTitle");
        const QString page = QStringLiteral("https://docs.example.com/guide?x=1");
        QTest::newRow("title") << page << QVariant("The Guide") << "docs.example.com"
                               << "The Guide";
        QTest::newRow("title kept untrimmed") << page << QVariant("  Spaced ") << "docs.example.com"
                                              << "  Spaced ";
        QTest::newRow("empty title") << page << QVariant("") << "docs.example.com"
                                     << "docs.example.com";
        QTest::newRow("no title") << page << QVariant() << "docs.example.com"
                                  << "docs.example.com";
        QTest::newRow("null title") << page << QVariant::fromValue(nullptr) << "docs.example.com"
                                    << "docs.example.com";
        QTest::newRow("unparsable") << "ht tp://bad address" << QVariant() << ""
                                    << "ht tp://bad address";
        QTest::newRow("no host") << "file:///etc/passwd" << QVariant() << ""
                                 << "file:///etc/passwd";
        QTest::newRow("bare path") << "/srv/page.html" << QVariant("") << ""
                                   << "/srv/page.html";
        QTest::newRow("empty address") << "" << QVariant() << ""
                                       << "";
    }

    void titleLineFallsBackToHostThenAddress()
    {
        QFETCH(QString, url);
        QFETCH(QVariant, title);
        QFETCH(QString, host);
        QFETCH(QString, displayTitle);
        QVariantMap map{{QStringLiteral("url"), url}, {QStringLiteral("cited_text"), QVariant()}};
        // An invalid QVariant leaves the key out of the map, while the nullptr row is valid and
        // goes in as a null title.
        if (title.isValid())
            map.insert(QStringLiteral("title"), title);

        CitationCardViewModel card;
        QSignalSpy changed(&card, &CitationCardViewModel::citationChanged);
        card.setCitation(map);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(card.host(), host);
        QCOMPARE(card.displayTitle(), displayTitle);
        QCOMPARE(CitationCardViewModel::displayTitle(CitationCardViewModel::citationFromMap(map)),
                 displayTitle);
        // Setting an equal map again must stay silent, so the count remains 1.
        card.setCitation(map);
        QCOMPARE(changed.count(), 1);
    }

    void numberIsThePlainDecimalIndex()
    {
        CitationCardViewModel card;
        QSignalSpy changed(&card, &CitationCardViewModel::indexChanged);
        card.setIndex(1);
        QCOMPARE(card.number(), QStringLiteral("1"));
        card.setIndex(12345);
        QCOMPARE(card.number(), QStringLiteral("12345"));
        // Both calls must signal, so a default index of 1 combined with a skip for equal values
        // would fail here.
        QCOMPARE(changed.count(), 2);
    }

    void onlyWebAddressesWithAHostAreOpened_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://example.com/a?q=1#top" << true;
        QTest::newRow("http") << "http://example.com/" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://example.com/" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("ftp") << "ftp://files.example.com/x" << false;
        QTest::newRow("mail") << "mailto:someone@example.com" << false;
        QTest::newRow("bare path") << "/etc/passwd" << false;
        // The right scheme is not enough: without a host the address must be refused.
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("unparsable") << "ht tp://bad address" << false;
        QTest::newRow("empty") << "" << false;
    }

    void onlyWebAddressesWithAHostAreOpened()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        UrlRecorder recorder;
        CitationCardViewModel card;
        card.setCitation({{QStringLiteral("url"), url}});
        QCOMPARE(card.open(), opens);
        // Read straight after open() with no event loop in between, so the handler has to run
        // synchronously. The recorder also catches a card that returns false yet still hands the
        // address over.
        QCOMPARE(recorder.opened.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(recorder.opened.first(), QUrl(url));
    }
};

LANTERNFOX_TEST_MAIN(TestCitationCardViewModel)
#include "tst_CitationCardViewModel.moc"
