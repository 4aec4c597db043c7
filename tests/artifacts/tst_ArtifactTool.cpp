// The fixed catalogue, the local Base64 tools, the prompt and the export file name.
#include "TestEnvironment.h"

#include "artifacts/ArtifactBase64.h"
#include "artifacts/ArtifactHistoryListModel.h"
#include "artifacts/ArtifactTool.h"
#include "artifacts/ArtifactsViewModel.h"

#include <QApplication>
#include <QSet>

// The catalogue's wording is compared text by text, while catalogue() checks what holds across all
// tools, such as order, categories and unique ids. The remaining tests call static functions with
// plain values, so no window, model instance or network is involved.
class TestArtifactTool : public QObject {
    Q_OBJECT
private slots:
    // Runs before each row of a data-driven test as well as before each plain test.
    void init() { TestSupport::failOnAnyWarning(); }

    // Each tool's texts and option groups, as the catalogue's tables give them.
    void catalogueTexts_data()
    {
        // The row's name is the tool's id and serves as the lookup key, so a row cannot be renamed
        // freely. The groups column lists option group ids in the order in which the tool holds
        // them.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("inputPlaceholder");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("systemInstruction");
        QTest::newRow("code-generator")
            << QStringLiteral("Code Generator")
            << QStringLiteral("Create functional code from natural language prompts")
            << QStringLiteral("Describe the code you want to generate...")
            << QStringList{"language", "format"}
            << QStringLiteral(
                   "Generate complete, correct code for the requested component or function. Match the chosen language and format. Return code only unless comments are requested by the format.");
        // The one tool with an instruction field of its own; catalogue() checks that field and its
        // placeholder, which have no column here.
        QTest::newRow("custom-prompt")
            << QStringLiteral("Custom Prompt")
            << QStringLiteral("Write your own instructions to transform input")
            << QStringLiteral("Paste code, text, or data here...") << QStringList{}
            << QStringLiteral(
                   "Apply the user's custom instruction to the supplied input. Preserve intent, improve correctness, and return the revised artifact only.");
        // Uses "targetLanguage" and not "language": both groups offer the same options, but their
        // defaults differ, Python here and Swift there.
        QTest::newRow("code-converter")
            << QStringLiteral("Code Converter")
            << QStringLiteral("Translate code between programming languages")
            << QStringLiteral("Paste source code to convert...") << QStringList{"targetLanguage"}
            << QStringLiteral(
                   "Detect the source language and convert the code to the selected target language. Preserve logic, use idiomatic patterns of the target language, and return the converted code only.");
        QTest::newRow("refactor-code")
            << QStringLiteral("Refactor Code")
            << QStringLiteral("Improve code structure and readability")
            << QStringLiteral("Paste code to refactor...") << QStringList{"format"}
            << QStringLiteral(
                   "Refactor the code for clarity, maintainability, and idiomatic structure. Preserve behavior. Return the refactored code only.");
        QTest::newRow("find-bugs")
            << QStringLiteral("Find Bugs")
            << QStringLiteral("Analyze code for logical errors and vulnerabilities")
            << QStringLiteral("Paste code to inspect for bugs...") << QStringList{}
            << QStringLiteral(
                   "Review the input for bugs, security issues, edge cases, and incorrect assumptions. Return a concise list of findings with corrected snippets where useful.");
        QTest::newRow("optimize-code")
            << QStringLiteral("Optimize Code")
            << QStringLiteral("Enhance performance and algorithm efficiency")
            << QStringLiteral("Paste code to optimize...") << QStringList{"format"}
            << QStringLiteral(
                   "Optimize the code for performance and resource use while keeping behavior unchanged. Return the optimized code and only essential notes.");
        QTest::newRow("unit-test")
            << QStringLiteral("Generate Unit Test")
            << QStringLiteral("Write comprehensive test cases for code")
            << QStringLiteral("Paste code to test...") << QStringList{"language"}
            << QStringLiteral(
                   "Generate focused unit tests for the supplied code. Cover normal behavior, edge cases, and failure cases. Return test code only.");
        QTest::newRow("documentation")
            << QStringLiteral("Add Documentation")
            << QStringLiteral("Generate inline docs and comments for code")
            << QStringLiteral("Paste code that needs documentation...") << QStringList{}
            << QStringLiteral(
                   "Add concise documentation comments to public types, functions, and important logic. Use the idiomatic doc-comment style of the detected language. Preserve code behavior and formatting.");
        QTest::newRow("explain-code")
            << QStringLiteral("Explain Code")
            << QStringLiteral("Get a clear breakdown of how code works")
            << QStringLiteral("Paste code to explain...") << QStringList{}
            << QStringLiteral(
                   "Explain the supplied code clearly. Use concise sections and focus on control flow, data flow, and important implementation details.");
        QTest::newRow("sql-generator")
            << QStringLiteral("SQL Generator")
            << QStringLiteral("Write SQL queries from plain English descriptions")
            << QStringLiteral(
                   "Describe the query you need, e.g. 'Get all users who signed up last month with more than 5 orders'...")
            << QStringList{}
            << QStringLiteral(
                   "Generate a correct, well-formatted SQL query from the user's description. Use standard SQL unless a specific dialect is mentioned. Include brief comments for complex joins or subqueries. Return the SQL only.");
        // The first tool of the data category. The ten rows above it belong to the code category,
        // and catalogue() relies on that position.
        QTest::newRow("regex-generator")
            << QStringLiteral("Regex Generator")
            << QStringLiteral("Build and test regular expressions from descriptions")
            << QStringLiteral(
                   "Describe what you want to match, e.g. 'email addresses' or 'dates in YYYY-MM-DD format'...")
            << QStringList{}
            << QStringLiteral(
                   "Generate a correct regular expression for the user's description. Return the regex pattern, a brief explanation of each part, and 3-5 example matches and non-matches. Use standard regex syntax compatible with most languages.");
        QTest::newRow("json-validator")
            << QStringLiteral("JSON Validator")
            << QStringLiteral("Validate, format, and fix JSON data")
            << QStringLiteral("Paste JSON to validate...") << QStringList{}
            << QStringLiteral(
                   "Validate the JSON. If valid, return the formatted JSON and a concise structural summary. If invalid, identify exact problems and provide corrected JSON.");
        QTest::newRow("json-maker")
            << QStringLiteral("JSON Maker")
            << QStringLiteral("Construct valid JSON from a description")
            << QStringLiteral("Describe the JSON structure you need...")
            << QStringList{"constraints", "outputFormat"}
            << QStringLiteral(
                   "Create valid JSON from the user's description. Respect constraints and output format. Return JSON only unless validation notes are required by the selected format.");
        QTest::newRow("csv-to-json")
            << QStringLiteral("CSV to JSON")
            << QStringLiteral("Convert CSV or tabular data into JSON format")
            << QStringLiteral("Paste CSV or tab-separated data here...")
            << QStringList{"outputFormat"}
            << QStringLiteral(
                   "Convert the supplied CSV or tabular data into valid JSON. Detect the delimiter automatically. Use the first row as keys. Respect the selected output format. Return the JSON only.");
        // ArtifactBase64 does the encoding, yet the entry carries an instruction too, as
        // catalogue() demands a non-empty one from every tool.
        QTest::newRow("base64-encoder")
            << QStringLiteral("Base64 Encoder") << QStringLiteral("Encode text into Base64 format")
            << QStringLiteral("Paste text to encode as Base64...") << QStringList{}
            << QStringLiteral(
                   "Encode the supplied text into Base64. Return only the Base64 output.");
        QTest::newRow("base64-decoder")
            << QStringLiteral("Base64 Decoder")
            << QStringLiteral("Decode Base64 strings back to original text")
            << QStringLiteral("Paste Base64 text to decode...") << QStringList{}
            << QStringLiteral(
                   "Decode the supplied Base64 string. Return only the decoded content, or a concise error if it is not valid Base64.");
    }
    void catalogueTexts()
    {
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, inputPlaceholder);
        QFETCH(QStringList, groups);
        QFETCH(QString, systemInstruction);
        // The current row's name is the id to look up. An id missing from the catalogue gives an
        // empty optional, and QVERIFY then leaves the test before anything is read through it.
        const std::optional<ArtifactTool> tool =
            ArtifactTool::find(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(tool);
        QCOMPARE(tool->title, title);
        QCOMPARE(tool->subtitle, subtitle);
        QCOMPARE(tool->inputPlaceholder, inputPlaceholder);
        // The groups are reduced to their ids, so a missing, extra or reordered group shows as a
        // plain list difference.
        QStringList ids;
        for (const ArtifactOptionGroup &group : tool->optionGroups)
            ids << group.id;
        QCOMPARE(ids, groups);
        QCOMPARE(tool->systemInstruction, systemInstruction);
    }

