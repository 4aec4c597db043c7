/*
 * Checks that the export formats keep their order, raw strings and file extensions, and that an
 * export result shows a file name or an error text only when its own kind carries one.
 */
#include "TestEnvironment.h"

#include "chatexport/ChatExportFormat.h"
#include "chatexport/ExportResult.h"

#include <QApplication>

class TestChatExportFormat : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void formatsInMenuOrderWithRawValuesAndExtensions()
    {
        const QList<ChatExportFormat> formats = allChatExportFormats();
        QCOMPARE(formats,
                 (QList<ChatExportFormat>{ChatExportFormat::markdown, ChatExportFormat::pdf,
                                          ChatExportFormat::plainText}));
        QStringList raw, extensions;
        for (const ChatExportFormat format : formats) {
            raw.append(rawValue(format));
            extensions.append(fileExtension(format));
            // Round trip: the string of each format must lead back to the same format.
            QCOMPARE(chatExportFormatFromRawValue(rawValue(format)), format);
        }
        QCOMPARE(raw, (QStringList{"Markdown", "PDF", "Plain Text"}));
        QCOMPARE(extensions, (QStringList{"md", "pdf", "txt"}));
        // Parsing is exact: "pdf" and "Plain text" differ from "PDF" and "Plain Text" only in
        // letter case and must still give no format.
        for (const char *unknown : {"markdown", "pdf", "Plain text", "", "Text"})
            QVERIFY(!chatExportFormatFromRawValue(QString::fromLatin1(unknown)));
    }

    void resultsCarryOnlyTheirOwnText()
    {
        const ExportResult saved = ExportResult::success(QStringLiteral("a.md"));
        const ExportResult failed = ExportResult::failure(QStringLiteral("Disk full"));
        const ExportResult cancelled = ExportResult::cancelled();
        QVERIFY(saved.isSuccess() && failed.isFailure() && cancelled.isCancelled());
        QCOMPARE(saved.fileName(), QStringLiteral("a.md"));
        QCOMPARE(saved.errorMessage(), QString());
        QCOMPARE(failed.errorMessage(), QStringLiteral("Disk full"));
        QCOMPARE(failed.fileName(), QString());
        // Same text, different kind: equality has to look at the kind too, not just at the string.
        QVERIFY(saved != ExportResult::failure(QStringLiteral("a.md")));
        QCOMPARE(cancelled, ExportResult::cancelled());
    }
};

LANTERNFOX_TEST_MAIN(TestChatExportFormat)
#include "tst_ChatExportFormat.moc"
