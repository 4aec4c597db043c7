#include "FullDisk.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

namespace TestSupport::FullDisk {

namespace {

const char rootVariable[] = "LANTERNFOX_FULL_DISK_ROOT";
// Exit code of the child's shell when the tmpfs could not be mounted.
constexpr int mountFailed = 97;

// Mounts the tmpfs ($1 bytes) on $0, then becomes the command that follows.
const QString mountThenRun =
    QStringLiteral("mount -t tmpfs -o \"size=$1\" tmpfs \"$0\" || exit %1; shift; exec \"$@\"")
        .arg(mountFailed);

qint64 pageSize()
{
    return sysconf(_SC_PAGESIZE);
}

QString fillerPath()
{
    return root() + QStringLiteral("/.filler");
}

// How this machine makes a mount namespace (unshare's options), or why it cannot. Root needs
// no user namespace; anyone else maps themselves to root in one, where the kernel allows it.
struct Namespace {
    QStringList options;
    QString refusal;
};

const Namespace &machineNamespace()
{
    static const Namespace found = [] {
        Namespace made;
        QList<QStringList> candidates;
        if (geteuid() == 0)
            candidates.append({QStringLiteral("--mount")});
        candidates.append({QStringLiteral("--map-root-user"), QStringLiteral("--mount")});
        for (const QStringList &options : std::as_const(candidates)) {
            QTemporaryDir probe;
            QProcess unshare;
            unshare.setProcessChannelMode(QProcess::MergedChannels);
            unshare.start(QStringLiteral("unshare"),
                          options + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                                mountThenRun, probe.path(), QStringLiteral("65536"),
                                                QStringLiteral("true")});
            if (!unshare.waitForFinished(60000)) {
                made.refusal = unshare.errorString();
                unshare.kill();
                unshare.waitForFinished();
                continue;
            }
            if (unshare.exitStatus() == QProcess::NormalExit && unshare.exitCode() == 0) {
                made.options = options;
                made.refusal.clear();
                break;
            }
            made.refusal = QString::fromLocal8Bit(unshare.readAll()).trimmed();
        }
        return made;
    }();
    return found;
}

} // namespace

bool inside()
{
    return qEnvironmentVariableIsSet(rootVariable);
}

QString root()
{
    return qEnvironmentVariable(rootVariable);
}

qint64 freeBytes()
{
    return QStorageInfo(root()).bytesAvailable();
}

bool fill(qint64 leave)
{
    makeRoom();
    QFile filler(fillerPath());
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // Large blocks, then pages: until the file system refuses even one page.
    for (const qint64 block : {qint64(1) << 20, pageSize()}) {
        const QByteArray bytes(block, 'f');
        while (filler.write(bytes) == bytes.size()) {
        }
    }
    if (leave > 0) {
        const qint64 freed = (leave + pageSize() - 1) / pageSize() * pageSize();
        if (!filler.resize(std::max<qint64>(0, filler.size() / pageSize() * pageSize() - freed)))
            return false;
    }
    return true;
}

void makeRoom()
{
    QFile::remove(fillerPath());
}

void runInside(qint64 bytes)
{
    const Namespace &made = machineNamespace();
    if (made.options.isEmpty())
        QSKIP(qPrintable(QStringLiteral("this machine makes no mount namespace for a small "
                                        "file system (unshare: %1)")
                             .arg(made.refusal)));
    QTemporaryDir mountPoint; // covered by the tmpfs in the child's namespace only
    QVERIFY(mountPoint.isValid());
    QString test = QString::fromLatin1(QTest::currentTestFunction());
    if (const char *tag = QTest::currentDataTag(); tag && *tag)
        test += QLatin1Char(':') + QString::fromUtf8(tag);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(rootVariable), mountPoint.path());
    // The child's XDG folders are made in its temporary folder: on the tmpfs.
    environment.insert(QStringLiteral("TMPDIR"), mountPoint.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"),
                made.options + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), mountThenRun,
                                           mountPoint.path(), QString::number(bytes),
                                           QCoreApplication::applicationFilePath(), test});
    // A bound for a child that hangs, well inside the test's own time limit.
    const bool ended = child.waitForFinished(240000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    QVERIFY2(ended, qPrintable(QStringLiteral("the child did not end:\n") + output));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() != mountFailed,
             qPrintable(QStringLiteral("the small file system could not be made:\n") + output));
    QVERIFY2(child.exitCode() == 0,
             qPrintable(QStringLiteral("on the small file system:\n") + output));
    const QString skipped = QStringLiteral("SKIP   : ");
    if (const qsizetype at = output.indexOf(skipped); at >= 0)
        QSKIP(qPrintable(output.mid(at).section(QLatin1Char('\n'), 0, 1)));
}

} // namespace TestSupport::FullDisk
