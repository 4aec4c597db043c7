/*
 * Tests the service that asks the user where to save a file: swapping the shared instance for a
 * scripted one, the filter texts built from extensions, and the real desktop dialog.
 * chooseSaveLocation() does not return until its dialog is closed, so whenDialogShows() has to be
 * called first; its timer then fires inside the dialog's event loop and its callback plays the
 * user. init() puts the desktop service back before each test, so a scripted one left by a failed
 * check cannot reach the next.
 */
#include "TestEnvironment.h"

#include "platform/SaveDialogService.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

namespace {

class NeverAsked : public SaveDialogService {
public:
    std::optional<QString> chooseSaveLocation(const QString &, const QStringList &) override
    {
        return QStringLiteral("/nowhere");
    }
};

// Runs answer on the file dialog once it is up and modal.
void whenDialogShows(std::function<void(QFileDialog *)> answer)
{
    // The headless platform cannot size widget windows; the desktop ones can.
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // The poll goes on every 10 ms until a file dialog is both modal and on screen.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the answer runs, so that it runs once even if it lets further events
        // through. deleteLater() is needed because the timer is still emitting the signal that
        // called this lambda.
        timer->stop();
        timer->deleteLater();
        answer(dialog);
    });
    timer->start();
}

} // namespace

class TestSaveDialogService : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        SaveDialogService::setShared(nullptr);
    }

    void sharedServiceCanBeReplacedAndRestored()
    {
        QVERIFY(dynamic_cast<DesktopSaveDialogService *>(SaveDialogService::shared().get()));
        const auto scripted = std::make_shared<NeverAsked>();
        SaveDialogService::setShared(scripted);
        QCOMPARE(SaveDialogService::shared(), scripted);
        QCOMPARE(SaveDialogService::shared()->chooseSaveLocation("a.md", {"md"}),
                 QStringLiteral("/nowhere"));
        // Null selects the desktop service again instead of leaving none.
        SaveDialogService::setShared(nullptr);
        QVERIFY(dynamic_cast<DesktopSaveDialogService *>(SaveDialogService::shared().get()));
    }

    void nameFiltersNameTheFileTypes()
    {
        const QStringList filters =
            DesktopSaveDialogService::nameFilters({"md", "pdf", "txt", "csv", "zzqx"});
        QCOMPARE(filters.size(), 5);
        const QStringList patterns{"(*.md)", "(*.pdf)", "(*.txt)", "(*.csv)", "(*.zzqx)"};
        for (int i = 0; i < filters.size(); ++i) {
            QVERIFY2(filters[i].endsWith(QLatin1Char(' ') + patterns[i]), qPrintable(filters[i]));
            // Some description must stand before the space: "ZZQX (*.zzqx)" has 13 characters,
            // more than the 8 of its pattern plus 1.
            QVERIFY2(filters[i].size() > patterns[i].size() + 1, qPrintable(filters[i]));
        }
        QCOMPARE(filters[4], QStringLiteral("ZZQX (*.zzqx)"));
    }

    void desktopDialogProposesTheNameAndReturnsTheChoice()
    {
        QTemporaryDir folder;
        DesktopSaveDialogService service;
        QString proposed;
        QStringList filters;
        // Starts at the opposite of the expected value, so the check below fails if the callback
        // did not run.
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        whenDialogShows([&](QFileDialog *dialog) {
            // value(0) gives an empty string when nothing is selected, which fails the later
            // comparison instead of asserting here.
            proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            filters = dialog->nameFilters();
            mode = dialog->acceptMode();
            // Typed without an extension: the allowed one is added.
            dialog->setDirectory(folder.path());
            dialog->selectFile(folder.filePath(QStringLiteral("my notes")));
            // accept() is protected in QFileDialog but public in QDialog; being virtual, the call
            // still runs the file dialog's own version.
            static_cast<QDialog *>(dialog)->accept();
        });

        const std::optional<QString> chosen =
            service.chooseSaveLocation(QStringLiteral("Trip- day 1.md"), {"md"});

        QCOMPARE(proposed, QStringLiteral("Trip- day 1.md"));
        QCOMPARE(filters, DesktopSaveDialogService::nameFilters({"md"}));
        QCOMPARE(mode, QFileDialog::AcceptSave);
        QCOMPARE(chosen, folder.filePath(QStringLiteral("my notes.md")));

        // The next dialog starts where the last answer was given; cancelling gives nothing.
        QString startFolder;
        whenDialogShows([&](QFileDialog *dialog) {
            startFolder = dialog->directory().absolutePath();
            dialog->reject();
        });
        QCOMPARE(service.chooseSaveLocation(QStringLiteral("x.txt"), {"txt"}), std::nullopt);
        QCOMPARE(startFolder, QDir(folder.path()).absolutePath());
    }
};

LANTERNFOX_TEST_MAIN(TestSaveDialogService)
#include "tst_SaveDialogService.moc"
