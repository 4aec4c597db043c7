/*
 * Holds a fixed catalogue of text-processing tools, each with its display texts, option groups and
 * the instruction that goes with it. The first call to allTools runs buildCatalogue, which takes
 * the option groups from the static accessors and fills one row after another; later calls return
 * the same list. defaultTool and find read from that list, and both depend on its contents: the
 * first on which row leads, the second on the ids. toVariantMap and qHash work on a single tool
 * and do not touch the catalogue.
 */
#include "ArtifactTool.h"

#include <QVariantList>

namespace {

// Used for both the source and the target language choice, so a change here shows in both. The
// groups below name "Swift" and "Python" separately as their last value, and those spellings have
// to stay in step with this list.
QStringList languages()
{
    return {QStringLiteral("Swift"),      QStringLiteral("Python"),  QStringLiteral("JavaScript"),
            QStringLiteral("TypeScript"), QStringLiteral("Kotlin"),  QStringLiteral("Java"),
            QStringLiteral("C"),          QStringLiteral("C++"),     QStringLiteral("C#"),
            QStringLiteral("Go"),         QStringLiteral("Rust"),    QStringLiteral("Ruby"),
            QStringLiteral("PHP"),        QStringLiteral("Dart"),    QStringLiteral("Scala"),
            QStringLiteral("R"),          QStringLiteral("Lua"),     QStringLiteral("Shell"),
            QStringLiteral("SQL"),        QStringLiteral("HTML/CSS")};
}

// Fills in the fields that every row supplies. The instruction field's flag and placeholder, the
// sample input and the upload flag are not set here, so a tool that needs them has to be changed
// after it is made.
ArtifactTool tool(const char *id, const char *title, const char *subtitle,
                  ArtifactCategory::Value category, const char *placeholder,
                  QList<ArtifactOptionGroup> groups, const char *instruction)
{
    ArtifactTool t;
    t.id = QString::fromUtf8(id);
    t.title = QString::fromUtf8(title);
    t.subtitle = QString::fromUtf8(subtitle);
    t.category = category;
    t.inputPlaceholder = QString::fromUtf8(placeholder);
    // The parameter is already this function's own copy, so its contents can be moved out.
    t.optionGroups = std::move(groups);
    t.systemInstruction = QString::fromUtf8(instruction);
    return t;
}

// The order of the rows matters in two places: the first row becomes the default tool, and the
// second is changed by index at the end. This function must not call allTools, defaultTool or
// find, since it runs while the list they need is still being initialised.
QList<ArtifactTool> buildCatalogue()
{
    using C = ArtifactCategory;
    // Plain auto drops the reference, so these are copies, and each row that names one gets a copy
    // of its own.
    const auto language = ArtifactTool::languageGroup();
    const auto format = ArtifactTool::codeFormatGroup();
    const auto target = ArtifactTool::targetLanguageGroup();
    const auto constraints = ArtifactTool::jsonConstraintGroup();
    const auto jsonFormat = ArtifactTool::jsonFormatGroup();
    // A row reads id, title, subtitle, category, input placeholder, option groups, instruction;
    // `{}` means no options. Neighbouring string literals are joined without a separator, so each
    // piece that is continued ends with a space. Where an instruction speaks of a chosen language,
    // constraints or output format, the matching group has to be in the same row.
    QList<ArtifactTool> tools{
        tool("code-generator", "Code Generator",
             "Create functional code from natural language prompts", C::Code,
             "Describe the code you want to generate...", {language, format},
             "Generate complete, correct code for the requested component or function. Match "
             "the chosen language and format. Return code only unless comments are requested by "
             "the format."),
        tool("custom-prompt", "Custom Prompt", "Write your own instructions to transform input",
             C::Code, "Paste code, text, or data here...", {},
             "Apply the user's custom instruction to the supplied input. Preserve intent, "
             "improve correctness, and return the revised artifact only."),
        tool("code-converter", "Code Converter", "Translate code between programming languages",
             C::Code, "Paste source code to convert...", {target},
             "Detect the source language and convert the code to the selected target language. "
             "Preserve logic, use idiomatic patterns of the target language, and return the "
             "converted code only."),
        tool("refactor-code", "Refactor Code", "Improve code structure and readability", C::Code,
             "Paste code to refactor...", {format},
             "Refactor the code for clarity, maintainability, and idiomatic structure. Preserve "
             "behavior. Return the refactored code only."),
        tool("find-bugs", "Find Bugs", "Analyze code for logical errors and vulnerabilities",
             C::Code, "Paste code to inspect for bugs...", {},
             "Review the input for bugs, security issues, edge cases, and incorrect assumptions. "
             "Return a concise list of findings with corrected snippets where useful."),
        tool("optimize-code", "Optimize Code", "Enhance performance and algorithm efficiency",
             C::Code, "Paste code to optimize...", {format},
             "Optimize the code for performance and resource use while keeping behavior "
             "unchanged. Return the optimized code and only essential notes."),
        tool("unit-test", "Generate Unit Test", "Write comprehensive test cases for code", C::Code,
             "Paste code to test...", {language},
             "Generate focused unit tests for the supplied code. Cover normal behavior, edge "
             "cases, and failure cases. Return test code only."),
        tool("documentation", "Add Documentation", "Generate inline docs and comments for code",
             C::Code, "Paste code that needs documentation...", {},
             "Add concise documentation comments to public types, functions, and important "
             "logic. Use the idiomatic doc-comment style of the detected language. Preserve code "
             "behavior and formatting."),
        tool("explain-code", "Explain Code", "Get a clear breakdown of how code works", C::Code,
             "Paste code to explain...", {},
             "Explain the supplied code clearly. Use concise sections and focus on control flow, "
             "data flow, and important implementation details."),
        tool("sql-generator", "SQL Generator", "Write SQL queries from plain English descriptions",
             C::Code,
             "Describe the query you need, e.g. 'Get all users who signed up last month with more "
             "than 5 orders'...",
             {},
             "Generate a correct, well-formatted SQL query from the user's description. Use "
             "standard SQL unless a specific dialect is mentioned. Include brief comments for "
             "complex joins or subqueries. Return the SQL only."),
        tool("regex-generator", "Regex Generator",
             "Build and test regular expressions from descriptions", C::Data,
             "Describe what you want to match, e.g. 'email addresses' or 'dates in YYYY-MM-DD "
             "format'...",
             {},
             "Generate a correct regular expression for the user's description. Return the regex "
             "pattern, a brief explanation of each part, and 3-5 example matches and "
             "non-matches. Use standard regex syntax compatible with most languages."),
        tool("json-validator", "JSON Validator", "Validate, format, and fix JSON data", C::Data,
             "Paste JSON to validate...", {},
             "Validate the JSON. If valid, return the formatted JSON and a concise structural "
             "summary. If invalid, identify exact problems and provide corrected JSON."),
        tool("json-maker", "JSON Maker", "Construct valid JSON from a description", C::Data,
             "Describe the JSON structure you need...", {constraints, jsonFormat},
             "Create valid JSON from the user's description. Respect constraints and output "
             "format. Return JSON only unless validation notes are required by the selected "
             "format."),
        tool("csv-to-json", "CSV to JSON", "Convert CSV or tabular data into JSON format", C::Data,
             "Paste CSV or tab-separated data here...", {jsonFormat},
             "Convert the supplied CSV or tabular data into valid JSON. Detect the delimiter "
             "automatically. Use the first row as keys. Respect the selected output format. "
             "Return the JSON only."),
        tool("base64-encoder", "Base64 Encoder", "Encode text into Base64 format", C::Data,
             "Paste text to encode as Base64...", {},
             "Encode the supplied text into Base64. Return only the Base64 output."),
        tool("base64-decoder", "Base64 Decoder", "Decode Base64 strings back to original text",
             C::Data, "Paste Base64 text to decode...", {},
             "Decode the supplied Base64 string. Return only the decoded content, or a concise "
             "error if it is not valid Base64."),
    };
    // Index 1 is "custom-prompt" only because of its place in the list above. A row inserted
    // before it would give the instruction field to another tool, so these two lines have to move
    // with it.
    tools[1].hasInstructionField = true;
    tools[1].instructionPlaceholder = QStringLiteral("Add your custom instructions here...");
    return tools;
}

} // namespace