    void catalogue()
    {
        const QList<ArtifactTool> &tools = ArtifactTool::allTools();
        QCOMPARE(tools.size(), 16);
        QStringList ids;
        for (int i = 0; i < tools.size(); ++i) {
            const ArtifactTool &t = tools.at(i);
            ids << t.id;
            // Ties the category to the position: indexes 0 to 9 are code tools and 10 to 15 data
            // tools. A tool inserted in the first part moves the limit, the count of 16 and the id
            // list below.
            QCOMPARE(t.category, i < 10 ? ArtifactCategory::Code : ArtifactCategory::Data);
            QVERIFY(!t.title.isEmpty() && !t.subtitle.isEmpty());
            QVERIFY(!t.inputPlaceholder.isEmpty() && !t.systemInstruction.isEmpty());
            QVERIFY(t.sampleInput.isEmpty());
            QVERIFY(!t.supportsUpload);
            // The instruction field and its placeholder go together. The two checks fail if
            // another tool gains either of them or if "custom-prompt" loses one.
            QCOMPARE(t.hasInstructionField, t.id == "custom-prompt");
            QCOMPARE(t.instructionPlaceholder.isEmpty(), t.id != "custom-prompt");
        }
        // The order is part of what is checked, since the first tool is also the default one.
        QCOMPARE(ids,
                 (QStringList{"code-generator", "custom-prompt", "code-converter", "refactor-code",
                              "find-bugs", "optimize-code", "unit-test", "documentation",
                              "explain-code", "sql-generator", "regex-generator", "json-validator",
                              "json-maker", "csv-to-json", "base64-encoder", "base64-decoder"}));
        // Tools are looked up by id, so two with the same id would leave one that cannot be found.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 16);
        QCOMPARE(ArtifactTool::defaultTool(), tools.first());
        QCOMPARE(ArtifactTool::find("custom-prompt")->instructionPlaceholder,
                 QString("Add your custom instructions here..."));

        // Gathers a tool's group ids in order. The id must exist in the catalogue, because the
        // optional is read without a check.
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
        // The two groups share one list of 20 languages, so a language added to one has to be
        // added to the other. Only what is selected at first differs, as the next checks show.
        QCOMPARE(ArtifactTool::languageGroup().options,
                 ArtifactTool::targetLanguageGroup().options);
        QCOMPARE(ArtifactTool::languageGroup().defaultOption, QString("Swift"));
        QCOMPARE(ArtifactTool::targetLanguageGroup().defaultOption, QString("Python"));
        QCOMPARE(ArtifactTool::languageGroup().options.last(), QString("HTML/CSS"));

        // Equality and hashing cover every field.
        ArtifactTool changed = tools.first();
        // The change is made two levels down, in the options of the default tool's second group,
        // "format". `changed` is a copy, so the catalogue's own entry stays as it was and can
        // serve for comparison.
        changed.optionGroups[1].options.append("Tiny");
        QVERIFY(changed != tools.first());
        // A hash that left out the nested options would still be valid for a QSet or QHash, but
        // the two tools would collide. This check makes sure that the options take part in it.
        QVERIFY(qHash(changed) != qHash(tools.first()));
    }

