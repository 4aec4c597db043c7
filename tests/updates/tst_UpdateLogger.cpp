/*
 * Runs the update log against the real file system: the format of an entry, the recovery after the
 * log has vanished, and the silence when it can't be written. The tests share one log file at
 * UpdateLogger::filePath(), so a test that counts lines or reads the first one has to clear the
 * old file or folder beforehand. lines() reads the file back after the calls to log().
 */
#include "TestEnvironment.h"

#include "updates/UpdateLogger.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// Splits at line feeds, so a file that ends in one yields an extra empty string at the end. A file
// that can't be opened gives an empty list.
QStringList lines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n');
}

} // namespace

class TestUpdateLogger : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void appendsTimestampedLinesAndRecreatesAMissingFile()
    {
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Mirelo";
        QCOMPARE(UpdateLogger::filePath(), folder + "/update-log.txt");
        QVERIFY(QFileInfo(folder).isDir()); // made with the path

        UpdateLogger::log("Background update check started");
        // One call, two lines in the file: the timestamp stands before "two", while "lines"
        // follows bare. That is why index 2 is compared whole and not through the pattern.
        UpdateLogger::log("two\nlines");
        const QStringList written = lines(UpdateLogger::filePath());
        QCOMPARE(written.size(), 4); // three lines and the empty rest after the last line feed
        const QRegularExpression entry(
            "^\\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}\\] (.*)$");
        QCOMPARE(entry.match(written.at(0)).captured(1),
                 QStringLiteral("Background update check started"));
        QCOMPARE(entry.match(written.at(1)).captured(1), QStringLiteral("two"));
        QCOMPARE(written.at(2), QStringLiteral("lines"));
        QCOMPARE(written.at(3), QString());

        // Removed while running, folder and all: the next entry starts a new file.
        QVERIFY(QDir(folder).removeRecursively());
        UpdateLogger::log("after removal");
        const QStringList again = lines(UpdateLogger::filePath());
        QCOMPARE(again.size(), 2);
        QVERIFY(again.first().endsWith("] after removal"));
    }

    void errorsAppendTheirPartsInOrder()
    {
        // Entries are appended, so what an earlier test left would otherwise be the first line
        // examined below.
        QFile::remove(UpdateLogger::filePath());
        UpdateLogger::log("showUpdaterError",
                          UpdateError{"LanternfoxUpdater", 1000, "Feed gone", {{"detail", "404"}}});
        const QStringList written = lines(UpdateLogger::filePath());
        QVERIFY2(written.first().endsWith("] showUpdaterError -- domain=LanternfoxUpdater "
                                          "code=1000 description=Feed gone "
                                          "userInfo={\"detail\":\"404\"}"),
                 qPrintable(written.first()));
    }

    void anUnwritablePlaceIsIgnored()
    {
        // A regular file where the folder should be: every write fails, none is reported.
        const QString folder = QFileInfo(UpdateLogger::filePath()).absolutePath();
        // The folder has to go first, since a plain file can't be created under a name that a
        // directory holds.
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        UpdateLogger::log("lost");
        QVERIFY(QFileInfo(folder).isFile());
        // With the blocker gone the same static logger must work again, creating folder and file
        // anew.
        QVERIFY(QFile::remove(folder));
        UpdateLogger::log("kept");
        // One entry and the empty rest after its line feed: "lost" was dropped, not kept for a
        // later write.
        QCOMPARE(lines(UpdateLogger::filePath()).size(), 2);
    }
};

LANTERNFOX_TEST_MAIN(TestUpdateLogger)
#include "tst_UpdateLogger.moc"
