// The fixed catalogue, the local Base64 tools, the prompt and the export file name.
#include "TestEnvironment.h"

#include "artifacts/ArtifactBase64.h"
#include "artifacts/ArtifactHistoryListModel.h"
#include "artifacts/ArtifactTool.h"
#include "artifacts/ArtifactsViewModel.h"

#include <QApplication>
#include <QSet>

class TestArtifactTool : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void catalogue()
    {
        const QList<ArtifactTool> &tools = ArtifactTool::allTools();
        QCOMPARE(tools.size(), 16);
        QStringList ids;
        for (int i = 0; i < tools.size(); ++i) {
            const ArtifactTool &t = tools.at(i);
            ids << t.id;
            QCOMPARE(t.category, i < 10 ? ArtifactCategory::Code : ArtifactCategory::Data);
            QVERIFY(!t.title.isEmpty() && !t.subtitle.isEmpty());
            QVERIFY(!t.inputPlaceholder.isEmpty() && !t.systemInstruction.isEmpty());
            QVERIFY(t.sampleInput.isEmpty());
            QVERIFY(!t.supportsUpload);
            QCOMPARE(t.hasInstructionField, t.id == "custom-prompt");
            QCOMPARE(t.instructionPlaceholder.isEmpty(), t.id != "custom-prompt");
        }
        QCOMPARE(ids,
                 (QStringList{"code-generator", "custom-prompt", "code-converter", "refactor-code",
                              "find-bugs", "optimize-code", "unit-test", "documentation",
                              "explain-code", "sql-generator", "regex-generator", "json-validator",
                              "json-maker", "csv-to-json", "base64-encoder", "base64-decoder"}));
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 16);
        QCOMPARE(ArtifactTool::defaultTool(), tools.first());
        QCOMPARE(ArtifactTool::find("custom-prompt")->instructionPlaceholder,
                 QString("Add your custom instructions here..."));

        const auto groupIds = [](const QString &id) {
            QStringList out;
            // Kept: a loop over a member of the returned temporary would outlive it.
            const std::optional<ArtifactTool> tool = ArtifactTool::find(id);
            for (const ArtifactOptionGroup &g : tool->optionGroups)
                out << g.id;
            return out;
        };
        QCOMPARE(groupIds("code-generator"), (QStringList{"language", "format"}));
        QCOMPARE(groupIds("code-converter"), QStringList{"targetLanguage"});
        QCOMPARE(groupIds("unit-test"), QStringList{"language"});
        QCOMPARE(groupIds("json-maker"), (QStringList{"constraints", "outputFormat"}));
        QCOMPARE(groupIds("csv-to-json"), QStringList{"outputFormat"});
        QCOMPARE(groupIds("find-bugs"), QStringList{});

        QCOMPARE(ArtifactTool::languageGroup().options.size(), 20);
        QCOMPARE(ArtifactTool::languageGroup().options,
                 ArtifactTool::targetLanguageGroup().options);
        QCOMPARE(ArtifactTool::languageGroup().defaultOption, QString("Swift"));
        QCOMPARE(ArtifactTool::targetLanguageGroup().defaultOption, QString("Python"));
        QCOMPARE(ArtifactTool::languageGroup().options.last(), QString("HTML/CSS"));

        // Equality and hashing cover every field.
        ArtifactTool changed = tools.first();
        changed.optionGroups[1].options.append("Tiny");
        QVERIFY(changed != tools.first());
        QVERIFY(qHash(changed) != qHash(tools.first()));
    }

    void categories()
    {
        QCOMPARE(ArtifactCategory::fromRawValue("code"), ArtifactCategory::Code);
        QCOMPARE(ArtifactCategory::fromRawValue("data"), ArtifactCategory::Data);
        QCOMPARE(ArtifactCategory::fromRawValue("all"), ArtifactCategory::All);
        QVERIFY(!ArtifactCategory::fromRawValue("Code"));
        QVERIFY(!ArtifactCategory::fromRawValue(""));
    }

    void base64_data()
    {
        QTest::addColumn<bool>("encoding");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected"); // a null text: the tool fails
        QTest::newRow("encode abc") << true << "abc"
                                    << "YWJj";
        QTest::newRow("encode umlaut") << true << QString::fromUtf8("ä") << "w6Q=";
        QTest::newRow("encode lone surrogate") << true << QString(QChar(0xD800)) << QString();
        QTest::newRow("decode spaced") << false << "YW Jj\n"
                                       << "abc";
        QTest::newRow("decode lines") << false << "YW\nJj\r\n"
                                      << "abc";
        QTest::newRow("decode padded") << false << "YQ=="
                                       << "a";
        QTest::newRow("decode ignores others") << false << "YW*Jj"
                                               << "abc";
        QTest::newRow("decode not utf8") << false << "/w==" << QString();
        QTest::newRow("decode short") << false << "YWI" << QString();
        QTest::newRow("decode blanks") << false << "  \n " << QString();
        QTest::newRow("decode empty") << false << "" << QString();
        QTest::newRow("decode pad inside") << false << "YQ==YWJj" << QString();
        QTest::newRow("decode three pads") << false << "Y===" << QString();
        QTest::newRow("decode only junk") << false << "!!!!" << QString();
    }
    void base64()
    {
        QFETCH(bool, encoding);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const std::optional<QString> out =
            encoding ? ArtifactBase64::encode(input) : ArtifactBase64::decode(input);
        if (expected.isNull())
            QVERIFY(!out);
        else
            QCOMPARE(out.value_or("<failed>"), expected);
    }

    void prompt()
    {
        QCOMPARE(ArtifactsViewModel::preamble.size(), 411);
        QVERIFY(ArtifactsViewModel::preamble.endsWith("Tool: "));

        ArtifactsViewModel::RunSnapshot run{ArtifactTool::defaultTool(), "a button", "", {}};
        QCOMPARE(ArtifactsViewModel::requestPrompt(run),
                 ArtifactsViewModel::preamble +
                     "Code Generator\nTool instruction: " + run.tool.systemInstruction +
                     "\nOptions:\nLanguage: Swift\nFormat: Simple\n\nUser instructions:\nNone"
                     "\n\nInput:\na button");

        run.selectedOptions = {{"format", "Commented"}};
        run.instructionText = "  keep it short ";
        QVERIFY(ArtifactsViewModel::requestPrompt(run).contains(
            "Language: Swift\nFormat: Commented\n\nUser instructions:\n  keep it short \n\n"));

        const ArtifactsViewModel::RunSnapshot plain{
            *ArtifactTool::find("find-bugs"), " x ", "", {}};
        QVERIFY(ArtifactsViewModel::requestPrompt(plain).endsWith(
            plain.tool.systemInstruction + "\n\n\nUser instructions:\nNone\n\nInput:\n x "));
    }

    void historyPreview_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("instructions");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("preview");
        QTest::newRow("input") << "\n\n  code here  \nmore  "
                               << "ins"
                               << "out"
                               << "code here  \nmore";
        QTest::newRow("instructions") << "  \n"
                                      << " do it "
                                      << "out"
                                      << "do it";
        QTest::newRow("output") << ""
                                << "\t"
                                << "\n result \n"
                                << "result";
        QTest::newRow("nothing") << " "
                                 << ""
                                 << "\n"
                                 << "No preview available.";
    }
    void historyPreview()
    {
        QFETCH(QString, input);
        QFETCH(QString, instructions);
        QFETCH(QString, output);
        QFETCH(QString, preview);
        PersistedArtifactHistoryItem item;
        item.inputText = input;
        item.instructionText = instructions;
        item.outputText = output;
        QCOMPARE(ArtifactHistoryListModel::previewText(item), preview);
    }

    void historyDateAndLabels()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QDateTime when(QDate(2025, 3, 5), QTime(14, 7));
        QCOMPARE(ArtifactHistoryListModel::dateText(when),
                 "Mar 5, 2025 " + QLocale().toString(QTime(14, 7), QLocale::ShortFormat));
        QLocale::setDefault(QLocale::c());
        QCOMPARE(ArtifactsViewModel::codeBlockLabel("json"), QString("Json"));
        QCOMPARE(ArtifactsViewModel::codeBlockLabel("JavaScript"), QString("Javascript"));
        QCOMPARE(ArtifactsViewModel::codeBlockLabel("objective c"), QString("Objective C"));
        QCOMPARE(ArtifactsViewModel::codeBlockLabel(""), QString("Code"));
    }

    void exportFileName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces") << "CSV to JSON"
                                << "CSV_to_JSON_output.txt";
        QTest::newRow("decoder") << "Base64 Decoder"
                                 << "Base64_Decoder_output.txt";
        QTest::newRow("marks and slash")
            << QString::fromUtf8("Résumé/Cé") << QString::fromUtf8("Résumé_Cé_output.txt");
    }
    void exportFileName()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(ArtifactsViewModel::exportFileName(title), name);
    }
};

LANTERNFOX_TEST_MAIN(TestArtifactTool)
#include "tst_ArtifactTool.moc"