    void categories()
    {
        QCOMPARE(ArtifactCategory::fromRawValue("code"), ArtifactCategory::Code);
        QCOMPARE(ArtifactCategory::fromRawValue("data"), ArtifactCategory::Data);
        // "all" is a valid raw value although no tool carries it; the tools themselves are either
        // code or data.
        QCOMPARE(ArtifactCategory::fromRawValue("all"), ArtifactCategory::All);
        // Raw values are matched exactly: a capital letter or an empty text gives no category
        // instead of falling back to one.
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
        // The text is turned into UTF-8 first. `ä` becomes the two bytes C3 A4, which need three
        // Base64 digits and one padding sign.
        QTest::newRow("encode umlaut") << true << QString::fromUtf8("ä") << "w6Q=";
        // Half of a surrogate pair has no UTF-8 form. The encoder must fail here and not encode a
        // replacement character in its place.
        QTest::newRow("encode lone surrogate") << true << QString(QChar(0xD800)) << QString();
        // Blanks and line breaks are dropped before decoding, so Base64 wrapped over several lines
        // or pasted with gaps still works.
        QTest::newRow("decode spaced") << false << "YW Jj\n"
                                       << "abc";
        QTest::newRow("decode lines") << false << "YW\nJj\r\n"
                                      << "abc";
        QTest::newRow("decode padded") << false << "YQ=="
                                       << "a";
        // Characters outside the Base64 alphabet are skipped like blanks: `YW*Jj` is read as
        // `YWJj`.
        QTest::newRow("decode ignores others") << false << "YW*Jj"
                                               << "abc";
        // This is well-formed Base64 for the single byte FF, which can never occur in UTF-8. The
        // decoder gives text, so it has to fail although the Base64 itself is sound.
        QTest::newRow("decode not utf8") << false << "/w==" << QString();
        // Padding is required. `YWI=` would stand for "ab", but three digits without the sign do
        // not make up a group of four and are refused.
        QTest::newRow("decode short") << false << "YWI" << QString();
        // Once the blanks are dropped nothing is left, and that counts as a failure, not as an
        // empty result. The empty input in the next row is treated alike.
        QTest::newRow("decode blanks") << false << "  \n " << QString();
        QTest::newRow("decode empty") << false << "" << QString();
        // Both groups of four would be valid alone, as "a" and "abc", but padding may stand only
        // at the end.
        QTest::newRow("decode pad inside") << false << "YQ==YWJj" << QString();
        // The length is a multiple of four, but one digit carries just six bits, too few for a
        // byte.
        QTest::newRow("decode three pads") << false << "Y===" << QString();
        // Four characters have the right length, yet all of them are skipped, so this ends like an
        // empty input. The length is judged by what remains after skipping.
        QTest::newRow("decode only junk") << false << "!!!!" << QString();
    }
    void base64()
    {
        QFETCH(bool, encoding);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const std::optional<QString> out =
            encoding ? ArtifactBase64::encode(input) : ArtifactBase64::decode(input);
        // A null text, not an empty one, marks an expected failure. In the other case value_or()
        // puts "<failed>" in place of a missing result, so the test reports a readable difference
        // instead of reading an empty optional.
        if (expected.isNull())
            QVERIFY(!out);
        else
            QCOMPARE(out.value_or("<failed>"), expected);
    }

