/*
 * Crashes a second copy of this test program on purpose and reads the report that CrashReporter
 * leaves. The test starts its own executable with two environment variables, the way to die and
 * the report folder, and main() sends such a process to crashAsChild() before any test is set up.
 * The parent waits for the child's end, then checks its signal, its standard error and the one
 * file in the folder. Folders that must be refused are tried in the parent itself.
 */
#include "TestEnvironment.h"

#include "app/CrashReporter.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <stdexcept>

namespace {

const char *childModeVariable = "LANTERNFOX_CRASH_CHILD";
const char *childFolderVariable = "LANTERNFOX_CRASH_FOLDER";

// The child: installs the handler, then dies the way it was told to.
[[noreturn]] void crashAsChild(const QByteArray &how)
{
    // The result is not looked at here: if the handler is not in place, the parent notices by the
    // missing report.
    CrashReporter::install(qEnvironmentVariable(childFolderVariable));
    if (how == "segv") {
        // volatile keeps the compiler from dropping the write as one without effect.
        volatile int *nowhere = nullptr;
        *nowhere = 1;
    } else if (how == "exception") {
        // Nothing up the stack catches this, so std::terminate() calls abort(): the row for it
        // expects SIGABRT, as the plain abort does.
        throw std::runtime_error("not caught anywhere");
    }
    std::abort();
}

} // namespace

class TestCrashReporter : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void aCrashingProcessLeavesAReport_data()
    {
        QTest::addColumn<QByteArray>("how");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("signalText");
        QTest::newRow("invalid memory access")
            << QByteArray("segv") << int(SIGSEGV) << QStringLiteral("signal: SIGSEGV");
        QTest::newRow("uncaught exception")
            << QByteArray("exception") << int(SIGABRT) << QStringLiteral("signal: SIGABRT");
        QTest::newRow("abort") << QByteArray("abort") << int(SIGABRT)
                               << QStringLiteral("signal: SIGABRT");
    }

    void aCrashingProcessLeavesAReport()
    {
        QFETCH(QByteArray, how);
        QFETCH(int, signal);
        QFETCH(QString, signalText);
        QTemporaryDir dir;
        // QTemporaryDir makes only the outer folder; both levels below it have to be made by the
        // process that reports.
        const QString folder = dir.filePath(QStringLiteral("data/CrashReports"));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(childModeVariable), QString::fromLatin1(how));
        env.insert(QString::fromLatin1(childFolderVariable), folder);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted(10000));
        // Read while the child runs, since QProcess forgets the process id once it has ended; the
        // report's file name must end with it.
        const qint64 pid = child.processId();
        QVERIFY(child.waitForFinished(30000));
        // The process still ends by its signal, as it would without the handler.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // For a process ended by a signal, QProcess on Unix gives the signal's number as the exit
        // code.
        QCOMPARE(child.exitCode(), signal);
        QVERIFY(child.readAllStandardError().contains("a report was written to"));

        const QStringList reports =
            QDir(folder).entryList({QStringLiteral("crash-*.txt")}, QDir::Files);
        QCOMPARE(reports.size(), 1);
        QVERIFY(reports.first().endsWith(QStringLiteral("-%1.txt").arg(pid)));
        QFile file(QDir(folder).filePath(reports.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        const QString report = QString::fromUtf8(file.readAll());
        QVERIFY2(report.contains(signalText), qPrintable(report));
        QVERIFY(report.contains(QStringLiteral("version: ")));
        QVERIFY(report.contains(QStringLiteral("backtrace:\n")));
        QVERIFY(report.count(QLatin1Char('\n')) > 8); // some frames
    }

    void aFolderThatCannotBeUsedIsRefused()
    {
        QVERIFY(!CrashReporter::install(QString()));
        // A single name of 2000 characters, far beyond the 255 bytes that common file systems
        // allow.
        QVERIFY(!CrashReporter::install(QLatin1Char('/') + QString(2000, QLatin1Char('a'))));
    }
};

int main(int argc, char **argv)
{
    // Asked before QApplication and the test environment exist, so the child crashes without
    // either; crashAsChild() does not return.
    const QByteArray how = qgetenv(childModeVariable);
    if (!how.isEmpty())
        crashAsChild(how);
    TestSupport::TestEnvironment environment;
    QApplication app(argc, argv);
    TestSupport::prepareApplication();
    TestCrashReporter tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return environment.finish(QTest::qExec(&tc, argc, argv));
}

#include "tst_CrashReporter.moc"
