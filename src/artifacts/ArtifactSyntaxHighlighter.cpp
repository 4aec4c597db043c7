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
// another such character ends its cluster, so the boundary finder runs only where it matters.
class Clusters {
public:
    explicit Clusters(const QString &text) : m_text(text) {}
    qsizetype next(qsizetype pos)
    {
        if (pos + 1 >= m_text.size())
            return m_text.size();
        const char16_t c = m_text.at(pos).unicode();
        const char16_t n = m_text.at(pos + 1).unicode();
        if (c < 0x300 && c != u'\r' && n < 0x300)
            return pos + 1;
        if (!m_finder)
            m_finder.emplace(QTextBoundaryFinder::Grapheme, m_text);
        m_finder->setPosition(pos);
        const qsizetype end = m_finder->toNextBoundary();
        return end < 0 ? m_text.size() : end;
    }

private:
    const QString &m_text;
    std::optional<QTextBoundaryFinder> m_finder;
};

QList<QStringView> graphemes(const QString &text)
{
    QList<QStringView> out;
    Clusters clusters(text);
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
    return g.size() == 1 || (g.size() == 2 && g.at(0).isHighSurrogate());
}

bool isUpper(QStringView g)
{
    if (isSingleCodePoint(g))
        return QChar::isUpper(firstCodePoint(g));
    const QString text = g.toString();
    return text.toUpper() == text && text.toLower() != text;
}

bool isNumeric(QStringView g)
{
    return QChar::isNumber(firstCodePoint(g));
}

bool isWhiteSpace(QStringView g)
{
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
    return tags.contains(tag);
}

bool isPythonTag(const QString &tag)
{
    return tag == QLatin1String("python") || tag == QLatin1String("py");
}

// Leading and trailing space separators and tabs; line breaks stay.
QString trimSpacesAndTabs(const QString &line)
{
    const auto blank = [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && blank(line.at(start)))
        ++start;
    while (end > start && blank(line.at(end - 1)))
        --end;
    return line.mid(start, end - start);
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
    return {};
}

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
    if (ascii) {
        const auto upper = [](QChar c) { return c >= u'A' && c <= u'Z'; };
        const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
        if (token.size() >= 2 && upper(token.front()) &&
            std::any_of(token.cbegin(), token.cend(),
                        [&](QChar c) { return !upper(c) && c != u'_'; }))
            return {token, typeColor()};
        if (!token.isEmpty() && digit(token.front()) &&
            std::all_of(token.cbegin(), token.cend(),
                        [&](QChar c) { return digit(c) || c == u'.' || c == u'_'; }))
            return {token, numberColor()};
        return {token, defaultColor()};
    }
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

QList<Run> highlightLine(const QString &line, const QSet<QString> &keywordSet,
                         const QSet<QString> &typeSet, const QString &language)
{
    const bool hashComments = language == QLatin1String("python");
    const QString trimmed = trimSpacesAndTabs(line);
    if (trimmed.startsWith(QLatin1String("//")) || trimmed.startsWith(QLatin1String("/*")) ||
        (hashComments && trimmed.startsWith(QLatin1Char('#'))))
        return {{line, commentColor()}};

    // The pending token or string is always the slice [start, pos) of the line.
    QList<Run> runs;
    qsizetype start = 0;
    bool inString = false;
    QStringView quote;
    const QStringView view(line);
    const auto flush = [&](qsizetype pos) {
        if (pos > start)
            runs.append(classifyToken(line.mid(start, pos - start), keywordSet, typeSet));
    };
    Clusters clusters(line);
    qsizetype pos = 0;
    while (pos < line.size()) {
        const qsizetype end = clusters.next(pos);
        const QStringView g = view.mid(pos, end - pos);
        if (inString) {
            if (g == u"\\" && end < line.size()) {
                pos = clusters.next(end);
                continue;
            }
            pos = end;
            if (g == quote) {
                runs.append({line.mid(start, pos - start), stringColor()});
                start = pos;
                inString = false;
            }
            continue;
        }
        if (g == u"\"" || g == u"'") {
            flush(pos);
            quote = g;
            start = pos;
            inString = true;
            pos = end;
        } else if ((g == u"/" && end < line.size() && line.at(end) == QLatin1Char('/')) ||
                   (hashComments && g == u"#")) {
            flush(pos);
            runs.append({line.mid(pos), commentColor()});
            return runs;
        } else if (isWhiteSpace(g) || isDelimiter(g)) {
            flush(pos);
            runs.append({g.toString(), defaultColor()});
            pos = end;
            start = pos;
        } else {
            pos = end;
        }
    }
    if (inString) {
        if (pos > start)
            runs.append({line.mid(start, pos - start), stringColor()});
    } else {
        flush(pos);
    }
    return runs;
}

QList<Run> highlight(const QString &code, const std::optional<QString> &language)
{
    const QString tag = language.value_or(QString()).toLower();
    const QSet<QString> keywordSet = keywords(tag);
    const QSet<QString> typeSet = types(tag);
    QList<Run> runs;
    const QStringList lines = code.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            runs.append({QStringLiteral("\n"), defaultColor()});
        runs.append(highlightLine(lines.at(i), keywordSet, typeSet, tag));
    }
    return runs;
}

} // namespace ArtifactSyntaxHighlighter
