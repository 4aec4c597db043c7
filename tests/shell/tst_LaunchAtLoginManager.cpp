/*
 * Checks that the login item is a real autostart file, switched on by writing a desktop entry and
 * off by removing it, and that its state is read back from that file. Each test builds its own
 * manager, mostly over a writer that counts writes, so a test can tell "already so" from "written
 * again". init() clears the autostart path before each test, because the manager's answer depends
 * on what lies there. The data-driven tests cover how foreign entries are judged and how the
 * program path is quoted.
 */
#include "TestEnvironment.h"

#include "platform/FileWriter.h"
#include "shell/LaunchAtLoginManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

class CountingWriter : public FileWriter {
public:
    int writes = 0;
    bool writeFile(const QString &path, const QByteArray &data) override
    {
        ++writes;
        // The count goes up before the write is tried, so a failed write would count too; the file
        // itself is still written by the base class.
        return FileWriter::writeFile(path, data);
    }
};

QString autostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

void writeEntry(const QString &path, const QByteArray &text)
{
    // QFile::open() creates a file but no folders, and init() has just removed the autostart
    // folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A missing file and an empty one both read as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestLaunchAtLoginManager : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        // The path may be a plain file, as in the blocked-folder test, or a folder.
        // QFile::remove() clears the first and removeRecursively() the second.
        QFile::remove(autostartFolder());
        QDir(autostartFolder()).removeRecursively();
    }

    void writesReadsAndRemovesTheAutostartEntry()
    {
        auto writer = std::make_shared<CountingWriter>();
        LaunchAtLoginManager manager(writer, "/opt/Mirelo Apps/lanternfox");
        QCOMPARE(manager.entryPath(), autostartFolder() + "/com.lanternfox.desktop.desktop");
        QVERIFY(!manager.isEnabled());

        QVERIFY(manager.setEnabled(true));
        QVERIFY(manager.isEnabled());
        const QByteArray entry = readAll(manager.entryPath());
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY(entry.contains("\nType=Application\n"));
        QVERIFY(entry.contains("\nName=Mirelo\n"));
        // The path holds a space, so the value must be in quotes or it would be split into two
        // arguments.
        QVERIFY(entry.contains("\nExec=\"/opt/Mirelo Apps/lanternfox\"\n"));
        QCOMPARE(writer->writes, 1);

        // Already on: nothing is touched.
        QVERIFY(manager.setEnabled(true));
        QCOMPARE(writer->writes, 1);

        QVERIFY(manager.setEnabled(false));
        QVERIFY(!QFileInfo::exists(manager.entryPath()));
        QVERIFY(!manager.isEnabled());
        QVERIFY(manager.setEnabled(false)); // already off
        // Still the one write from switching on: switching off removes the file and does not go
        // through writeFile().
        QCOMPARE(writer->writes, 1);
    }

    void hiddenOrDisabledEntriesCountAsOff_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("on");
        QTest::newRow("plain") << QByteArray("[Desktop Entry]\nType=Application\nExec=x\n") << true;
        QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nExec=x\nHidden=true\n") << false;
        // This entry has no Exec line and still counts as on, so the state rests on the two marks
        // and not on whether the entry could start anything.
        QTest::newRow("hidden false") << QByteArray("[Desktop Entry]\nHidden=false\n") << true;
        QTest::newRow("disabled") << QByteArray(
                                         "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n")
                                  << false;
        QTest::newRow("enabled") << QByteArray("[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n")
                                 << true;
        // Hidden=true belongs to the action group here; keys count only inside [Desktop Entry].
        QTest::newRow("other group only")
            << QByteArray("[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n") << true;
    }

    void hiddenOrDisabledEntriesCountAsOff()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, on);
        auto writer = std::make_shared<CountingWriter>();
        LaunchAtLoginManager manager(writer, "/usr/bin/lanternfox");
        writeEntry(manager.entryPath(), entry);
        QCOMPARE(manager.isEnabled(), on);

        // Off already: disabling leaves the user's entry alone.
        if (!on) {
            QVERIFY(manager.setEnabled(false));
            QCOMPARE(readAll(manager.entryPath()), entry);
        }
        // Enabling turns a hidden or disabled entry into ours.
        QVERIFY(manager.setEnabled(true));
        QVERIFY(manager.isEnabled());
        // An entry that was already on is kept as it is, with 0 writes; one that was off is
        // replaced with a single write.
        QCOMPARE(writer->writes, on ? 0 : 1);
    }

    void aBlockedFolderFailsAndChangesNothing()
    {
        // A regular file where the autostart folder should be.
        QDir().mkpath(QFileInfo(autostartFolder()).absolutePath());
        QFile blocker(autostartFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        LaunchAtLoginManager manager(FileWriter::standard(), "/usr/bin/lanternfox");
        QVERIFY(!manager.setEnabled(true));
        // After the failure the state still comes from the disk, where no entry exists.
        QVERIFY(!manager.isEnabled());
        QVERIFY(QFileInfo(autostartFolder()).isFile());
        QVERIFY(manager.setEnabled(false)); // off is what it is
        // A later try with the same wish tries again, and succeeds once the way is clear.
        QVERIFY(QFile::remove(autostartFolder()));
        QVERIFY(manager.setEnabled(true));
    }

    void quotesTheProgramAsDesktopEntriesRequire_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/lanternfox"
                               << "/usr/bin/lanternfox";
        QTest::newRow("space") << "/opt/my app/lf"
                               << "\"/opt/my app/lf\"";
        // Escaping happens twice: the quoted argument turns $ into \$, then the string value
        // doubles that backslash, giving \\$. The quote mark becomes \\" in the same way.
        QTest::newRow("dollar and quote") << "/a$b\"c"
                                          << "\"/a\\\\$b\\\\\"c\"";
        // One backslash becomes two in the quoted argument and four in the string value.
        QTest::newRow("backslash") << "/a\\b"
                                   << "\"/a\\\\\\\\b\"";
        // A percent sign starts a field code in Exec, so it is doubled; by itself it does not call
        // for quotes.
        QTest::newRow("percent") << "/100%/lf"
                                 << "/100%%/lf";
        QTest::newRow("parenthesis and percent") << "/x (1)%"
                                                 << "\"/x (1)%%\"";
        // A single quote forces the surrounding quotes but is not escaped inside them.
        QTest::newRow("single quote") << "/it's"
                                      << "\"/it's\"";
    }

    void quotesTheProgramAsDesktopEntriesRequire()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(LaunchAtLoginManager::quoteExecArgument(path), exec);
    }

    void theSharedInstanceStartsTheRunningProgram()
    {
        LaunchAtLoginManager::setSharedForTesting(nullptr);
        // With no manager supplied, shared() must still return one, and it points at the running
        // executable.
        QCOMPARE(LaunchAtLoginManager::shared().programPath(),
                 QCoreApplication::applicationFilePath());
    }
};

LANTERNFOX_TEST_MAIN(TestLaunchAtLoginManager)
#include "tst_LaunchAtLoginManager.moc"