    void prompt()
    {
        // The length pins the preamble without repeating its text: adding or removing a single
        // character fails here. It must end in "Tool: " because the tool's title is appended
        // directly after it.
        QCOMPARE(ArtifactRun::preamble.size(), 411);
        QVERIFY(ArtifactRun::preamble.endsWith("Tool: "));

        // The values are the tool, the input, the instruction text and the selected options. Here
        // the last two are empty, which brings out the defaults.
        ArtifactRun::Snapshot run{ArtifactTool::defaultTool(), "a button", "", {}};
        // With nothing selected, each option group appears with its default, so Swift and Simple
        // are named. An empty instruction becomes "None", and the input comes last with nothing
        // added after it.
        QCOMPARE(ArtifactRun::prompt(run),
                 ArtifactRun::preamble +
                     "Code Generator\nTool instruction: " + run.tool.systemInstruction +
                     "\nOptions:\nLanguage: Swift\nFormat: Simple\n\nUser instructions:\nNone"
                     "\n\nInput:\na button");

        // Selections are keyed by group id and not by the label shown in the prompt. Only "format"
        // is chosen, so the language keeps its default.
        run.selectedOptions = {{"format", "Commented"}};
        // The instruction enters the prompt as typed, with its outer blanks; the test looks for
        // them between the surrounding line breaks.
        run.instructionText = "  keep it short ";
        QVERIFY(ArtifactRun::prompt(run).contains(
            "Language: Swift\nFormat: Commented\n\nUser instructions:\n  keep it short \n\n"));

        // A tool without option groups has no "Options:" heading, but the line breaks around that
        // place remain, hence three in a row after the instruction. The blanks around the input
        // are kept too.
        const ArtifactRun::Snapshot plain{*ArtifactTool::find("find-bugs"), " x ", "", {}};
        QVERIFY(ArtifactRun::prompt(plain).endsWith(
            plain.tool.systemInstruction + "\n\n\nUser instructions:\nNone\n\nInput:\n x "));
    }

