// The limits on what the user puts in: written once in C++, read by the views, never copied
// into a view.
#include "QmlTestHost.h"
#include "TestEnvironment.h"
#include "core/InputLimits.h"
#include "ui/TextLimits.h"

#include <QDirIterator>
#include <QFile>
#include <QQmlComponent>
#include <QRegularExpression>

// Two sides of one rule: the first test proves that QML sees the same numbers as C++, the second
// searches the QML sources for numbers written in their place.
class TestTextLimits : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    // Each row pairs a property name on TextLimits with the C++ constant it must equal. Test data
    // must match the column's type exactly, hence the casts to qint64. A new limit needs a row
    // here to be compared.
    void viewsReadTheConstants_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("composer characters")
            << "composerCharacters" << qint64(InputLimits::composerCharacters);
        QTest::newRow("counter margin")
            << "composerCounterMargin" << qint64(InputLimits::composerCounterMargin);
        QTest::newRow("attachments") << "attachmentCount" << qint64(InputLimits::attachmentCount);
        QTest::newRow("pasted texts") << "pastedTextCount" << qint64(InputLimits::pastedTextCount);
        QTest::newRow("pasted text characters")
            << "pastedTextCharacters" << qint64(InputLimits::pastedTextCharacters);
        QTest::newRow("image bytes") << "imageBytes" << InputLimits::imageBytes;
        QTest::newRow("pdf bytes") << "pdfBytes" << InputLimits::pdfBytes;
        QTest::newRow("all files") << "totalAttachmentBytes" << InputLimits::totalAttachmentBytes;
        QTest::newRow("pdf pages") << "pdfPages" << qint64(InputLimits::pdfPages);
        QTest::newRow("names") << "nameCharacters" << qint64(InputLimits::nameCharacters);
    }
    void viewsReadTheConstants()
    {
        QFETCH(QString, name);
        QFETCH(qint64, expected);
        TestSupport::QmlTestHost host;
        QQmlComponent component(&host.engine());
        // The property name is pasted into a small QML object, which reads it as a view would. A
        // misspelt or missing name yields undefined, which does not convert to the expected
        // number.
        component.setData(QStringLiteral("import QtQml\nimport Lanternfox\n"
                                         "QtObject { readonly property var value: TextLimits.%1 }")
                              .arg(name)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/qt/qml/Lanternfox/limits_test.qml")));
        // The object has no parent, so the test owns it; it goes before the component and the
        // host's engine, which are declared earlier.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("value").toLongLong(), expected);
    }

    // No view writes a limit as a number: limit properties, name cuts and counters take
    // TextLimits.
    void noViewCopiesALimit()
    {
        // Three patterns: a limit property given a digit, a digit as the second argument of
        // TextLimits.prefix, and a counter string such as "/500". So "nameCharacters: 80" is
        // found, while "nameCharacters: TextLimits.nameCharacters" is not, as no digit follows the
        // colon.
        const QRegularExpression copies(QStringLiteral(
            R"((\b(maxInputCharacters|maxAttachmentCount|\w*Characters|\w*(Bytes|Pages)|)"
            R"(name\w*Limit)\s*:\s*\d)|)"
            R"((TextLimits\.prefix\([^,]+,\s*\d)|("/\d+"))"));
        QStringList found;
        int files = 0;
        // Walks the QML files in the program's resources, subdirectories included, so no source
        // path is needed.
        QDirIterator it(QStringLiteral(":/qt/qml/Lanternfox"), {QStringLiteral("*.qml")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++files;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QString line = lines.at(i).trimmed();
                // Lines that are comments from their start are skipped. Finds are collected with
                // line numbers counted from 1, so that one run reports them all.
                if (!line.startsWith(QLatin1String("//")) && copies.match(line).hasMatch())
                    found << QStringLiteral("%1:%2: %3").arg(file.fileName()).arg(i + 1).arg(line);
            }
        }
        // Without this a wrong resource path would find no files and the test would pass having
        // read nothing.
        QVERIFY(files > 50); // the module's views were found
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }
};

LANTERNFOX_TEST_MAIN(TestTextLimits)
#include "tst_TextLimits.moc"