// Like the other group accessors, this returns a function-local static: it is built on the first
// call, and the reference stays valid for the rest of the program's normal run. Building on demand
// also means that the catalogue does not depend on the order in which globals are initialised.
const ArtifactOptionGroup &ArtifactTool::languageGroup()
{
    static const ArtifactOptionGroup group{QStringLiteral("language"), QStringLiteral("Language"),
                                           languages(), QStringLiteral("Swift")};
    return group;
}

// The last value repeats the option "Simple"; a renamed option has to be renamed in both places.
const ArtifactOptionGroup &ArtifactTool::codeFormatGroup()
{
    static const ArtifactOptionGroup group{QStringLiteral("format"),
                                           QStringLiteral("Format"),
                                           {QStringLiteral("Simple"), QStringLiteral("Commented"),
                                            QStringLiteral("Compact"),
                                            QStringLiteral("Production Ready")},
                                           QStringLiteral("Simple")};
    return group;
}

// Offers the same languages as languageGroup but under the id "targetLanguage", so the two choices
// can be told apart by id.
const ArtifactOptionGroup &ArtifactTool::targetLanguageGroup()
{
    static const ArtifactOptionGroup group{QStringLiteral("targetLanguage"),
                                           QStringLiteral("Convert To"), languages(),
                                           QStringLiteral("Python")};
    return group;
}

