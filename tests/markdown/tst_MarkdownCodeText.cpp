#include "TestEnvironment.h"

#include "markdown/MarkdownCodeText.h"

#include <QSignalSpy>
#include <QTextDocument>

class TestMarkdownCodeText : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    // The document ends up holding the new code, and only what follows the common beginning
    // of the old and the new code is touched.
    void replacesOnlyTheEndThatDiffers_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("changedFrom"); // -1: nothing changes

        const QString lines = QStringLiteral("int a = 1;\nint b = 2;\n");
        QTest::newRow("lines added") << lines << lines + QStringLiteral("int c = 3;\nre") << 22;
        QTest::newRow("last line grows")
            << lines + QStringLiteral("re") << lines + QStringLiteral("return a;") << 24;
        QTest::newRow("half a fence taken away")
            << lines + QStringLiteral("``") << lines.chopped(1) << 21;
        QTest::newRow("a changed line") << lines << QStringLiteral("int a = 7;\nint b = 2;\n") << 8;
        QTest::newRow("from nothing") << QString() << lines << 0;
        QTest::newRow("to nothing") << lines << QString() << 0;
        QTest::newRow("the same") << lines << lines << -1;
        // Two characters outside the basic plane that share their first half.
        QTest::newRow("second half differs")
            << QStringLiteral("x \U0001F600") << QStringLiteral("x \U0001F601") << 2;
    }
    void replacesOnlyTheEndThatDiffers()
    {
        QFETCH(QString, shown);
        QFETCH(QString, code);
        QFETCH(int, changedFrom);
        QTextDocument document;
        document.setPlainText(shown);
        document.documentLayout(); // changes are reported to a layout, as a TextEdit has
        QSignalSpy changes(&document, &QTextDocument::contentsChange);
        MarkdownCodeText::replaceEnd(&document, shown, code);
        QCOMPARE(document.toPlainText(), code);
        if (changedFrom < 0) {
            QCOMPARE(changes.count(), 0);
            return;
        }
        QVERIFY(changes.count() > 0);
        for (const QList<QVariant> &change : std::as_const(changes))
            QVERIFY2(change.at(0).toInt() >= changedFrom,
                     qPrintable(QStringLiteral("changed at %1").arg(change.at(0).toInt())));
    }

    // A document that does not hold what was put there (changed through its item) is filled
    // anew rather than patched.
    void aDocumentChangedElsewhereIsFilledAnew()
    {
        QTextDocument document;
        document.setPlainText(QStringLiteral("something else entirely"));
        MarkdownCodeText::replaceEnd(&document, QStringLiteral("int a"),
                                     QStringLiteral("int a = 1;"));
        QCOMPARE(document.toPlainText(), QStringLiteral("int a = 1;"));
    }
};

LANTERNFOX_TEST_MAIN(TestMarkdownCodeText)
#include "tst_MarkdownCodeText.moc"
