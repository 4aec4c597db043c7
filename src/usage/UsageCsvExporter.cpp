/*
 * Turns the usage manager's hourly, daily and weekly buckets into one CSV text and saves it where
 * the user chooses. An export builds the text, asks for the path, raises the loader and queues the
 * write on the event loop; the write then lowers the loader and ends in either exported() or an
 * alert. The flag m_writing covers the stretch from queueing to the writer's answer and turns away
 * a second export meanwhile.
 */
#include "UsageCsvExporter.h"

#include "platform/FileWriter.h"
#include "platform/SaveDialogService.h"
#include "shell/MainViewModel.h"
#include "usagecount/DudavaUsageManager.h"

#include <QDateTime>
#include <QStringList>
#include <QTimer>
#include <algorithm>

namespace {

// One slot for the whole process, shared by all exporters; while it is empty, write() falls back
// to the standard writer.
std::shared_ptr<FileWriter> &writerSlot()
{
    static std::shared_ptr<FileWriter> writer;
    return writer;
}

} // namespace

UsageCsvExporter::UsageCsvExporter(DudavaUsageManager *usage, MainViewModel *state, QObject *parent)
    : QObject(parent), m_usage(usage), m_state(state)
{}

QString UsageCsvExporter::csvText(const UsageExportData &data, const QLocale &locale,
                                  const QTimeZone &zone)
{
    const auto format = [&](qint64 msecs, const QString &pattern) {
        return locale.toString(QDateTime::fromMSecsSinceEpoch(msecs, zone), pattern);
    };
    const QString hourPattern = QStringLiteral("yyyy-MM-dd HH:mm");
    const QString dayPattern = QStringLiteral("yyyy-MM-dd");
    const QString unit = QStringLiteral("Queries"); // fixed English, never looked up

    QStringList lines;
    lines.append(QStringLiteral("Section,Usage Tables (Hourly, Daily, Weekly)"));
    lines.append(QStringLiteral("Hourly Start,Hourly ") + unit +
                 QStringLiteral(",Daily Date,Daily ") + unit +
                 QStringLiteral(",Weekly Start,Weekly ") + unit);
    const qsizetype rows =
        std::max({data.hourlyBuckets.size(), data.dailyBuckets.size(), data.weeklyBuckets.size()});
    // An index past the end of a list still yields two empty fields, so the later columns keep
    // their places. With 24 hours, 7 days and 7 weeks, the row at index 7 has its hour and count
    // followed by four empty fields, as in "2024-05-01 10:00,3,,,,".
    const auto fields = [&](const QList<UsageBucketPoint> &list, qsizetype i,
                            const QString &pattern) {
        if (i >= list.size())
            return QStringList{QString(), QString()};
        return QStringList{format(list[i].timestampMSecs, pattern),
                           QString::number(list[i].queryCount)};
    };
    for (qsizetype i = 0; i < rows; ++i) {
        QStringList row = fields(data.hourlyBuckets, i, hourPattern);
        row += fields(data.dailyBuckets, i, dayPattern);
        row += fields(data.weeklyBuckets, i, dayPattern);
        lines.append(row.join(QLatin1Char(',')));
    }
    return lines.join(QLatin1Char('\n'));
}

void UsageCsvExporter::exportCSV()
{
    if (!m_usage || m_writing)
        return;
    const UsageExportData data = m_usage->exportUsageData();
    if (data.eventDates.isEmpty())
        return;
    // Fixed before the dialog: nothing later re-reads the statistics.
    const QByteArray text =
        csvText(data, m_usage->clock().locale(), m_usage->clock().timeZone()).toUtf8();
    const std::optional<QString> path =
        SaveDialogService::shared()->chooseSaveLocation(suggestedFileName, {QStringLiteral("csv")});
    // Nothing has been changed yet, so leaving without a path needs no cleanup.
    if (!path || path->isEmpty())
        return;
    // The timer below has this object as its context, so destroying the exporter drops the queued
    // write and leaves the loader to the destructor.
    m_writing = true;
    if (m_state)
        m_state->setShowAppLoader(true);
    // Written from the event loop, so the loader is up first.
    QTimer::singleShot(0, this, [this, target = *path, text] { write(target, text); });
}

UsageCsvExporter::~UsageCsvExporter()
{
    // The page went before the write ran: nothing is written, and the loader goes with it.
    if (m_writing && m_state)
        m_state->setShowAppLoader(false);
}

void UsageCsvExporter::write(const QString &path, const QByteArray &data)
{
    const std::shared_ptr<FileWriter> writer = writerSlot() ? writerSlot() : FileWriter::standard();
    QString error;
    const bool ok = writer->writeFileExplaining(path, data, error);
    // Reset before exported() goes out, so a slot may start the next export straight away.
    m_writing = false;
    if (m_state)
        m_state->setShowAppLoader(false);
    if (ok) {
        emit exported(QUrl::fromLocalFile(path));
        return;
    }
    if (m_state)
        m_state->showAlert(QStringLiteral("Export Failed"),
                           error.isEmpty() ? QStringLiteral("The file could not be saved.")
                                           : error);
}

void UsageCsvExporter::setFileWriterForTesting(std::shared_ptr<FileWriter> writer)
{
    writerSlot() = std::move(writer);
}
