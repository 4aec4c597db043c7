/*
 * Checks how VersionComparator orders two version texts, as a table of pairs with the sign
 * expected from compare(). Each row is run in both directions and through isOlder(), so a row
 * states one fact and the test derives the mirrored one from it. Numbers decide first, with absent
 * ones read as zero; a pre-release mark decides only between equal numbers.
 */
#include "TestEnvironment.h"

#include "core/VersionComparator.h"

#include <QApplication>

class TestVersionComparator : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void ordersVersions_data()
    {
        // A new row needs the sign for (a, b) alone, as ordersVersions() negates it for (b, a).
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected"); // sign of compare(a, b)

        QTest::newRow("equal") << "2.1.0"
                               << "2.1.0" << 0;
        QTest::newRow("missing component is 0") << "2.1"
                                                << "2.1.0" << 0;
        QTest::newRow("missing components, other way") << "3"
                                                       << "3.0.0.0" << 0;
        // As text "2.10" would sort before "2.9", because '1' comes before '9'.
        QTest::newRow("numeric, not textual") << "2.10"
                                              << "2.9" << 1;
        QTest::newRow("leading zeros") << "2.01"
                                       << "2.1" << 0;
        QTest::newRow("later minor") << "1.0.0"
                                     << "1.2" << -1;
        QTest::newRow("longer and newer") << "2.1.1"
                                          << "2.1" << 1;
        QTest::newRow("major wins") << "10.0"
                                    << "9.99.99" << 1;
        QTest::newRow("pre-release older than release") << "2.1b1"
                                                        << "2.1" << -1;
        // Filling up with zeros must not hide the mark: 2.1b1 stays older than 2.1.0, just as it
        // is older than 2.1.
        QTest::newRow("pre-release older than release .0") << "2.1b1"
                                                           << "2.1.0" << -1;
        QTest::newRow("dash pre-release") << "2.1-beta"
                                          << "2.1" << -1;
        QTest::newRow("pre-release newer than previous") << "2.1b1"
                                                         << "2.0.9" << 1;
        // The number after the mark counts as a number too: 2 is below 10.
        QTest::newRow("beta numbers") << "2.1b2"
                                      << "2.1b10" << -1;
        QTest::newRow("alpha before beta") << "2.1a3"
                                           << "2.1b1" << -1;
        // The kind of mark outranks its number, so b9 is still older than rc1.
        QTest::newRow("beta before rc") << "2.1b9"
                                        << "2.1rc1" << -1;
        QTest::newRow("blank minimum") << "1.0.0"
                                       << "" << 1;
        QTest::newRow("blank against 0") << "0"
                                         << "" << 0;
        QTest::newRow("padded minimum") << "2.0"
                                        << " 2.0 " << 0;
        QTest::newRow("padded newer minimum") << "2.0"
                                              << "  2.0.1\n"
                                              << -1;
        // Both second numbers are beyond 64 bits, whose largest value is 18446744073709551615, so
        // a plain integer conversion would overflow.
        QTest::newRow("huge numbers") << "1.99999999999999999999"
                                      << "1.100000000000000000000" << -1;
        QTest::newRow("garbage minimum never forces") << "0.1"
                                                      << "latest" << 1;
    }

    void ordersVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        const int result = VersionComparator::compare(a, b);
        // Reduces the result to its sign, so compare() may return any magnitude: 5 gives 1 - 0 =
        // 1, and -3 gives 0 - 1 = -1.
        QCOMPARE((result > 0) - (result < 0), expected);
        // The order is antisymmetric.
        const int reverse = VersionComparator::compare(b, a);
        QCOMPARE((reverse > 0) - (reverse < 0), -expected);
        QCOMPARE(VersionComparator::isOlder(a, b), expected < 0);
    }
};

LANTERNFOX_TEST_MAIN(TestVersionComparator)
#include "tst_VersionComparator.moc"
