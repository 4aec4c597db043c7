/*
 * Cuts source text into coloured runs. highlight picks the word sets for the lower-cased language
 * tag and splits the code at line feeds; highlightLine sends each line through scanLine, which
 * reports ranges to a callback, and colorOf turns a range into a colour, asking classifyToken only
 * about words. scanLine is a state machine whose whole progress lies in the LineState it takes and
 * returns, so a caller can stop it and go on later in the same line. highlight starts each line
 * afresh, so an open string or comment ends with its line.
 */
#include "ArtifactSyntaxHighlighter.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace ArtifactSyntaxHighlighter {

namespace {

QColor srgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

const QString &delimiters()
{
    static const QString chars = QStringLiteral("{}()[]<>,:;=+-*/%&|!?.^~");
    return chars;
}

// Walks user-perceived characters. Most code is ASCII: a character below U+0300 followed by
// another such character ends its cluster, so the boundary finder runs only where it matters,
// and then over a stretch of the text from where it is needed, so that a walk over part of a
// long line costs what it walks.
class Clusters {
public:
    // Only a view is kept, so the text must outlive this object.
    explicit Clusters(QStringView text) : m_text(text) {}
    qsizetype next(qsizetype pos)
    {
        // Answers for the last unit, and makes sure that pos + 1 can be read below.
        if (pos + 1 >= m_text.size())
            return m_text.size();
        const char16_t c = m_text.at(pos).unicode();
        const char16_t n = m_text.at(pos + 1).unicode();
        // A carriage return is left out because CR followed by LF is one cluster.
        if (c < 0x300 && c != u'\r' && n < 0x300)
            return pos + 1;
        constexpr qsizetype stretch = 4096;
        constexpr qsizetype margin = 64; // a cluster is never longer, but in hostile text
        // The window moves when pos lies before it or comes within the margin of its end while
        // more text follows; otherwise a cluster could be cut at the edge. With a window of 0 to
        // 4096, position 4033 gives 4097 > 4096, so the next window starts at 4033.
        if (!m_finder || pos < m_from || (pos + margin > m_to && m_to < m_text.size())) {
            m_from = pos; // always where a cluster starts
            m_to = std::min(m_text.size(), pos + stretch);
            m_finder.emplace(QTextBoundaryFinder::Grapheme, m_text.sliced(m_from, m_to - m_from));
        }
        // The finder counts from the window's start, so m_from is taken off here and added back to
        // its answer.
        m_finder->setPosition(pos - m_from);
        const qsizetype end = m_finder->toNextBoundary();
        // toNextBoundary gives -1 when no boundary is left; the window's end still moves the
        // caller forward.
        return end < 0 ? m_to : m_from + end;
    }

private:
    QStringView m_text;
    std::optional<QTextBoundaryFinder> m_finder;
    qsizetype m_from = 0;
    qsizetype m_to = 0;
};

// The views point into `text`, which must outlive the returned list.
QList<QStringView> graphemes(const QString &text)
{
    QList<QStringView> out;
    Clusters clusters{QStringView(text)};
    for (qsizetype pos = 0; pos < text.size();) {
        const qsizetype end = clusters.next(pos);
        out.append(QStringView(text).mid(pos, end - pos));
        pos = end;
    }
    return out;
}

char32_t firstCodePoint(QStringView g)
{
    if (g.isEmpty())
        return 0;
    if (g.size() > 1 && g.at(0).isHighSurrogate() && g.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(g.at(0), g.at(1));
    return g.at(0).unicode();
}

bool isSingleCodePoint(QStringView g)
{
    // A pair of units is judged by its high surrogate alone. A letter with a combining mark also
    // has two units but starts with no surrogate, so it is not single.
    return g.size() == 1 || (g.size() == 2 && g.at(0).isHighSurrogate());
}

bool isUpper(QStringView g)
{
    if (isSingleCodePoint(g))
        return QChar::isUpper(firstCodePoint(g));
    const QString text = g.toString();
    // Comparing with the lower-case form too rules out clusters without case, which toUpper leaves
    // unchanged.
    return text.toUpper() == text && text.toLower() != text;
}

bool isNumeric(QStringView g)
{
    // Looks at the first code point only, and accepts the other Unicode number categories as well
    // as decimal digits.
    return QChar::isNumber(firstCodePoint(g));
}

bool isWhiteSpace(QStringView g)
{
    // A space carrying a combining mark is not white space here, so it becomes part of a word.
    return isSingleCodePoint(g) && QChar::isSpace(firstCodePoint(g));
}

bool isDelimiter(QStringView g)
{
    return g.size() == 1 && delimiters().contains(g.at(0));
}

QSet<QString> words(std::initializer_list<const char *> list)
{
    QSet<QString> set;
    for (const char *w : list)
        set.insert(QString::fromLatin1(w));
    return set;
}

bool isScriptTag(const QString &tag)
{
    static const QSet<QString> tags = words({"javascript", "js", "typescript", "ts", "jsx", "tsx"});
    // An exact match, so the tag has to be lower-cased already, as highlight does.
    return tags.contains(tag);
}

bool isPythonTag(const QString &tag)
{
    return tag == QLatin1String("python") || tag == QLatin1String("py");
}

// What a line may start with before a comment that takes it whole.
bool isLeadingBlank(QChar c)
{
    // Narrower than isWhiteSpace: a form feed, for example, ends the leading blanks, and a comment
    // after it then starts its run at its own first character.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

} // namespace

QColor keywordColor()
{
    static const QColor c = srgb(0.4, 0.54, 0.95);
    return c;
}
QColor typeColor()
{
    static const QColor c = srgb(0.32, 0.76, 0.64);
    return c;
}
QColor stringColor()
{
    static const QColor c = srgb(0.9, 0.42, 0.38);
    return c;
}
QColor commentColor()
{
    static const QColor c = srgb(0.55, 0.58, 0.63);
    return c;
}
QColor numberColor()
{
    static const QColor c = srgb(0.85, 0.65, 0.35);
    return c;
}
QColor defaultColor()
{
    static const QColor c = srgb(0.85, 0.87, 0.92);
    return c;
}

// Each set is built on the first call that needs it; returned copies share its data until one is
// modified. Words match case-sensitively, so Python has True while Swift has true.
QSet<QString> keywords(const QString &language)
{
    if (language == QLatin1String("swift")) {
        static const QSet<QString> set =
            words({"import",      "let",     "var",     "func",     "struct",   "class",
                   "enum",        "return",  "if",      "else",     "for",      "while",
                   "switch",      "case",    "guard",   "do",       "try",      "catch",
                   "throw",       "throws",  "async",   "await",    "protocol", "extension",
                   "typealias",   "init",    "deinit",  "private",  "public",   "internal",
                   "fileprivate", "open",    "static",  "override", "mutating", "some",
                   "any",         "in",      "where",   "self",     "super",    "nil",
                   "true",        "false",   "break",   "continue", "default",  "defer",
                   "repeat",      "weak",    "unowned", "lazy",     "final",    "inout",
                   "convenience", "required"});
        return set;
    }
    if (isScriptTag(language)) {
        static const QSet<QString> set = words(
            {"function",   "const",    "let",       "var",    "return",    "if",      "else",
             "for",        "while",    "class",     "import", "export",    "default", "async",
             "await",      "try",      "catch",     "throw",  "new",       "this",    "typeof",
             "instanceof", "null",     "undefined", "true",   "false",     "switch",  "case",
             "break",      "continue", "do",        "of",     "in",        "from",    "extends",
             "interface",  "type",     "enum",      "static", "public",    "private", "protected",
             "abstract",   "readonly", "as",        "is",     "implements"});
        return set;
    }
    if (isPythonTag(language)) {
        static const QSet<QString> set =
            words({"def",      "class",  "return", "if",     "elif",   "else",     "for",  "while",
                   "import",   "from",   "as",     "try",    "except", "raise",    "with", "lambda",
                   "yield",    "async",  "await",  "pass",   "break",  "continue", "and",  "or",
                   "not",      "in",     "is",     "None",   "True",   "False",    "self", "global",
                   "nonlocal", "assert", "del",    "finally"});
        return set;
    }
    if (language == QLatin1String("json")) {
        static const QSet<QString> set = words({"true", "false", "null"});
        return set;
    }
    // The fallback for any other tag, the empty one included.
    static const QSet<QString> set =
        words({"import", "let",   "var",    "func",     "return", "if",    "else", "for",
               "while",  "class", "struct", "enum",     "true",   "false", "null", "nil",
               "switch", "case",  "break",  "continue", "try",    "catch", "throw"});
    return set;
}

QSet<QString> types(const QString &language)
{
    if (language == QLatin1String("swift")) {
        static const QSet<QString> set =
            words({"String", "Int",      "Double",  "Float",     "Bool",   "Array",  "Dictionary",
                   "Set",    "Optional", "Any",     "AnyObject", "Void",   "Never",  "View",
                   "Text",   "Color",    "CGFloat", "CGPoint",   "CGSize", "CGRect", "URL",
                   "Data",   "Date",     "Error",   "Result",    "Int8",   "Int16",  "Int32",
                   "Int64",  "UInt",     "UInt8",   "UInt16",    "UInt32", "UInt64", "Character"});
        return set;
    }
    if (isScriptTag(language)) {
        static const QSet<QString> set =
            words({"String", "Number", "Boolean", "Array", "Object", "Map", "Set", "Promise",
                   "Date", "Error", "RegExp", "Symbol", "void", "never", "any", "unknown", "string",
                   "number", "boolean"});
        return set;
    }
    if (isPythonTag(language)) {
        static const QSet<QString> set = words(
            {"str", "int", "float", "bool", "list", "dict", "set", "tuple", "type", "object",
             "Exception", "TypeError", "ValueError", "RuntimeError", "KeyError", "IndexError"});
        return set;
    }
    // With no type names, as for json, words can still get the type colour by their capital letter
    // in classifyToken.
    return {};
}

// The first rule that fits wins: "@" prefix or keyword, type name, capitalised word, number,
// default. The sets therefore override the guesses made from a word's shape.
Run classifyToken(const QString &token, const QSet<QString> &keywordSet,
                  const QSet<QString> &typeSet)
{
    if (token.startsWith(QLatin1Char('@')) || keywordSet.contains(token))
        return {token, keywordColor()};
    if (typeSet.contains(token))
        return {token, typeColor()};
    // Plain ASCII words need no cluster walk.
    const bool ascii =
        std::all_of(token.cbegin(), token.cend(), [](QChar c) { return c.unicode() < 0x80; });
    // An empty token lands here too, since all_of holds for it; the size checks below keep front()
    // from being called on it.
    if (ascii) {
        const auto upper = [](QChar c) { return c >= u'A' && c <= u'Z'; };
        const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
        // A capital start plus one character that is neither a capital nor an underscore makes a
        // type: "Foo" and "A1" qualify, "MAX_SIZE" and "X" do not.
        if (token.size() >= 2 && upper(token.front()) &&
            std::any_of(token.cbegin(), token.cend(),
                        [&](QChar c) { return !upper(c) && c != u'_'; }))
            return {token, typeColor()};
        // "3_000" is a number, while "0x1F" is not, because of its letters. scanLine cuts at
        // points, so from there "3.14" arrives as "3", "." and "14".
        if (!token.isEmpty() && digit(token.front()) &&
            std::all_of(token.cbegin(), token.cend(),
                        [&](QChar c) { return digit(c) || c == u'.' || c == u'_'; }))
            return {token, numberColor()};
        return {token, defaultColor()};
    }
    // The same two shape rules again, now by cluster, so that "Été" is found to be a type just as
    // "Foo" is.
    const QList<QStringView> chars = graphemes(token);
    if (chars.isEmpty())
        return {token, defaultColor()};
    if (chars.size() >= 2 && isUpper(chars.constFirst())) {
        for (QStringView g : chars)
            if (!isUpper(g) && g != u"_")
                return {token, typeColor()};
    }
    if (isNumeric(chars.constFirst())) {
        bool allNumeric = true;
        for (QStringView g : chars) {
            if (!isNumeric(g) && g != u"." && g != u"_") {
                allNumeric = false;
                break;
            }
        }
        if (allNumeric)
            return {token, numberColor()};
    }
    return {token, defaultColor()};
}

// Each turn of the loop takes one cluster and either extends the open run or closes it. For `let x
// = 5 // n` it reports the word [0,3), the blank [3,4), the word [4,5) and so on, and at the end
// the comment [10,14).
LineState scanLine(QStringView line, LineState state, qsizetype stop, const QString &language,
                   const std::function<bool(qsizetype, qsizetype, RunKind)> &closed, bool whole)
{
    const bool hashComments = language == QLatin1String("python");
    stop = std::min(stop, line.size());
    Clusters clusters(line);
    // A reference into the state, so every return hands back the current position with it.
    qsizetype &pos = state.at;
    // Drops empty runs; false means that the callback wants the scan to end.
    const auto close = [&](qsizetype from, qsizetype to, RunKind kind) {
        return to <= from || closed(from, to, kind);
    };
    // The blanks a line starts with, once it is known not to be a comment.
    const auto closeLeading = [&](qsizetype to) {
        // One run for each blank, just as blanks further on in the line are reported one by one.
        for (qsizetype at = state.runStart; at < to; ++at) {
            if (!closed(at, at + 1, RunKind::Blank))
                return false;
        }
        return true;
    };
    const auto opensComment = [&](qsizetype at) {
        const QChar c = line.at(at);
        const QChar n = at + 1 < line.size() ? line.at(at + 1) : QChar();
        return (c == QLatin1Char('/') && (n == QLatin1Char('/') || n == QLatin1Char('*'))) ||
               (hashComments && c == QLatin1Char('#'));
    };
    while (pos < stop) {
        const qsizetype end = clusters.next(pos);
        const QStringView g = line.sliced(pos, end - pos);
        switch (state.mode) {
        case LineState::Comment:
            pos = stop; // to the line's end
            continue;
        case LineState::String:
            // A backslash takes the next cluster with it, so an escaped quote does not end the
            // string. In `"a\"b"` the backslash at 2 moves the position to 4, and the quote at 5
            // closes [0,6). This step can carry the position past `stop`.
            if (g == u"\\" && end < line.size()) {
                pos = clusters.next(end);
                continue;
            }
            pos = end;
            // Only the quote character that opened the string closes it, so an apostrophe may
            // stand inside double quotes.
            if (g == QStringView(&state.quote, 1)) {
                state.mode = LineState::Plain;
                if (!close(state.runStart, pos, RunKind::String))
                    return state;
            }
            continue;
        case LineState::Leading:
            if (g.size() == 1 && isLeadingBlank(g.at(0))) {
                pos = end;
                continue;
            }
            if (opensComment(pos)) {
                // runStart still stands at the line's start, which is how the blanks join the
                // comment. The position stays, and the next turn takes the Comment case.
                state.mode = LineState::Comment; // the whole line, its blanks too
                continue;
            }
            // The first character that is not blank has still to be handled, so this goes on below
            // the switch.
            state.mode = LineState::Plain;
            if (!closeLeading(pos))
                return state;
            break;
        case LineState::Plain:
        case LineState::Token:
            break;
        }
        // Between runs, or in a word.
        const bool quote = g == u"\"" || g == u"'";
        // Looks one unit past the cluster, perhaps beyond `stop`; a partial line therefore has to
        // reach further than `stop`.
        const bool comment = (g == u"/" && end < line.size() && line.at(end) == QLatin1Char('/')) ||
                             (hashComments && g == u"#");
        if (quote || comment || isWhiteSpace(g) || isDelimiter(g)) {
            if (state.mode == LineState::Token) {
                // The mode changes before the callback runs, so if that ends the scan, the
                // returned state is between runs and resumes at this same character.
                state.mode = LineState::Plain;
                if (!close(state.runStart, pos, RunKind::Token))
                    return state;
            }
            state.runStart = pos;
            if (quote) {
                state.mode = LineState::String;
                state.quote = g.at(0);
                pos = end;
            } else if (comment) {
                state.mode = LineState::Comment;
            } else {
                // Blanks and delimiters are runs of one cluster each: "==" gives two. The position
                // moves first, so that a resumed scan does not report the run twice.
                pos = end;
                if (!close(state.runStart, pos, RunKind::Blank))
                    return state;
            }
        } else {
            if (state.mode != LineState::Token) {
                state.mode = LineState::Token;
                state.runStart = pos;
            }
            pos = end;
        }
    }
    // Stopped short, or at the end of a partial line: the open run stays in the state for the next
    // call.
    if (pos < line.size() || !whole)
        return state;
    // The line's end closes what is open.
    switch (state.mode) {
    case LineState::Leading:
        closeLeading(pos);
        break;
    case LineState::Token:
        close(state.runStart, pos, RunKind::Token);
        break;
    case LineState::String:
        close(state.runStart, pos, RunKind::String);
        break;
    case LineState::Comment:
        close(state.runStart, pos, RunKind::Comment);
        break;
    case LineState::Plain:
        break;
    }
    // Leaves nothing open, so scanning again from this state at the line's end reports nothing
    // more.
    state.mode = LineState::Plain;
    state.runStart = pos;
    return state;
}

QColor colorOf(QStringView line, qsizetype from, qsizetype to, RunKind kind,
               const QSet<QString> &keywordSet, const QSet<QString> &typeSet)
{
    switch (kind) {
    case RunKind::Token:
        // Only words need their text; the other kinds have a fixed colour.
        return classifyToken(line.sliced(from, to - from).toString(), keywordSet, typeSet).color;
    case RunKind::String:
        return stringColor();
    case RunKind::Comment:
        return commentColor();
    case RunKind::Blank:
        break;
    }
    return defaultColor();
}

QList<Run> highlightLine(const QString &line, const QSet<QString> &keywordSet,
                         const QSet<QString> &typeSet, const QString &language)
{
    QList<Run> runs;
    // The callback never stops the scan, and the runs' texts joined together give the line back.
    scanLine(line, LineState{}, line.size(), language,
             [&](qsizetype from, qsizetype to, RunKind kind) {
                 runs.append({line.mid(from, to - from),
                              colorOf(line, from, to, kind, keywordSet, typeSet)});
                 return true;
             });
    return runs;
}

QList<Run> highlight(const QString &code, const std::optional<QString> &language)
{
    // No language becomes the empty tag: general keywords and no type names.
    const QString tag = language.value_or(QString()).toLower();
    const QSet<QString> keywordSet = keywords(tag);
    const QSet<QString> typeSet = types(tag);
    QList<Run> runs;
    // Empty parts are kept, so "a\n" gives "a" and a line feed run, and empty code gives no runs.
    const QStringList lines = code.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            runs.append({QStringLiteral("\n"), defaultColor()});
        runs.append(highlightLine(lines.at(i), keywordSet, typeSet, tag));
    }
    return runs;
}

} // namespace ArtifactSyntaxHighlighter