// "None" is an ordinary entry of the list as well as the last value, so having no constraint is
// itself an option. Only "json-maker" uses this group.
const ArtifactOptionGroup &ArtifactTool::jsonConstraintGroup()
{
    static const ArtifactOptionGroup group{QStringLiteral("constraints"),
                                           QStringLiteral("Constraints"),
                                           {QStringLiteral("None"), QStringLiteral("Strict Types"),
                                            QStringLiteral("Enums Only"),
                                            QStringLiteral("Required"), QStringLiteral("Nullable")},
                                           QStringLiteral("None")};
    return group;
}

// Shared by "json-maker" and "csv-to-json". Its id is "outputFormat", which keeps it distinct from
// the "format" of codeFormatGroup.
const ArtifactOptionGroup &ArtifactTool::jsonFormatGroup()
{
    static const ArtifactOptionGroup group{
        QStringLiteral("outputFormat"),
        QStringLiteral("Output Format"),
        {QStringLiteral("Pretty"), QStringLiteral("Minified"), QStringLiteral("Schema")},
        QStringLiteral("Pretty")};
    return group;
}

const QList<ArtifactTool> &ArtifactTool::allTools()
{
    // Initialisation of a local static runs once even when several threads arrive together, and
    // the list is const from then on, so references to its entries stay valid.
    static const QList<ArtifactTool> tools = buildCatalogue();
    return tools;
}

const ArtifactTool &ArtifactTool::defaultTool()
{
    // A copy of the first row, "code-generator", and not the list's own element, so compare it
    // with catalogue entries by id or value, not by address. constFirst needs a list that is not
    // empty.
    static const ArtifactTool tool = allTools().constFirst();
    return tool;
}

// Compares ids exactly, case included: "json-maker" is found, "JSON-Maker" is not. The search runs
// in catalogue order, so if two rows shared an id the earlier one would win. The caller gets a
// copy, and nullopt for an unknown id.
std::optional<ArtifactTool> ArtifactTool::find(const QString &id)
{
    for (const ArtifactTool &tool : allTools())
        if (tool.id == id)
            return tool;
    return std::nullopt;
}

QVariantMap ArtifactTool::toVariantMap() const
{
    // Keeps the order of the groups; a tool without options gives an empty list, and its key is
    // still present in the map.
    QVariantList groups;
    for (const ArtifactOptionGroup &group : optionGroups)
        groups.append(group.toVariantMap());
    // The system instruction, the sample input and the upload flag are left out, so a reader of
    // the map cannot rebuild the whole tool from it. Readers find the values by these exact key
    // strings. The map sorts by key, so the order written here is not the order of iteration.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("category"), ArtifactCategory::rawValue(category)},
            {QStringLiteral("inputPlaceholder"), inputPlaceholder},
            {QStringLiteral("instructionPlaceholder"), instructionPlaceholder},
            {QStringLiteral("hasInstructionField"), hasInstructionField},
            {QStringLiteral("optionGroups"), groups}};
}

// Equal tools must have equal hashes, so a field may be mixed in here only if operator== compares
// it too. The result of each step is the seed of the next, which ties all the fields into one
// value.
size_t qHash(const ArtifactTool &tool, size_t seed)
{
    seed = qHashMulti(seed, tool.id, tool.title, tool.subtitle,
                      ArtifactCategory::rawValue(tool.category), tool.inputPlaceholder,
                      tool.instructionPlaceholder, tool.sampleInput, tool.supportsUpload,
                      tool.hasInstructionField);
    // Each group is hashed with the value reached so far as its seed; a tool without groups passes
    // the seed on unchanged.
    for (const ArtifactOptionGroup &group : tool.optionGroups)
        seed = qHash(group, seed);
    return qHashMulti(seed, tool.systemInstruction);
}
