/*
 * Drives the standard file writer against a disk with a set amount of free space and checks that a
 * save either goes through whole or changes nothing. Each data row gives the size to write, the
 * room left and the piece size. The test saves an old file first, fills the disk, tries the new
 * content, and then compares the file, the reason given and the folder's contents. Last it makes
 * room and saves again, so a failed attempt must not spoil the writer for later use.
 */
#include "FullDisk.h"
#include "TestEnvironment.h"

#include "platform/FileWriter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The marker keeps a file that cannot be opened apart from one that is there but empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Gives the letters a to z over and over, so 28 bytes end in "ab". A lost or swapped piece would
// show: 1,000 is 12 more than a multiple of 26, so the second piece of 1,000 starts with 'm', not
// 'a'.
QByteArray bytesOf(qsizetype size)
{
    QByteArray bytes;
    bytes.reserve(size);
    for (qsizetype i = 0; i < size; ++i)
        bytes.append(char('a' + i % 26));
    return bytes;
}

} // namespace

// The standard writer on a real file system that is full or nearly so: Qt's save file took a
// write that was still in its buffer for written, and the commit put a short file in place
// of the old one.
class TestFileWriter : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void aWriteThatDoesNotFitKeepsTheOldFile_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("free");
        QTest::addColumn<qint64>("piece"); // 0: written whole
        QTest::addColumn<bool>("fits");
        // Small sizes matter here because they can sit in a buffer whole, and then the lack of
        // room shows only when the buffer is flushed.
        QTest::newRow("10 bytes, full") << qint64(10) << qint64(0) << qint64(0) << false;
        QTest::newRow("2,000 bytes, full") << qint64(2000) << qint64(0) << qint64(0) << false;
        QTest::newRow("5,000 bytes, full") << qint64(5000) << qint64(0) << qint64(0) << false;
        QTest::newRow("48,000 bytes, 40,960 free")
            << qint64(48000) << qint64(40960) << qint64(0) << false;
        // By byte count, 40 pieces make 40,000 and still fit, and the 41st passes 40,960. The
        // failure thus comes midway, after many pieces were accepted.
        QTest::newRow("48,000 bytes in pieces, 40,960 free")
            << qint64(48000) << qint64(40960) << qint64(1000) << false;
        // Three pieces make 210,000 bytes, and the fourth would make 280,000, past the 262,144
        // free.
        QTest::newRow("300,000 bytes in pieces, 262,144 free")
            << qint64(300000) << qint64(262144) << qint64(70000) << false;
        // The counterpart that must succeed: the same pieces with enough room, so a writer that
        // always refused would not pass.
        QTest::newRow("48,000 bytes in pieces, 65,536 free")
            << qint64(48000) << qint64(65536) << qint64(1000) << true;
    }

    void aWriteThatDoesNotFitKeepsTheOldFile()
    {
        LANTERNFOX_ON_FULL_DISK();
        QFETCH(qint64, size);
        QFETCH(qint64, free);
        QFETCH(qint64, piece);
        QFETCH(bool, fits);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.txt"));
        const QByteArray old = "the file as it was\n";
        FileWriter &writer = *FileWriter::standard();
        // The old file has to be saved before the disk is filled, or there would be nothing to
        // keep.
        QVERIFY(writer.writeFile(path, old));
        QVERIFY(TestSupport::FullDisk::fill(free));

        const QByteArray data = bytesOf(size);
        QString reason;
        const bool written = piece == 0
                                 ? writer.writeFileExplaining(path, data, reason)
                                 : writer.writeFileInPieces(
                                       path,
                                       [&](const FileWriter::PieceSink &write) {
                                           // mid() cuts the last piece to what is left: 300,000
                                           // bytes in pieces of 70,000 end with one of 20,000.
                                           for (qsizetype at = 0; at < data.size(); at += piece) {
                                               // Stops at the first piece refused and hands the
                                               // failure on through the return value.
                                               if (!write(data.mid(at, piece)))
                                                   return false;
                                           }
                                           return true;
                                       },
                                       reason);
        QCOMPARE(written, fits);
        QCOMPARE(readAll(path), fits ? data : old);
        if (!fits)
            QVERIFY2(reason.contains(QStringLiteral("No space left on device")),
                     qPrintable(reason));
        // No half-written file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.txt"});

        // With room again, the same write goes through.
        TestSupport::FullDisk::makeRoom();
        QVERIFY(writer.writeFile(path, data));
        QCOMPARE(readAll(path), data);
    }
};

LANTERNFOX_TEST_MAIN(TestFileWriter)
#include "tst_FileWriter.moc"
