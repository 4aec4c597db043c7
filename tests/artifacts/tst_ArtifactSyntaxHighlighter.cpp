// The code colouring of the artifact output, as runs of (text, colour).
#include "TestEnvironment.h"

#include "artifacts/ArtifactCodeCuts.h"
#include "artifacts/ArtifactSyntaxHighlighter.h"
#include "markdown/MarkdownCodePieces.h"

#include <QApplication>

using namespace ArtifactSyntaxHighlighter;

namespace {

// Runs as "text:K" pieces joined by "|": K keyword, T type, S string, C comment, N number,
// D default.
QString describe(const QList<Run> &runs)
{
    // Letters come from comparing colours, so the expected strings hold no colour values. The text
    // goes in unescaped: a colon coloured as default shows as `::D`, and a blank as ` :D`.
    QStringList out;
    for (const Run &run : runs) {
        // A colour that matches none of the six keeps the '?', so an unknown colour shows up as a
        // mismatch in the compared text instead of passing unnoticed. The chain stops at the first
        // equal colour.
        QChar kind = '?';
        if (run.color == keywordColor())
            kind = 'K';
        else if (run.color == typeColor())
            kind = 'T';
        else if (run.color == stringColor())
            kind = 'S';
        else if (run.color == commentColor())
            kind = 'C';
        else if (run.color == numberColor())
            kind = 'N';
        else if (run.color == defaultColor())
            kind = 'D';
        out << run.text + ':' + kind;
    }
    return out.join('|');
}

// Each character's colour as a letter of describe()'s, the line feeds as '\n'.
QString coloursOf(const QList<Run> &runs)
{
    // The result has one letter per UTF-16 unit of the code, however the runs are divided. That
    // lets it be compared with coloursByPieces(), whose runs may be split at the cuts.
    QString out;
    for (const Run &run : runs) {
        // A one-run list with a dummy "x" goes through describe(), giving for example "x:K", and
        // the last character is the letter. The mapping from colour to letter thus stays in one
        // place.
        const QString kind = describe({{QStringLiteral("x"), run.color}}).right(1);
        for (const QChar c : run.text)
            out += c == QLatin1Char('\n') ? QChar('\n') : kind.at(0);
    }
    return out;
}

// The same, each piece's lines coloured on their own through the block's cuts.
QString coloursByPieces(MarkdownCodePieces &pieces, ArtifactCodeCuts &cuts)
{
    // The text starts as all '?', at the full length of the code, and is filled in by position. A
    // character that no piece covers, or that the cuts give no colour, keeps its '?' and makes the
    // comparison fail.
    const QString &code = pieces.code();
    QString out(code.size(), QLatin1Char('?'));
    for (const auto &piece : pieces.pieces()) {
        qsizetype from = piece.start;
        // `end` is one past the piece's last character. The loop still runs when `from` equals it,
        // so an empty piece is visited and a line feed standing right at the piece's end gets its
        // '\n' in the result.
        const qsizetype end = piece.start + piece.length;
        while (from <= end) {
            qsizetype to = code.indexOf(QLatin1Char('\n'), from);
            // The line stops at its line feed or at the piece's end, whichever comes first. For
            // "ab\ncd" as one piece, the ranges asked for are 0 to 2 and then 3 to 5.
            to = to < 0 || to > end ? end : to;
            // Offsets passed in and handed back count from the start of the whole code, not of the
            // piece, and the callback's `b` is exclusive. They can therefore index `out` directly.
            cuts.colour(from, to, [&](qsizetype a, qsizetype b, const QColor &colour) {
                const QChar kind = describe({{QStringLiteral("x"), colour}}).back();
                for (qsizetype at = a; at < b; ++at)
                    out[at] = kind;
            });
            // The range asked for leaves out the line feed, so it is written here. The size check
            // comes first because `to` equals code.size() when the last piece ends without one,
            // and there is no character to read there.
            if (to < code.size() && code.at(to) == QLatin1Char('\n'))
                out[to] = QLatin1Char('\n');
            // Steps over the line feed. When the piece was cut in the middle of a line, `to` was
            // `end`, so this ends the loop and the rest of the line is left to the next piece.
            from = to + 1;
        }
    }
    return out;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name without the ending. The plain highlighter is checked against written-out
// runs first; the colouring by pieces is then mostly checked against the plain highlighter, so a
// wrong rule there shows in lines() rather than in the cut tests.
class TestArtifactSyntaxHighlighter : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function and again for each data row, so the call is
    // repeated for every row.
    void init() { TestSupport::failOnAnyWarning(); }

    void wordSets()
    {
        QCOMPARE(keywords("swift").size(), 56);
        QCOMPARE(keywords("javascript").size(), 47);
        QCOMPARE(keywords("tsx"), keywords("javascript"));
        QCOMPARE(keywords("python").size(), 36);
        QCOMPARE(keywords("py"), keywords("python"));
        QCOMPARE(keywords("json").size(), 3);
        QCOMPARE(keywords("text").size(), 23);
        // A tag is matched as a whole: "python3" gets no Python words but the same fallback set as
        // an empty tag.
        QCOMPARE(keywords("python3"), keywords(""));
        QCOMPARE(types("swift").size(), 35);
        QCOMPARE(types("js").size(), 19);
        QCOMPARE(types("python").size(), 16);
        QVERIFY(types("json").isEmpty());
        QVERIFY(types("").isEmpty());
    }

    // Every set word for word, as the tables of the colouring's rules give them.
    void wordSetsMatchTheirTables_data()
    {
        // One row covers a language with all the tags that share its words, so an alias that
        // drifts from its language fails in the same row.
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QStringList>("keywordSet");
        QTest::addColumn<QStringList>("typeSet");
        QTest::newRow("swift")
            << QStringList{"swift"}
            << QStringList{"import",      "let",     "var",     "func",     "struct",   "class",
                           "enum",        "return",  "if",      "else",     "for",      "while",
                           "switch",      "case",    "guard",   "do",       "try",      "catch",
                           "throw",       "throws",  "async",   "await",    "protocol", "extension",
                           "typealias",   "init",    "deinit",  "private",  "public",   "internal",
                           "fileprivate", "open",    "static",  "override", "mutating", "some",
                           "any",         "in",      "where",   "self",     "super",    "nil",
                           "true",        "false",   "break",   "continue", "default",  "defer",
                           "repeat",      "weak",    "unowned", "lazy",     "final",    "inout",
                           "convenience", "required"}
            << QStringList{"String",     "Int",    "Double",   "Float",  "Bool",      "Array",
                           "Dictionary", "Set",    "Optional", "Any",    "AnyObject", "Void",
                           "Never",      "View",   "Text",     "Color",  "CGFloat",   "CGPoint",
                           "CGSize",     "CGRect", "URL",      "Data",   "Date",      "Error",
                           "Result",     "Int8",   "Int16",    "Int32",  "Int64",     "UInt",
                           "UInt8",      "UInt16", "UInt32",   "UInt64", "Character"};
        QTest::newRow("javascript")
            << QStringList{"javascript", "js", "typescript", "ts", "jsx", "tsx"}
            << QStringList{"function", "const",    "let",    "var",        "return",    "if",
                           "else",     "for",      "while",  "class",      "import",    "export",
                           "default",  "async",    "await",  "try",        "catch",     "throw",
                           "new",      "this",     "typeof", "instanceof", "null",      "undefined",
                           "true",     "false",    "switch", "case",       "break",     "continue",
                           "do",       "of",       "in",     "from",       "extends",   "interface",
                           "type",     "enum",     "static", "public",     "private",   "protected",
                           "abstract", "readonly", "as",     "is",         "implements"}
            << QStringList{"String",  "Number",  "Boolean", "Array",  "Object", "Map",  "Set",
                           "Promise", "Date",    "Error",   "RegExp", "Symbol", "void", "never",
                           "any",     "unknown", "string",  "number", "boolean"};
        QTest::newRow("python")
            << QStringList{"python", "py"}
            << QStringList{"def",    "class",  "return",   "if",       "elif",  "else",
                           "for",    "while",  "import",   "from",     "as",    "try",
                           "except", "raise",  "with",     "lambda",   "yield", "async",
                           "await",  "pass",   "break",    "continue", "and",   "or",
                           "not",    "in",     "is",       "None",     "True",  "False",
                           "self",   "global", "nonlocal", "assert",   "del",   "finally"}
            << QStringList{"str",        "int",          "float",     "bool",
                           "list",       "dict",         "set",       "tuple",
                           "type",       "object",       "Exception", "TypeError",
                           "ValueError", "RuntimeError", "KeyError",  "IndexError"};
        QTest::newRow("json") << QStringList{"json"} << QStringList{"true", "false", "null"}
                              << QStringList{};
        // Tags without words of their own share one general keyword set and have no type names. In
        // such code a word can still get the type colour from its capitals, as the "capitals" row
        // of lines_data() shows.
        QTest::newRow("other") << QStringList{"", "text", "sql", "html", "python3"}
                               << QStringList{"import", "let",    "var",  "func",  "return",
                                              "if",     "else",   "for",  "while", "class",
                                              "struct", "enum",   "true", "false", "null",
                                              "nil",    "switch", "case", "break", "continue",
                                              "try",    "catch",  "throw"}
                               << QStringList{};
    }
    void wordSetsMatchTheirTables()
    {
        QFETCH(QStringList, tags);
        QFETCH(QStringList, keywordSet);
        QFETCH(QStringList, typeSet);
        // Sets are compared, so the order of the words in the tables does not matter.
        const QSet<QString> expectedKeywords(keywordSet.cbegin(), keywordSet.cend());
        const QSet<QString> expectedTypes(typeSet.cbegin(), typeSet.cend());
        // A word listed twice would vanish in the set and go unseen, so the set must be as large
        // as the list it was built from.
        QCOMPARE(expectedKeywords.size(), keywordSet.size());
        for (const QString &tag : tags) {
            QCOMPARE(keywords(tag), expectedKeywords);
            QCOMPARE(types(tag), expectedTypes);
        }
    }

    void lines_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("language"); // "<none>": no language
        QTest::addColumn<QString>("runs");
        // A dot is not part of a number: 3.14 comes out as the number 3, a default dot and the
        // number 14. Blanks and signs between words are runs of their own.
        QTest::newRow("swift let") << "let x = 3.14"
                                   << "swift"
                                   << "let:K| :D|x:D| :D|=:D| :D|3:N|.:D|14:N";
        // The language tag is matched without regard to case, so "JS" finds the JavaScript words.
        QTest::newRow("tag case") << "const a"
                                  << "JS"
                                  << "const:K| :D|a:D";
        // Underscores may stand between digits, but a letter inside, as in 0x1F or 1e10, or an
        // underscore in front makes the whole word default.
        QTest::newRow("numbers") << "1_000 0x1F 1e10 _1"
                                 << "<none>"
                                 << "1_000:N| :D|0x1F:D| :D|1e10:D| :D|_1:D";
        // With no type names set for "text", the type colour here comes from the spelling: a
        // leading capital with a lower-case letter somewhere after it. All-capital words such as
        // ID and MAX_SIZE stay default.
        QTest::newRow("capitals")
            << "MAX_SIZE ID MaxSize URLSession Foo1"
            << "text"
            << "MAX_SIZE:D| :D|ID:D| :D|MaxSize:T| :D|URLSession:T| :D|Foo1:T";
        // An at sign takes the word after it into one keyword run, and is a keyword run even when
        // alone. `var` stays default because Python's set lacks it.
        QTest::newRow("at sign") << "@Published @ var"
                                 << "python"
                                 << "@Published:K| :D|@:K| :D|var:D";
        // An apostrophe inside a word opens a string as any quote does, and with no closing one
        // the string runs to the end.
        QTest::newRow("apostrophe") << "don't stop"
                                    << "text"
                                    << "don:D|'t stop:S";
        // The backslash keeps the escaped quote from closing the string, and a double quote inside
        // single quotes does not close that one either: a string ends at the kind of quote that
        // opened it.
        QTest::newRow("escaped quote") << "s = \"a\\\"b\" + 'c\"'"
                                       << "js"
                                       << "s:D| :D|=:D| :D|\"a\\\"b\":S| :D|+:D| :D|'c\"':S";
        // The backslash is the last character, so there is nothing after it to skip. The string
        // must end with the code and not reach past it.
        QTest::newRow("backslash at end") << "x = \"ab\\"
                                          << "js"
                                          << "x:D| :D|=:D| :D|\"ab\\:S";
        QTest::newRow("inline comment") << "x//y"
                                        << "swift"
                                        << "x:D|//y:C";
        QTest::newRow("division") << "a/b"
                                  << "swift"
                                  << "a:D|/:D|b:D";
        // Blanks before a comment that starts the line belong to the comment's run. The
        // "indentation" row shows the other case, where blanks before code are default runs, one
        // per character.
        QTest::newRow("indented comment") << "  // note"
                                          << "swift"
                                          << "  // note:C";
        QTest::newRow("block comment start") << "/* a\nb */ c"
                                             << "swift"
                                             << "/* a:C|\n:D|b:D| :D|*:D|/:D| :D|c:D";
        QTest::newRow("python hash") << "x = 1 # one\n# whole"
                                     << "python"
                                     << "x:D| :D|=:D| :D|1:N| :D|# one:C|\n:D|# whole:C";
        // The "py" tag shares Python's words but here '#' is plain code, unlike in the "python"
        // row above. Words are matched with their case, so `None` is a keyword and `none` is not.
        QTest::newRow("py hash is code") << "# no\nNone none str"
                                         << "py"
                                         << "#:D| :D|no:D|\n:D|None:K| :D|none:D| :D|str:T";
        QTest::newRow("indentation") << "\t  if"
                                     << "swift"
                                     << "\t:D| :D| :D|if:K";
        QTest::newRow("json") << "{\"a\": true}"
                              << "json"
                              << "{:D|\"a\":S|::D| :D|true:K|}:D";
        // The carriage return is a default run of its own, so it does not stick to `let` and hide
        // the keyword.
        QTest::newRow("crlf") << "let\r\nvar"
                              << "swift"
                              << "let:K|\r:D|\n:D|var:K";
        QTest::newRow("empty") << ""
                               << "swift"
                               << "";
        QTest::newRow("one line feed") << "\n"
                                       << "swift"
                                       << "\n:D";
        QTest::newRow("trailing line feed") << "if\n"
                                            << "swift"
                                            << "if:K|\n:D";
        QTest::newRow("unterminated") << "'abc"
                                      << "swift"
                                      << "'abc:S";
        // The joined emoji, several UTF-16 units long, stay inside one string run. The capital
        // rule also holds for letters outside ASCII, as in `Ünïcode`.
        QTest::newRow("emoji in string")
            << QString::fromUtf8("\"👩‍👩‍👧\" Ünïcode") << "text"
            << QString::fromUtf8("\"👩‍👩‍👧\":S| :D|Ünïcode:T");
    }
    void lines()
    {
        QFETCH(QString, code);
        QFETCH(QString, language);
        QFETCH(QString, runs);
        const std::optional<QString> tag =
            language == "<none>" ? std::nullopt : std::optional<QString>(language);
        const QList<Run> result = highlight(code, tag);
        QCOMPARE(describe(result), runs);
        // Whatever the colours, the texts of the runs put together must give back the code
        // exactly, with no character lost, doubled or changed.
        QString joined;
        for (const Run &run : result)
            joined += run.text;
        QCOMPARE(joined, code);
    }

