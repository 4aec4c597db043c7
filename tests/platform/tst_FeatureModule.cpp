/*
 * Checks how feature modules are found and loaded at run time, and that nothing pulls in their
 * heavy libraries before that. One test looks at the files mapped into the process. The others
 * make FeatureModule objects from a module name and an interface name, then read entry() and
 * error(). The test of mapped libraries depends on its place: the later ones load modules into
 * this same process.
 */
#include "MissingFeatureModules.h"
#include "TestEnvironment.h"

#include "platform/AudioDevices.h"
#include "platform/CryptoPrimitives.h"
#include "platform/FeatureModule.h"
#include "platform/HeifDecoder.h"
#include "platform/SpeechEngine.h"

#include <QFile>
#include <QGuiApplication>

namespace {

// The libraries only one feature needs, by the start of their file names.
const char *const featureLibraries[] = {"libpoppler", "libheif", "libpocketsphinx", "libarchive.so",
                                        "libQt6Multimedia"};

// Returns which entries of featureLibraries are mapped into this process right now, in the order
// of that table. An unreadable map ends the run, since an empty list would otherwise pass for a
// clean result.
QStringList mappedFeatureLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    // Files under /proc report a size of zero, so the text is read to its end and not by size.
    const QByteArray all = maps.readAll();
    QStringList found;
    for (const char *library : featureLibraries) {
        // The slash ties the match to the start of a name in a path: /usr/lib/libheif.so.1 counts,
        // while a name with libheif in its middle does not.
        if (all.contains(QByteArray("/") + library))
            found << QString::fromLatin1(library);
    }
    return found;
}

} // namespace

class TestFeatureModule : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function and each data row, so the helper is applied
    // afresh to every one of them.
    void init() { TestSupport::failOnAnyWarning(); }

    // First: the program's library (linked here as into the program) loads none of them.
    void theLibraryLoadsNoFeatureLibraryByItself()
    {
        // Must stay the first test, as Qt Test runs the slots in the order they are declared.
        // Comparing lists, not just sizes, makes a failure name the libraries found.
        QCOMPARE(mappedFeatureLibraries(), QStringList());
    }

    void everyModuleAnswersItsInterface_data()
    {
        // Four rows take the interface name from the header that declares it. The pdf, video and
        // archive rows spell it out, so a new version number there has to be changed here as well.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("interfaceName");
        QTest::newRow("pdf") << QByteArray("lanternfox-pdf") << QByteArray("PdfReader/1");
        QTest::newRow("heif") << QByteArray("lanternfox-heif")
                              << QByteArray(HeifDecoder::interfaceName);
        QTest::newRow("speech") << QByteArray("lanternfox-speech")
                                << QByteArray(SpeechEngine::interfaceName);
        QTest::newRow("audio") << QByteArray("lanternfox-audio")
                               << QByteArray(AudioDevices::interfaceName);
        QTest::newRow("video") << QByteArray("lanternfox-video") << QByteArray("VideoFrames/3");
        QTest::newRow("archive") << QByteArray("lanternfox-archive")
                                 << QByteArray("UpdateUnpacker/1");
        QTest::newRow("crypto") << QByteArray("lanternfox-crypto")
                                << QByteArray(CryptoPrimitives::interfaceName);
    }
    void everyModuleAnswersItsInterface()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, interfaceName);
        // Both byte arrays live until the end of the test, so the raw pointers stay valid for as
        // long as either module object exists.
        FeatureModule module(name.constData(), interfaceName.constData());
        QVERIFY2(module.entry(), qPrintable(module.error()));
        QCOMPARE(module.error(), QString());

        // Built for one interface, a module answers no other (nor an older version of it).
        FeatureModule other(name.constData(), "SomethingElse/1");
        QVERIFY(!other.entry());
        QVERIFY(other.error().contains("does not provide SomethingElse/1"));
    }

    void theProgramsFolderComesFirst()
    {
        const QStringList folders = FeatureModule::searchFolders();
        QVERIFY(folders.size() >= 2);
        QCOMPARE(folders.first(), QCoreApplication::applicationDirPath());
    }

    // An installed program never looks where it was built; one run from the build tree does.
    void onlyAProgramInTheBuildTreeLooksInIt()
    {
        const QStringList fromBuild =
            FeatureModule::defaultFoldersFor(QCoreApplication::applicationDirPath());
        // From the build tree there is one folder more than for an installed program, and it comes
        // last. That last one is then looked for in the installed list.
        QCOMPARE(fromBuild.size(), 3);
        const QString buildModules = fromBuild.last();
        const QStringList installed = FeatureModule::defaultFoldersFor("/opt/lanternfox/bin");
        QCOMPARE(installed.size(), 2);
        QCOMPARE(installed.first(), QString("/opt/lanternfox/bin"));
        QVERIFY(!installed.contains(buildModules));
    }

    void aMissingModuleIsAnErrorUntilItIsThere()
    {
        // The same object is asked twice, so a failed load must not be remembered: the second
        // entry() has to try again, and its success has to clear the earlier error text.
        FeatureModule pdf("lanternfox-pdf", "PdfReader/1");
        {
            // Modules are missing only while this object lives, so the end of the block must come
            // before the second attempt.
            TestSupport::MissingFeatureModules missing;
            QVERIFY(!pdf.entry());
            QVERIFY2(pdf.error().contains("liblanternfox-pdf.so was not found in"),
                     qPrintable(pdf.error()));
        }
        QVERIFY2(pdf.entry(), qPrintable(pdf.error()));
        QCOMPARE(pdf.error(), QString());
    }
};

LANTERNFOX_TEST_MAIN(TestFeatureModule)
#include "tst_FeatureModule.moc"
