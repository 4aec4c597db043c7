/*
 * Tests the key-value store that keeps its values in memory and writes them to a JSON file on
 * another thread. Most tests set values, then drop the instance with resetForTesting() or open a
 * second one on the same path, so that what they read back comes from the file. Replacement
 * writers fail, hold or count writes to make the timing and the error paths repeatable. flush() is
 * called wherever a test looks at the file or the write count directly, because setValue() returns
 * before the write is done. Tests with a domain of their own keep it in the temporary folder and
 * remove its file themselves.
 */
#include "FullDisk.h"
#include "TestEnvironment.h"

#include "platform/AppConstants.h"
#include "platform/FileWriter.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <atomic>

namespace {

// Refuses writes on demand without touching the disk, so the earlier file stays as it is. It
// starts out failing; a test that needs a good first write has to clear the flag.
class FailingWriter : public FileWriter {
public:
    std::atomic<bool> fail = true; // read on the writing thread
    bool writeFile(const QString &path, const QByteArray &data) override
    {
        return fail ? false : FileWriter::writeFile(path, data);
    }
};

// A file that cannot be opened reads as empty, the same as an empty file, so callers that compare
// contents check first that there are some.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestUserDefaults : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        // The child process started by valuesSurviveANewProcess() runs init() too; clearing the
        // folder there would delete the very file it has to read.
        if (qEnvironmentVariableIsSet("USERDEFAULTS_CHILD"))
            return;
        // Reset comes before the removal: changes set without flush() still reach the file after a
        // reset, so a late write could otherwise put the old file back.
        UserDefaults::resetForTesting();
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .removeRecursively();
    }

    void typedValuesSurviveANewInstance()
    {
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000123);
        {
            UserDefaults &d = UserDefaults::standard();
            QVERIFY(d.setValue("s", QStringLiteral("text")));
            QVERIFY(d.setValue("b", true));
            // This is 2^53 + 1, which a double cannot hold: passed through a JSON number it would
            // come back as 9007199254740992.
            QVERIFY(d.setValue("i", qint64(9007199254740993LL)));
            QVERIFY(d.setValue("d", 2.5));
            // A zero byte and a byte that is not valid UTF-8 show that data are not handled as
            // text; the explicit length keeps the array from ending at the zero.
            QVERIFY(d.setValue("data", QByteArray("\x00\x01\xff", 3)));
            QVERIFY(d.setValue("date", when));
            QVERIFY(d.setValue("list", QVariantList{QStringLiteral("a"), 1, true}));
            QVERIFY(d.setValue("dict", QVariantMap{{"k", QVariantList{2.5}}}));
            // A QPoint has no stored form, so the value is refused and the key stays absent.
            QVERIFY(!d.setValue("bad", QVariant::fromValue(QPoint(1, 2))));
        }
        // No flush() before this: a reset must not lose changes that are still waiting to be
        // written.
        UserDefaults::resetForTesting();
        UserDefaults &d = UserDefaults::standard();
        QCOMPARE(d.string("s"), QStringLiteral("text"));
        QCOMPARE(d.boolean("b"), true);
        QCOMPARE(d.integer("i"), qint64(9007199254740993LL));
        QCOMPARE(d.number("d"), 2.5);
        QCOMPARE(d.data("data"), QByteArray("\x00\x01\xff", 3));
        QCOMPARE(d.date("date"), when);
        QCOMPARE(d.array("list"), (QVariantList{QStringLiteral("a"), qint64(1), true}));
        QCOMPARE(d.dictionary("dict").value("k").toList().value(0).toDouble(), 2.5);
        QVERIFY(!d.contains("bad"));
        d.remove("s");
        QVERIFY(!d.contains("s"));
    }

    // A read gives the stored value only if its type fits, and otherwise the caller's default;
    // nothing is parsed, rounded or formatted. The string "1" read as an integer gives -1 here,
    // not 1, and 3.5 gives -1, not 3. The one widening allowed is from integer to double.
    void wrongTypedReadsGiveTheDefault()
    {
        UserDefaults &d = UserDefaults::standard();
        d.setValue("str", QStringLiteral("1"));
        d.setValue("num", 3.5);
        d.setValue("int", 7);
        QCOMPARE(d.integer("str", -1), qint64(-1));
        QCOMPARE(d.boolean("int", true), true);
        QCOMPARE(d.string("num", "x"), QStringLiteral("x"));
        QCOMPARE(d.integer("num", -1), qint64(-1));
        QCOMPARE(d.number("int"), 7.0); // numbers read as doubles
        QCOMPARE(d.array("str", {1}), QVariantList{1});
        QCOMPARE(d.integer("missing", 42), qint64(42));
    }

    void valuesSurviveANewProcess()
    {
        // The file alone carries the values: a second process reads what this one wrote.
        if (qEnvironmentVariableIsSet("USERDEFAULTS_CHILD"))
            QSKIP("child");
        UserDefaults::standard().setValue("shared", QStringLiteral("across"));
        // The child reads the file as soon as it starts, so the write has to be finished by then.
        UserDefaults::standard().flush();
        QProcess child;
        // Lets the child's own test output appear in this one, where a failure in it can be read.
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("USERDEFAULTS_CHILD", "1");
        env.insert("LANTERNFOX_TEST_INHERIT_XDG", "1");
        child.setProcessEnvironment(env);
        // Naming the function makes the child run only childReads() of this same program.
        child.start(QCoreApplication::applicationFilePath(), {"childReads"});
        QVERIFY(child.waitForFinished(30000));
        // A Qt test program exits with its number of failed checks, so 0 means that the child read
        // the value.
        QCOMPARE(child.exitCode(), 0);
    }

    // As a private slot this also runs in the normal pass, where no parent has prepared the file;
    // it skips itself there.
    void childReads()
    {
        if (!qEnvironmentVariableIsSet("USERDEFAULTS_CHILD"))
            QSKIP("run by valuesSurviveANewProcess");
        QCOMPARE(UserDefaults::standard().string("shared"), QStringLiteral("across"));
    }

    void damagedFileIsKeptAsideAndDomainStartsEmpty()
    {
        // Asking for the path opens the domain, so it is reset at once; the next standard() then
        // has to read the damaged file written below.
        const QString path = UserDefaults::standard().filePath();
        UserDefaults::resetForTesting();
        // init() removed the whole folder and nothing has been written since.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{ not json");
        f.close();

        UserDefaults &d = UserDefaults::standard();
        QVERIFY(d.keys().isEmpty());
        // The damaged file is renamed within its own folder, with its bytes untouched, which frees
        // the usual name for a new file.
        const QStringList aside = QFileInfo(path).dir().entryList({"*.damaged-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(QFileInfo(path).dir().filePath(aside.first())), QByteArray("{ not json"));
        QVERIFY(d.setValue("after", true)); // still usable
        UserDefaults::resetForTesting();
        QCOMPARE(UserDefaults::standard().boolean("after"), true);
    }

    // The start reads the standard file on a thread: the domain opens to what it holds, and a
    // damaged file is still kept aside.
    void aReadAheadOpensToTheSameValues()
    {
        {
            UserDefaults &d = UserDefaults::standard();
            QVERIFY(d.setValue("s", QStringLiteral("text")));
            QVERIFY(d.setValue("data", QByteArray("\x00\x01\xff", 3)));
            d.flush();
        }
        const QString path = UserDefaults::standard().filePath();
        UserDefaults::resetForTesting();
        // Has to come after the reset and before the first standard(), which then opens with what
        // the thread has read.
        UserDefaults::readStandardAhead();
        QCOMPARE(UserDefaults::standard().string("s"), QStringLiteral("text"));
        QCOMPARE(UserDefaults::standard().data("data"), QByteArray("\x00\x01\xff", 3));

        UserDefaults::resetForTesting();
        // The folder exists from the first half, so only the contents are replaced; opening for
        // writing cuts the old file to nothing.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{ not json");
        f.close();
        UserDefaults::readStandardAhead();
        QVERIFY(UserDefaults::standard().keys().isEmpty());
        QCOMPARE(QFileInfo(path).dir().entryList({"*.damaged-*"}, QDir::Files).size(), 1);
    }

    // Walks through two streaks of failed writes with a good one between them. During a streak the
    // file keeps its last good bytes and memory keeps the newest values; the signal comes once per
    // streak, and a good write ends it.
    void failedWriteLeavesThePreviousFileWhole()
    {
        auto writer = std::make_shared<FailingWriter>();
        writer->fail = false;
        UserDefaults d(QDir::temp().filePath("ud-fail.json"), writer);
        QSignalSpy failed(&d, &UserDefaults::writeFailed);
        QVERIFY(d.setValue("a", 1));
        d.flush();
        const QByteArray before = readAll(d.filePath());
        QVERIFY(!before.isEmpty());
        writer->fail = true;
        d.setValue("b", 2);
        // Asked right after the change with no flush() between, so the answer has to cover that
        // very write.
        QVERIFY(!d.lastWriteSucceeded());
        // Three more changes in the same streak; none of them may raise the signal again.
        d.remove("a");
        d.setValue("b", 4);
        d.setValue("b", 2);
        d.flush();
        // The write happens on another thread, so the signal may need a turn of the event loop to
        // arrive.
        QTRY_COMPARE(failed.size(), 1); // told once per streak, naming the file
        QCOMPARE(failed.first().first().toString(), QDir::toNativeSeparators(d.filePath()));
        QCOMPARE(readAll(d.filePath()), before);
        QCOMPARE(d.integer("b"), qint64(2)); // kept in memory for the next write
        writer->fail = false;
        // Each write holds the whole domain, so this one also carries b, whose own writes failed.
        d.setValue("c", 3);
        UserDefaults reread(d.filePath(), writer);
        QCOMPARE(reread.integer("b"), qint64(2));
        writer->fail = true;
        d.setValue("d", 5);
        QTRY_COMPARE(failed.size(), 2); // a new streak is told again
        QFile::remove(d.filePath());
    }

    // The same on a real full disk, through the standard writer: a change too large for the
    // room left (a few bytes or a long value) leaves the file as it was, not empty, so a new
    // start reads every value of before rather than keeping the file aside as damaged.
    void aFullDiskLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<QString>("added");
        QTest::newRow("a short value, disk full") << QStringLiteral("x");
        // Larger than the 64 KiB left free for this row, so the write starts with some room and
        // then runs out.
        QTest::newRow("a long value") << QString(200000, QLatin1Char('x'));
    }

    void aFullDiskLeavesTheFileAsItWas()
    {
        LANTERNFOX_ON_FULL_DISK();
        QFETCH(QString, added);
        UserDefaults &d = UserDefaults::standard();
        QVERIFY(d.setValue("pinnedChatIDs", QStringList{"A", "B"}));
        QVERIFY(d.setValue("appLaunchCounter", 7));
        QVERIFY(d.lastWriteSucceeded());
        const QByteArray before = readAll(d.filePath());
        // The one-character row gets no room at all; the row of 200000 characters gets 65536
        // bytes.
        QVERIFY(TestSupport::FullDisk::fill(added.size() > 1 ? 64 * 1024 : 0));

        QSignalSpy failed(&d, &UserDefaults::writeFailed);
        // True means only that the value was accepted into memory; the failed write shows in
        // lastWriteSucceeded() and the signal.
        QVERIFY(d.setValue("added", added));
        QVERIFY(!d.lastWriteSucceeded());
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(readAll(d.filePath()), before);

        // Drops the value held in memory, so the reads below show what the file itself kept.
        UserDefaults::resetForTesting(); // a new start
        UserDefaults &reread = UserDefaults::standard();
        // A string list comes back as a list of variants, the one list form the store reads.
        QCOMPARE(reread.array("pinnedChatIDs"), (QVariantList{"A", "B"}));
        QCOMPARE(reread.integer("appLaunchCounter"), qint64(7));
        QVERIFY(!reread.contains("added"));
        QCOMPARE(QFileInfo(d.filePath()).dir().entryList({"*.damaged-*"}, QDir::Files),
                 QStringList());

        // With room again, the next change writes everything.
        TestSupport::FullDisk::makeRoom();
        // Set anew because the reset dropped it from memory and it had not reached the file.
        QVERIFY(reread.setValue("added", added));
        QVERIFY(reread.lastWriteSucceeded());
        UserDefaults::resetForTesting();
        QCOMPARE(UserDefaults::standard().string("added"), added);
        QCOMPARE(UserDefaults::standard().integer("appLaunchCounter"), qint64(7));
    }

    // A change never waits for the disk: it is in memory at once and in the file soon after,
    // the newest contents only; flush() waits for the file.
    void changesAreWrittenOffTheCallersThread()
    {
        // Stops each write inside writeFile(): entered tells the test that a write has begun, and
        // release lets one write go on. Both start at zero, so even the first write waits.
        struct HeldWriter : FileWriter {
            QSemaphore entered, release;
            std::atomic<int> writes = 0;
            bool writeFile(const QString &path, const QByteArray &data) override
            {
                entered.release();
                release.acquire();
                ++writes;
                return FileWriter::writeFile(path, data);
            }
        };
        auto writer = std::make_shared<HeldWriter>();
        UserDefaults d(QDir::temp().filePath("ud-held.json"), writer);
        d.setValue("n", 1);
        // Waiting until the writer is inside the first write makes sure that the changes below are
        // made while it is held.
        QVERIFY(writer->entered.tryAcquire(1, 5000)); // the first write waits for the disk
        for (int n = 2; n <= 5; ++n)
            d.setValue("n", n);
        // Reads come from memory and do not wait for the held write.
        QCOMPARE(d.integer("n"), qint64(5));
        // One permit for the held write of 1 and one for the write that follows. Values 2 to 5
        // arrive during the hold and merge into that second write, which carries only 5. The
        // permits must be given before flush(), which would otherwise wait without end.
        writer->release.release(2);
        d.flush();
        QCOMPARE(writer->writes.load(), 2); // the first, then only the newest
        QVERIFY(readAll(d.filePath()).contains("5"));
        QVERIFY(d.lastWriteSucceeded());
        QFile::remove(d.filePath());
    }

    // Data the caller keeps in its own form is held as a way to make it again: reads and the
    // file give the same value, and holding it neither writes nor signals a change.
    void dataHeldAsDeferredStaysTheSame()
    {
        struct CountingWriter : FileWriter {
            std::atomic<int> writes = 0;
            bool writeFile(const QString &path, const QByteArray &data) override
            {
                ++writes;
                return FileWriter::writeFile(path, data);
            }
        };
        auto writer = std::make_shared<CountingWriter>();
        const QString path = QDir::temp().filePath("ud-held-data.json");
        // Counts how often the bytes are made again; atomic because that can happen on the writing
        // thread.
        std::atomic<int> made = 0;
        // Has to return exactly the bytes stored under the key, since they take the place of the
        // stored copy.
        const UserDefaultsDeferredData remake{[&made] {
            ++made;
            return QByteArray("[1,2]");
        }};
        {
            UserDefaults d(path, writer);
            QVERIFY(d.setValues({{"events", QByteArray("[1,2]")}, {"name", "x"}}));
            d.flush();
            // Taken after flush(), so that a late write of the first values is not counted against
            // the hold.
            const int writes = writer->writes;
            QSignalSpy changed(&d, &UserDefaults::valueChanged);
            // Only a key that already holds data can be deferred; a string and an absent key are
            // both refused.
            QVERIFY(!d.holdDataAsDeferred("name", remake));
            QVERIFY(!d.holdDataAsDeferred("missing", remake));
            QVERIFY(d.holdDataAsDeferred("events", remake));
            d.flush();
            QCOMPARE(writer->writes.load(), writes);
            QCOMPARE(changed.count(), 0);
            QCOMPARE(made.load(), 0);
            // Changing one key writes the whole file, which needs the deferred bytes of events as
            // well: one call to remake.
            QVERIFY(d.setValue("name", "y")); // the next write makes the bytes again
            d.flush();
            // Checked before the read below, so that a read cannot add to the count.
            QCOMPARE(made.load(), 1);
            QCOMPARE(d.data("events"), QByteArray("[1,2]"));
        }
        UserDefaults reread(path, writer);
        QCOMPARE(reread.data("events"), QByteArray("[1,2]"));
        QCOMPARE(reread.string("name"), QStringLiteral("y"));
        QFile::remove(path);
    }

    // A change keeps the caller's value as it is (data are not re-decoded, a new domain reads
    // the same canonical forms) and the file keeps the layout earlier versions wrote, so a
    // file from before reads and is written back byte for byte.
    void valuesAreKeptAsGivenAndTheFileAsBefore()
    {
        // The layout to keep: strings and booleans stand bare, while other types are wrapped in an
        // object whose key names the type, such as $int or $date. That is how 1 and 2.5 come back
        // with their types. Keys are sorted and the indent is four spaces, and both count in a
        // comparison byte by byte.
        const QByteArray before = "{\n"
                                  "    \"values\": {\n"
                                  "        \"app.queryEvents.v1\": {\n"
                                  "            \"$data\": \"WzczNTY4OTYwMCw3MzU2ODk2MDAuMjVd\"\n"
                                  "        },\n"
                                  "        \"day\": {\n"
                                  "            \"$date\": 1700000000123\n"
                                  "        },\n"
                                  "        \"flag\": true,\n"
                                  "        \"list\": [\n"
                                  "            \"a\",\n"
                                  "            {\n"
                                  "                \"$int\": 1\n"
                                  "            }\n"
                                  "        ],\n"
                                  "        \"n\": {\n"
                                  "            \"$double\": 2.5\n"
                                  "        }\n"
                                  "    },\n"
                                  "    \"version\": 1\n"
                                  "}\n";
        const QString path = QDir::temp().filePath("ud-before.json");
        {
            // The inner scope closes the file, and so writes it out, before the domain opens it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
        }
        {
            UserDefaults d(path, FileWriter::standard());
            QCOMPARE(d.data("app.queryEvents.v1"), QByteArray("[735689600,735689600.25]"));
            QCOMPARE(d.date("day"), QDateTime::fromMSecsSinceEpoch(1700000000123));
            // Every value set again as the caller has it: the same file.
            QVERIFY(d.setValues({{"app.queryEvents.v1", QByteArray("[735689600,735689600.25]")},
                                 {"day", QDateTime::fromMSecsSinceEpoch(1700000000123)},
                                 {"flag", true},
                                 {"n", 2.5f}}));
            QVERIFY(d.setValue("list", QVariantList{QStringLiteral("a"), 1}));
            d.flush();
            // The float 2.5f was given where the file has a double; 2.5 is exact in both, so the
            // text does not change.
            QCOMPARE(readAll(path), before);

            const QByteArray large(1 << 20, 'x');
            QVERIFY(d.setValue("large", large));
            // Compares addresses, not contents: a copy of the megabyte would have equal bytes at
            // another place.
            QCOMPARE(d.data("large").constData(), large.constData()); // shared, not copied
            QCOMPARE(d.value("list"), QVariant(QVariantList{QStringLiteral("a"), qint64(1)}));
            QVERIFY(d.setValue("names", QStringList{"x", "y"}));
            QCOMPARE(d.value("names"), QVariant(QVariantList{QStringLiteral("x"), "y"}));
            QVERIFY(d.setValue("when", QDateTime(QDate(2024, 5, 17), QTime(10, 0), Qt::UTC)));
            // A date given in UTC is held as local time, the form a newly opened domain would
            // read; the moment itself stays the same, as the comparison after reopening shows.
            QCOMPARE(d.value("when").toDateTime().timeSpec(), Qt::LocalTime);
            // A batch is taken whole or not at all: the point hidden inside the list also keeps
            // the valid key out.
            QVERIFY(!d.setValues({{"fine", 1}, {"bad", QVariantList{QPoint(1, 2)}}}));
            QVERIFY(!d.contains("fine"));
        }
        // Nothing was flushed after the last changes, so closing the domain must have brought them
        // to the file.
        UserDefaults reread(path, FileWriter::standard());
        QCOMPARE(reread.data("large"), QByteArray(1 << 20, 'x'));
        QCOMPARE(reread.value("names"), QVariant(QVariantList{QStringLiteral("x"), "y"}));
        QCOMPARE(reread.date("when"), QDateTime(QDate(2024, 5, 17), QTime(10, 0), Qt::UTC));
        QFile::remove(path);
    }

    // Stored data read back as base64 is decoded, whatever its padding, breaks or stray
    // characters, as a lenient decoder would.
    void storedDataReadsAsItsBase64_data()
    {
        QTest::addColumn<QByteArray>("text");
        // All 256 byte values, so that every character of the base64 alphabet appears, including
        // plus and slash.
        QByteArray every;
        for (int i = 0; i < 256; ++i)
            every.append(char(i));
        // The lengths cover each kind of ending: one byte left over gives two padding signs ("a"
        // is YQ==), two give one, and three give none.
        for (const QByteArray &bytes : {QByteArray(), QByteArray("a"), QByteArray("ab"),
                                        QByteArray("abc"), QByteArray("abcd"), every})
            QTest::addRow("written, %d bytes", int(bytes.size())) << bytes.toBase64();
        QTest::newRow("no padding") << QByteArray("YWI");
        // A backslash and an n, the JSON escape; the parser turns them into a real line break
        // before the data are decoded.
        QTest::newRow("line breaks") << QByteArray("YWJj\\nZGVm");
        QTest::newRow("stray character") << QByteArray("YW*Jj");
        QTest::newRow("padding inside") << QByteArray("YQ==YWJj");
        QTest::newRow("three of padding") << QByteArray("Y===");
        // Minus and underscore are outside the standard alphabet, so they are skipped like other
        // stray characters and no data remain.
        QTest::newRow("url alphabet") << QByteArray("-_-_");
    }

    void storedDataReadsAsItsBase64()
    {
        QFETCH(QByteArray, text);
        const QString path = QDir::temp().filePath("ud-data.json");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Written by hand instead of through setValue(), which would produce only well-formed
            // base64.
            file.write(R"({"values": {"d": {"$data": ")" + text + R"("}}, "version": 1})");
        }
        UserDefaults d(path, FileWriter::standard());
        QString json = QString::fromLatin1(text);
        // Does the JSON parser's part for the expected value. Without it the n of the escape would
        // count as a base64 character and shift all that follows.
        json.replace(QLatin1String("\\n"), QLatin1String("\n"));
        QCOMPARE(d.data("d"), QByteArray::fromBase64(json.toLatin1()));
        QFile::remove(path);
    }

    void suiteThatCannotBeOpenedFallsBackToStandard()
    {
        auto writer = std::make_shared<FailingWriter>();
        // Set before the suite is first asked for, because the writer is taken up when a domain is
        // opened. This one fails from the start, so the suite counts as unavailable and callers
        // get the standard domain.
        UserDefaults::setWriterForNewDomains(writer);
        QVERIFY(UserDefaults::settingsSuiteIfAvailable() == nullptr);
        QCOMPARE(&UserDefaults::settingsSuite(), &UserDefaults::standard());

        // The reset drops both the failing writer and the failed attempt, so the same call now
        // opens a suite with a file of its own.
        UserDefaults::resetForTesting();
        UserDefaults *suite = UserDefaults::settingsSuiteIfAvailable();
        QVERIFY(suite);
        QVERIFY(suite != &UserDefaults::standard());
        QVERIFY(suite->filePath().endsWith(AppConstants::settingsSuiteName() + ".json"));
    }

    void suiteWhosePathIsAFolderCannotBeOpened()
    {
        const QString path =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/" +
            AppConstants::bundleIdentifier + "/blocked.json";
        // Makes a folder with the very name the suite's file would have, so the path exists but
        // cannot be read or written as a file.
        QVERIFY(QDir().mkpath(path));
        QVERIFY(UserDefaults::suite("blocked") == nullptr);
    }
};

LANTERNFOX_TEST_MAIN(TestUserDefaults)
#include "tst_UserDefaults.moc"