    void historyPreview_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("instructions");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("preview");
        // The first text that is not blank wins, in the order input, instructions, output. Only
        // the outer blanks are trimmed: the two after `here` and the line break stay.
        QTest::newRow("input") << "\n\n  code here  \nmore  "
                               << "ins"
                               << "out"
                               << "code here  \nmore";
        // An input of nothing but blanks counts as empty, so the preview moves on to the
        // instructions.
        QTest::newRow("instructions") << "  \n"
                                      << " do it "
                                      << "out"
                                      << "do it";
        QTest::newRow("output") << ""
                                << "\t"
                                << "\n result \n"
                                << "result";
        // When all three texts are blank, a fixed sentence is shown, so the preview is never
        // empty.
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
        // The preview is worked out from these three texts; the item's other fields keep their
        // defaults and have no part in the result.
        PersistedArtifactHistoryItem item;
        item.inputText = input;
        item.instructionText = instructions;
        item.outputText = output;
        QCOMPARE(ArtifactHistoryListModel::previewText(item), preview);
    }

    void historyDateAndLabels()
    {
        // setDefault() changes what QLocale() means for the whole process, so each check below
        // depends on the call before it and the order must be kept.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QDateTime when(QDate(2025, 3, 5), QTime(14, 7));
        // The date is written out but the time is taken from QLocale, because the kind of space
        // before AM or PM differs between versions of the locale data.
        QCOMPARE(ArtifactHistoryListModel::dateText(when),
                 "Mar 5, 2025 " + QLocale().toString(QTime(14, 7), QLocale::ShortFormat));
        // Another system locale: its own order and month form.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The same moment now has the day first, a dot after it, the German month name and a
        // 24-hour time, so neither the order nor the names may be fixed in the code.
        QCOMPARE(ArtifactHistoryListModel::dateText(when), QStringLiteral("5. März 2025 14:07"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        QCOMPARE(ArtifactHistoryListModel::dateText(when), QStringLiteral("5 Mar 2025 14:07"));
        // A short time style with seconds shows hours and minutes only.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(ArtifactHistoryListModel::dateText(when), QStringLiteral("5 Mar 2025 14:07"));
        QCOMPARE(ArtifactsViewModel::codeBlockLabel("json"), QString("Json"));
        // The first letter of a word is raised and the rest lowered, so the inner capital of
        // `JavaScript` is lost. A blank starts a new word, as the next check shows.
        QCOMPARE(ArtifactsViewModel::codeBlockLabel("JavaScript"), QString("Javascript"));
        QCOMPARE(ArtifactsViewModel::codeBlockLabel("objective c"), QString("Objective C"));
        // A block without a language still needs a label and gets "Code".
        QCOMPARE(ArtifactsViewModel::codeBlockLabel(""), QString("Code"));
    }

    void exportFileName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        // Blanks become underscores and the capitals stay; "_output.txt" is then added to the
        // title.
        QTest::newRow("spaces") << "CSV to JSON"
                                << "CSV_to_JSON_output.txt";
        QTest::newRow("decoder") << "Base64 Decoder"
                                 << "Base64_Decoder_output.txt";
        // A slash would split the name into a folder and a file, so it becomes an underscore as
        // well. Accented letters are kept and not reduced to ASCII.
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

// Q_OBJECT in a source file needs the moc output included after the class, as is done on the next
// line.
LANTERNFOX_TEST_MAIN(TestArtifactTool)
#include "tst_ArtifactTool.moc"
