#pragma once

#include "usagecount/UsageExportData.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QUrl>
#include <memory>

class DudavaUsageManager;
class FileWriter;
class MainViewModel;

// The usage CSV export: the hourly, daily and weekly tables side by side, saved where the
// user chooses (the shared save dialog) while the app-wide loader covers the window. A write
// that fails raises the app-wide alert "Export Failed" with the reason and leaves an existing
// file whole. Main thread only.
class UsageCsvExporter : public QObject {
    Q_OBJECT
public:
    static inline const QString suggestedFileName = QStringLiteral("app-usage-report.csv");

    UsageCsvExporter(DudavaUsageManager *usage, MainViewModel *state, QObject *parent = nullptr);
    ~UsageCsvExporter() override;

    // The file's text: header lines, then one row per index of the longest list (no line
    // feed after the last line, no quoting).
    static QString csvText(const UsageExportData &data, const QLocale &locale,
                           const QTimeZone &zone);

    // Without any query nothing happens; otherwise asks where to save, then writes from the
    // event loop and announces exported() or raises the alert.
    void exportCSV();
    bool isWriting() const { return m_writing; }

    // Tests: the writer the next exports use; none restores the standard one.
    static void setFileWriterForTesting(std::shared_ptr<FileWriter> writer);

signals:
    // The file was written.
    void exported(const QUrl &fileUrl);

private:
    void write(const QString &path, const QByteArray &data);

    QPointer<DudavaUsageManager> m_usage;
    QPointer<MainViewModel> m_state;
    bool m_writing = false;
};
