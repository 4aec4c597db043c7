/*
 * Checks what the update dialog shows for an update state combined with a flag saying whether the
 * update is required. table_data() supplies the cases, Qt Test runs table() once for each row, and
 * table() calls P::present() and compares the result with the row's columns. present() is called
 * without an object, so no row depends on another or on their order. The numeric fill of the
 * progress bar is not a column; progressValues() checks it separately. Row names end in R when the
 * update is required and in N when it is not.
 */
#include "TestEnvironment.h"

#include "updates/UpdateDialogPresenter.h"

using P = UpdateDialogPresenter;
using K = UpdateUIState::Kind;
// Needed for the "state" column: QTest keeps table cells by meta type, so addColumn and QFETCH do
// not compile for a type that is unknown to it.
Q_DECLARE_METATYPE(UpdateUIState)

class TestUpdateDialogPresenter : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    // Columns are matched by position when a row is streamed in and by name when table() reads
    // them. A new column therefore needs a value at the same place in all the rows, and a QTEST in
    // table().
    void table_data()
    {
        QTest::addColumn<UpdateUIState>("state");
        QTest::addColumn<bool>("required");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("progress");    // ProgressKind
        QTest::addColumn<QString>("primary"); // label, empty: none
        QTest::addColumn<int>("primaryAction");
        QTest::addColumn<QString>("secondary");
        QTest::addColumn<int>("secondaryAction");
        QTest::addColumn<bool>("skipRow");

        // The enums travel as int, which QTest can already store and print. table() casts the
        // actual values the same way, because QTEST needs the same type on both sides.
        const int none = int(P::ProgressKind::None), bar = int(P::ProgressKind::Determinate),
                  spin = int(P::ProgressKind::Indeterminate);
        const int noAction = int(P::Action::None);
        const auto S = UpdateUIState::of;
        const QString down = "arrow.down.circle", warn = "exclamationmark.triangle",
                      cycle = "arrow.triangle.2.circlepath";

        // Idle is the one place where a required update offers a check by itself. The same state
        // without the requirement, in the next row, has no text and no buttons.
        QTest::newRow("idle R") << S(K::Idle) << true << warn << "Update Required"
                                << "Please update your app to continue using it." << none
                                << "Check for Updates…" << int(P::Action::CheckForUpdates) << ""
                                << noAction << false;
        QTest::newRow("idle N") << S(K::Idle) << false << down << ""
                                << "" << none << "" << noAction << "" << noAction << false;
        // States that look much the same in both modes are added twice, with r as the required
        // flag. Where the modes differ, the cell is computed from r: the skip row is !r for a
        // found update, so a required update can't be skipped.
        for (bool r : {false, true}) {
            const QByteArray m = r ? " R" : " N";
            QTest::newRow("checking" + m)
                << S(K::Checking) << r << down << "Checking for Updates…"
                << "" << none << "" << noAction << "Cancel" << int(P::Action::CancelCheck) << false;
            QTest::newRow("found" + m)
                << UpdateUIState::updateFound("2.5", "250", false, false) << r << down
                << "Version 2.5 is available"
                << "Would you like to download it now?" << none << "Download Update"
                << int(P::Action::Install) << "" << noAction << !r;
            QTest::newRow("found downloaded" + m)
                << UpdateUIState::updateFound("2.5", "250", false, true) << r << down
                << "Version 2.5 is available"
                << "Ready to install." << none << "Install Update" << int(P::Action::Install) << ""
                << noAction << !r;
            // Both flags are true here on purpose: information-only wins over already downloaded,
            // so there is no install button although the row above has one.
            QTest::newRow("found information only" + m)
                << UpdateUIState::updateFound("2.5", "250", true, true) << r << down
                << "Version 2.5 is available"
                << "More information about this update is available online." << none << ""
                << noAction << "" << noAction << !r;
            QTest::newRow("downloading" + m)
                << UpdateUIState::downloading(200, 50) << r << down << "Downloading Update…"
                << "" << bar << "" << noAction << "" << noAction << false;
            // Without a usable total there is no fraction to draw, so the spinner replaces the
            // bar. An absent length and a length of 0, in the next row, must give the same result;
            // the latter would otherwise divide by zero.
            QTest::newRow("downloading no length" + m)
                << UpdateUIState::downloading(std::nullopt, 50) << r << down
                << "Downloading Update…"
                << "" << spin << "" << noAction << "" << noAction << false;
            QTest::newRow("downloading length 0" + m)
                << UpdateUIState::downloading(0, 50) << r << down << "Downloading Update…"
                << "" << spin << "" << noAction << "" << noAction << false;
            QTest::newRow("extracting" + m)
                << UpdateUIState::extracting(0.4) << r << down << "Preparing Update…"
                << "" << bar << "" << noAction << "" << noAction << false;
            // "Later" exists just for an optional update. With r true the label is empty and its
            // action is None, which leaves relaunching as the single button.
            QTest::newRow("ready" + m)
                << S(K::ReadyToInstall) << r << cycle << "Update ready to install. Relaunch now?"
                << "" << none << "Relaunch Now" << int(P::Action::ConfirmInstallAndRelaunch)
                << (r ? "" : "Later") << (r ? noAction : int(P::Action::Dismiss)) << false;
            QTest::newRow("installing" + m)
                << S(K::Installing) << r << cycle << "Installing Update…"
                << "" << spin << "" << noAction << "" << noAction << false;
            // The message holds markup characters to show that present() passes the text through
            // unchanged, neither escaped nor stripped.
            QTest::newRow("error" + m)
                << UpdateUIState::error("<b>Feed</b> & co") << r << warn << "Update Check Failed"
                << "<b>Feed</b> & co" << none << "OK" << int(P::Action::Dismiss) << "" << noAction
                << false;
        }
        // These two rows stay outside the loop because icon, title and message all depend on the
        // flag: for a required update, finding nothing is a problem and not good news.
        QTest::newRow("not found N")
            << S(K::NotFound) << false << "checkmark.circle"
            << "You're up to date!"
            << "" << none << "OK" << int(P::Action::Dismiss) << "" << noAction << false;
        QTest::newRow("not found R")
            << S(K::NotFound) << true << warn << "Update Not Yet Available"
            << "The required update hasn't been published yet. Please check back soon." << none
            << "OK" << int(P::Action::Dismiss) << "" << noAction << false;
    }

    void table()
    {
        QFETCH(UpdateUIState, state);
        QFETCH(bool, required);
        const P::Presentation p = P::present(state, required);
        // QTEST looks up the expected value in the current row under the quoted column name, so
        // these strings must match those in table_data().
        QTEST(p.iconName, "icon");
        QTEST(p.title, "title");
        QTEST(p.message, "message");
        QTEST(int(p.progressKind), "progress");
        QTEST(p.primaryLabel, "primary");
        QTEST(int(p.primaryAction), "primaryAction");
        QTEST(p.secondaryLabel, "secondary");
        QTEST(int(p.secondaryAction), "secondaryAction");
        QTEST(p.showsSkipRow, "skipRow");
    }

    void progressValues()
    {
        // 50 of 200 bytes is 0.25. In the last case 50 of 10 would be 5.0 and is capped at 1.0.
        QCOMPARE(P::present(UpdateUIState::downloading(200, 50), false).progressValue, 0.25);
        QCOMPARE(P::present(UpdateUIState::extracting(0.4), false).progressValue, 0.4);
        // More bytes than announced never draws past the end.
        QCOMPARE(P::present(UpdateUIState::downloading(10, 50), false).progressValue, 1.0);
    }
};

LANTERNFOX_TEST_MAIN(TestUpdateDialogPresenter)
#include "tst_UpdateDialogPresenter.moc"