    // A line cut across pieces, wherever the cuts fall, is coloured as the whole line is:
    // a string, a word, a comment's two slashes, an escape or a line's leading blanks cut in
    // two. The same while it streams in, a few characters at a time.
    void aLineCutAcrossPiecesIsColouredWhole_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("maxLineLength");
        QString json;
        for (int i = 0; i < 40; ++i)
            json +=
                QStringLiteral("{\"name\":\"Ada Lovelace %1\",\"active\":true,\"n\":%1},").arg(i);
        // Drops the comma after the last object and closes the array, giving a single line of
        // 1,901 characters.
        json = '[' + json.chopped(1) + ']';
        QTest::newRow("minified JSON") << json << "json" << 7;
        // One copy of 1,901 characters would fit into two pieces of 1,000, and the test asks for
        // more than two. Three copies make 5,703.
        QTest::newRow("minified JSON, 1,000 a piece")
            << QString(json).repeated(3) << "json" << 1000;
        // Seven characters end right after `ab`, so the next piece starts with the escaped quote.
        // Read on its own it would look like code; the open string has to be known from the piece
        // before.
        QTest::newRow("a string cut, escapes") << "x = \"ab\\\"cd\\\\\" + Name"
                                               << "js" << 7;
        // The type name has 23 characters and spans several pieces of 4, none of which shows the
        // whole word. `return_value` starts like a keyword but is one word.
        QTest::newRow("a word across three pieces")
            << "let ThisIsAVeryLongTypeName = 12_345.5 + return_value"
            << "swift" << 4;
        // The eleventh character is the first slash of the comment, so its partner opens the next
        // piece. Neither piece alone can tell it from the division sign earlier in the line.
        QTest::newRow("two slashes cut apart") << "value / 2 // half of it, \"quoted\""
                                               << "js" << 11;
        // The first piece holds nothing but blanks, whose colour depends on the '#' further along
        // the line.
        QTest::newRow("blanks then a comment") << "\t         # a comment\nx = 'y'"
                                               << "python" << 5;
        QTest::newRow("blanks then code") << "             a = b\n  // c"
                                          << "js" << 6;
        // Lengths count UTF-16 units: each fox takes two and each combining mark one, so a limit
        // of 5 is filled by `s = "` and then by both foxes with the closing quote.
        QTest::newRow("a pair and a mark at a cut")
            << QStringLiteral("s = \"🦊🦊\" + e\u0301t\u0301\u00e9") << "js" << 5;
    }
    void aLineCutAcrossPiecesIsColouredWhole()
    {
        QFETCH(QString, code);
        QFETCH(QString, language);
        QFETCH(int, maxLineLength);
        const QString whole = coloursOf(highlight(code, language));
        // The first pass sets the code in one go, the second lets it grow by 5 characters at a
        // time. Each starts with new pieces, so nothing settled in one pass helps the other.
        for (const int chunk : {int(code.size()), 5}) {
            MarkdownCodePieces pieces;
            pieces.setMaxLineLength(maxLineLength);
            // Taken once, before there is any code, and kept through all the setCode() calls
            // below, so the cuts have to follow the pieces as these grow.
            ArtifactCodeCuts *cuts = ArtifactCodeCuts::of(&pieces, language);
            // The bound lets the last step reach or pass the end exactly once: 21 characters in
            // steps of 5 give 5, 10, 15, 20 and 25, and left(25) is the whole code.
            for (qsizetype sent = chunk; sent < code.size() + chunk; sent += chunk) {
                pieces.setCode(code.left(sent));
                // Every step sets the code, but colours are compared just at the end and, in steps
                // of 5, at each full hundred.
                if (sent >= code.size() || sent % 100 < chunk)
                    QCOMPARE(coloursByPieces(pieces, *cuts),
                             coloursOf(highlight(code.left(sent), language)));
            }
            // Guards the test itself: if the code were not cut, the comparisons would pass without
            // trying anything.
            QVERIFY(pieces.pieces().size() > 2);
            QCOMPARE(coloursByPieces(pieces, *cuts), whole);
        }
    }

    // A run open at the code's end when a piece's end inside it was coloured (a word, a line's
    // leading blanks) takes the colour its end gives once the code grows past it, however
    // little more comes before the answer ends.
    void aRunOpenAtTheEndSettlesAsTheCodeGrows_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("maxLineLength");
        // With a limit of 6 the first piece ends in `re`, coloured as part of the plain word
        // `retu`. When `return` is complete, those two letters must turn into a keyword although
        // their piece has not changed.
        QTest::newRow("a keyword") << "x = retu"
                                   << "x = return;"
                                   << "js" << 6;
        QTest::newRow("blanks before a comment") << "\t      "
                                                 << "\t      # c"
                                                 << "python" << 4;
    }
    void aRunOpenAtTheEndSettlesAsTheCodeGrows()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, language);
        QFETCH(int, maxLineLength);
        MarkdownCodePieces pieces;
        pieces.setMaxLineLength(maxLineLength);
        ArtifactCodeCuts *cuts = ArtifactCodeCuts::of(&pieces, language);
        pieces.setCode(before);
        // Colouring here is part of the test, not just a first check: it makes the cuts settle on
        // the short code. Without it, the comparison after the growth would only see a first
        // colouring.
        QCOMPARE(coloursByPieces(pieces, *cuts), coloursOf(highlight(before, language)));
        pieces.setCode(after);
        QCOMPARE(coloursByPieces(pieces, *cuts), coloursOf(highlight(after, language)));
    }

    // Cut inside a string, a JSON line shows the string's colour up to its closing quote and
    // plain delimiters after it, then the next key as a string again.
    void aJsonStringCutInsideKeepsItsColour()
    {
        const QString code = QStringLiteral("{\"key\":\"a long value\",\"next\":1}");
        MarkdownCodePieces pieces;
        pieces.setMaxLineLength(12); // cuts after `{"key":"a lo`
        pieces.setCode(code);
        // The line has 31 characters, so a limit of 12 gives 12, 12 and 7. The value is cut after
        // `"a lo` and the key `"next"` after `"n`, which puts both cuts inside strings.
        QCOMPARE(pieces.pieces().size(), 3);
        const QString colours = coloursByPieces(pieces, *ArtifactCodeCuts::of(&pieces, "json"));
        QCOMPARE(colours, QStringLiteral("DSSSSSDSSSSSSSSSSSSSSDSSSSSSDND"));
    }
};

// The class with Q_OBJECT is declared in a source file, so the moc output is included below it,
// where the class is already known.
LANTERNFOX_TEST_MAIN(TestArtifactSyntaxHighlighter)
#include "tst_ArtifactSyntaxHighlighter.moc"
