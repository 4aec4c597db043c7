#include "FullDisk.h"
#include "TestEnvironment.h"

#include "platform/DownloadFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

QStringList namesIn(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestDownloadFile : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    // The target changes only when a whole download is put in place; one given up, however
    // far it came, leaves the target as it was and nothing beside it.
    void theTargetChangesOnlyWhenPutInPlace()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("3.mp4"));
        writeAll(target, "old");
        {
            DownloadFile dropped(target);
            QVERIFY(dropped.open());
            QVERIFY(dropped.write("half a"));
            QVERIFY(dropped.path().startsWith(dir.filePath(QStringLiteral(".download-"))));
            QCOMPARE(namesIn(dir).size(), 2);
        }
        QCOMPARE(namesIn(dir), QStringList{"3.mp4"});
        {
            DownloadFile discarded(target);
            QVERIFY(discarded.open());
            QVERIFY(discarded.write("error page"));
            discarded.discard();
            QCOMPARE(namesIn(dir), QStringList{"3.mp4"});
        }
        QCOMPARE(readAll(target), QByteArray("old"));

        DownloadFile whole(target);
        QVERIFY(whole.open());
        QVERIFY(whole.write("new "));
        QVERIFY(whole.write("clip"));
        QCOMPARE(whole.size(), 8);
        QVERIFY(whole.close()); // read whole before it is put in place, as a check does
        QCOMPARE(readAll(whole.path()), QByteArray("new clip"));
        QCOMPARE(readAll(target), QByteArray("old"));
        QVERIFY(whole.putInPlace());
        QCOMPARE(readAll(target), QByteArray("new clip"));
        QCOMPARE(namesIn(dir), QStringList{"3.mp4"});
    }

    // On a full disk the download fails at its write or at its close, never in place: the
    // target stays as it was and nothing is left beside it.
    void aDownloadThatDoesNotFitLeavesTheTargetAsItWas()
    {
        LANTERNFOX_ON_FULL_DISK();
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("update.tar.gz"));
        writeAll(target, "old");
        QVERIFY(TestSupport::FullDisk::fill(0));
        {
            DownloadFile file(target);
            const bool written =
                file.open() && file.write(QByteArray(100'000, 'x')) && file.close();
            QVERIFY(!written);
            QVERIFY(!file.putInPlace());
            QVERIFY2(file.errorString().contains(QStringLiteral("No space left on device")),
                     qPrintable(file.errorString()));
        }
        QCOMPARE(readAll(target), QByteArray("old"));
        QCOMPARE(namesIn(dir), QStringList{"update.tar.gz"});
        TestSupport::FullDisk::makeRoom();
    }

    // What downloads of a killed run left goes; everything else in the folder stays.
    void leftoversOfAKilledRunGo()
    {
        QTemporaryDir dir;
        for (const char *name :
             {".download-a1B2c3", ".download-Zz9", "1.mp4", "update.tar.gz.part"})
            writeAll(dir.filePath(QString::fromLatin1(name)), "bytes");
        DownloadFile::removeLeftovers(dir.path());
        QCOMPARE(namesIn(dir), (QStringList{"1.mp4", "update.tar.gz.part"}));
    }
};

LANTERNFOX_TEST_MAIN(TestDownloadFile)
#include "tst_DownloadFile.moc"
