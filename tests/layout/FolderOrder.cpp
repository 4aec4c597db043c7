/*
 * Indexes a source tree once, then scans its sources for uses of other folders and turns the
 * forbidden ones into lines of text. The constructor ranks the folders by layer and walks the
 * tree, filling the maps in which the scans look names up. The scans read the sources from disk
 * again, so the tree must not change between construction and violations(). Both scanners pass the
 * text through lex() and hand its literals to scanStrings(). The verdict is allowed()'s, where an
 * empty folder name means no layer folder.
 */
#include "FolderOrder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

// The module's address of a folder, whole or as the prefix an address is built from.
const QRegularExpression &moduleAddress()
{
    // The name must end at a slash or at the end of the text: .../Lanternfox/high/ and
    // .../Lanternfox/high both capture high, while Main.qml at the module's root captures nothing
    // because a dot follows the word.
    static const QRegularExpression address(QStringLiteral(R"(/qt/qml/Lanternfox/(\w+)(?:/|$))"));
    return address;
}

// The module's root alone, from which an address would be built with the folder added at run
// time.
const QRegularExpression &moduleRoot()
{
    static const QRegularExpression root(QStringLiteral(R"((?:^|:)/qt/qml/Lanternfox/?$)"));
    return root;
}

// A path relative to something, climbing first: "../x", "../../", "./../x".
const QRegularExpression &relativePath()
{
    // No blank or colon may occur, which keeps out prose such as "go ../ up" and addresses with a
    // scheme.
    static const QRegularExpression path(QStringLiteral(R"(^[^\s:]*\.\./[^\s:]*$)"));
    return path;
}

// A QML object declaration in a text ("ChatView {", "import Lanternfox; ChatView {}").
const QRegularExpression &objectDeclaration()
{
    // The lookbehind refuses a name that follows a dot, so Up.HighView { gives no match.
    static const QRegularExpression declaration(QStringLiteral(R"((?<![\w.])([A-Z]\w*)\s*\{)"));
    return declaration;
}

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// A source text with its comments and string literals blanked (line breaks kept, so that line
// numbers hold and a name in a text or a comment is no use of it), and the literals themselves
// with the line each starts on: an address in a literal is a use.
struct Lexed {
    // As long as the source text, so an offset found here holds in the file's text too.
    QString code;
    QList<QPair<qsizetype, QString>> strings;
};

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// A quote after a number's digits separates digits in C++ (1'000), it opens no literal.
bool startsWithDigit(const QString &token)
{
    return !token.isEmpty() && token.front().isDigit();
}

// The identifier or number that ends just before `at`.
QString tokenBefore(const QString &text, qsizetype at)
{
    qsizetype start = at;
    while (start > 0 && isWordChar(text.at(start - 1)))
        --start;
    return text.mid(start, at - start);
}

// Goes once from left to right over a copy that is blanked on the way. The first case that fits
// consumes a whole comment or literal, so a // inside a string, or a quote inside a comment, is
// not looked at by itself. With cpp set, raw strings and digit separators are known; without it, a
// backtick opens a literal too.
Lexed lex(const QString &text, bool cpp)
{
    static const QStringList rawPrefixes = {"R", "u8R", "uR", "UR", "LR"};
    Lexed out{text, {}};
    QString &code = out.code;
    qsizetype line = 1;
    // Counts the line breaks it passes, since the main loop jumps behind the blanked range and
    // would miss those of a block comment or a long literal.
    const auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            if (code.at(i) == u'\n')
                ++line;
            else
                code[i] = u' ';
        }
    };
    qsizetype i = 0;
    while (i < code.size()) {
        const QChar c = code.at(i);
        const QChar next = i + 1 < code.size() ? code.at(i + 1) : QChar();
        if (c == u'\n') {
            ++line;
            ++i;
        } else if (c == u'/' && next == u'/') {
            qsizetype end = code.indexOf(u'\n', i);
            if (end < 0)
                end = code.size();
            blank(i, end);
            i = end;
        } else if (c == u'/' && next == u'*') {
            qsizetype end = code.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? code.size() : end + 2;
            blank(i, end);
            // The prefix must be the whole word before the quote, so an identifier that merely
            // ends in R opens no raw string. This case stands before the ordinary one, which would
            // stop at the first inner quote.
            i = end;
        } else if (cpp && c == u'"' && rawPrefixes.contains(tokenBefore(code, i))) {
            // R"delimiter(…)delimiter"
            const qsizetype open = code.indexOf(u'(', i + 1);
            if (open < 0)
                break;
            // For R"x(a "b")x" the closing text is )x", so the inner quotes stay part of the
            // literal.
            const QString close = u')' + code.mid(i + 1, open - i - 1) + u'"';
            qsizetype end = code.indexOf(close, open + 1);
            if (end < 0)
                end = code.size();
            out.strings.append({line, code.mid(open + 1, end - open - 1)});
            blank(i + 1, end);
            i = std::min(end + close.size(), code.size());
        } else if (c == u'"' || (c == u'\'' && !(cpp && startsWithDigit(tokenBefore(code, i)))) ||
                   (!cpp && c == u'`')) {
            // Kept because blank() moves `line` on when the literal spans several lines.
            const qsizetype startLine = line;
            QString literal;
            qsizetype j = i + 1;
            while (j < code.size() && code.at(j) != c) {
                // The backslash and the character after it are taken in one step, so an escaped
                // quote does not end the literal.
                if (code.at(j) == u'\\' && j + 1 < code.size()) {
                    literal += code.at(j + 1);
                    j += 2;
                } else {
                    literal += code.at(j);
                    ++j;
                }
            }
            out.strings.append({startLine, literal});
            blank(i + 1, j);
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

qsizetype lineAt(const QString &text, qsizetype offset)
{
    return text.left(offset).count(u'\n') + 1;
}

} // namespace

// The ranks must stand before indexFiles() runs, as it takes a folder without a rank for a stray
// one. A rank is the layer's index: {{"low"}, {"mid"}, {"high", "peer"}} gives 0, 1, 2 and 2. A
// folder listed twice keeps the later rank.
FolderOrder::FolderOrder(QString root, QList<QStringList> layers)
    : m_root(QDir::cleanPath(QDir(root).absolutePath()))
{
    for (int i = 0; i < layers.size(); ++i)
        for (const QString &folder : layers.at(i))
            m_rank.insert(folder, i);
    indexFiles();
}

void FolderOrder::indexFiles()
{
    const QDir root(m_root);
    // The root's own sources (the precompiled header): their folder is none, and they count as
    // every folder's.
    for (const QString &file : root.entryList({"*.h", "*.cpp"}, QDir::Files, QDir::Name))
        m_sources.append({root.filePath(file), QString()});
    const QStringList folders = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &folder : folders) {
        if (!m_rank.contains(folder)) {
            // Reported by name alone: its files enter no map and are not scanned.
            m_strayFolders << folder;
            continue;
        }
        const QDir dir(root.filePath(folder));
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Files of every kind are entered, and under the top folder however deep they lie.
            m_files[dir.relativeFilePath(path)] << folder;
            if (path.endsWith(u".qml")) {
                m_types[QFileInfo(path).completeBaseName()].append({folder, relative(path)});
                m_sources.append({path, folder});
            } else if (path.endsWith(u".h") || path.endsWith(u".cpp")) {
                m_sources.append({path, folder});
            }
            if (path.endsWith(u".h"))
                indexRegistrations(path, folder);
        }
    }
    // The directory iterator promises no order, so this sort by path keeps the report the same
    // from run to run.
    std::sort(m_sources.begin(), m_sources.end());
}

// Walks the matches in text order and remembers the last class name. For class High with
// QML_NAMED_ELEMENT(HighThing), the first match sets lastClass to High and the second registers
// HighThing. Capture 2 is a class, struct or namespace, 3 a given element name, 4 a macro without
// a name and 5 a value type. "enum class" is left out, as its name would otherwise become the last
// class.
void FolderOrder::indexRegistrations(const QString &path, const QString &folder)
{
    static const QRegularExpression registration(QStringLiteral(
        R"((?<!enum )\b(class|struct|namespace)\s+(\w+)|\bQML_NAMED_ELEMENT\s*\(\s*(\w+)\s*\))"
        R"(|\b(QML_ELEMENT|QML_SINGLETON|QML_UNCREATABLE|QML_ANONYMOUS)\b)"
        R"(|\bQML_VALUE_TYPE\s*\(\s*(\w+)\s*\))"));
    // A registration macro names the class it stands in: the last one declared before it.
    const QString code = lex(readText(path), true).code;
    QString lastClass;
    QSet<QString> registered;
    auto matches = registration.globalMatch(code);
    while (matches.hasNext()) {
        const auto m = matches.next();
        QString name;
        if (!m.captured(2).isEmpty())
            lastClass = m.captured(2);
        else if (!m.captured(3).isEmpty())
            name = m.captured(3);
        else if (!m.captured(5).isEmpty())
            name = m.captured(5);
        else if (m.captured(4) != u"QML_ANONYMOUS")
            name = lastClass;
        // Several macros in one class, such as QML_ELEMENT and QML_SINGLETON, give one name and
        // count once. The name is empty for an anonymous type and for a macro before the first
        // class.
        if (name.isEmpty() || registered.contains(name))
            continue;
        registered.insert(name);
        // The QML scan's ordinary name search finds capitalised names, so just the lower-case ones
        // need this set.
        if (!m.captured(5).isEmpty() && name.front().isLower())
            m_valueTypes.insert(name);
        m_types[name].append(
            {folder,
             QStringLiteral("%1:%2").arg(relative(path)).arg(lineAt(code, m.capturedStart()))});
    }
}

// An empty user is a file at the root. The rank comparison is strict, so folders of one layer may
// not use each other: with high and peer both at rank 2, 2 < 2 fails.
bool FolderOrder::allowed(const QString &user, const QString &used) const
{
    if (user.isEmpty())
        return allowedEverywhere(used);
    return user == used || used.isEmpty() || m_rank.value(used) < m_rank.value(user);
}

// Each other folder must have a higher rank, so the folder has to stand alone in the lowest layer.
// With low at 0 and high at 1, low passes and high fails.
bool FolderOrder::allowedEverywhere(const QString &used) const
{
    if (used.isEmpty())
        return true;
    for (auto it = m_rank.cbegin(); it != m_rank.cend(); ++it)
        if (it.key() != used && it.value() <= m_rank.value(used))
            return false;
    return true;
}

QString FolderOrder::relative(const QString &path) const
{
    return QDir(m_root).relativeFilePath(path);
}

// Path and line come first, divided by colons, because violations() sorts by the second part. The
// names go into one arg() call so that a percent sign in one of them is not taken for a place
// marker.
QString FolderOrder::describe(const QString &path, qsizetype line, const QString &what,
                              const QString &user, const QString &used) const
{
    if (user.isEmpty())
        return QStringLiteral("%1:%2: a file at the source root, which every file includes, uses "
                              "%3 (folder %4), which not every folder may use")
            .arg(relative(path))
            .arg(line)
            .arg(what, used);
    return QStringLiteral("%1:%2: %3 uses %4 (folder %5), which is not below %3")
        .arg(relative(path))
        .arg(line)
        .arg(user, what, used);
}

QString FolderOrder::folderOfPath(const QString &absolutePath) const
{
    // Cleaning resolves the climbing steps first: root/low/../high/X.qml gives high, while
    // root/low/../ is the root itself and gives nothing.
    const QString rel = QDir(m_root).relativeFilePath(QDir::cleanPath(absolutePath));
    if (rel == u".." || rel.startsWith(u"../") || QDir::isAbsolutePath(rel))
        return {};
    const QString first = rel.section(u'/', 0, 0);
    return m_rank.contains(first) ? first : QString();
}

QStringList FolderOrder::typeFolders(const QString &type) const
{
    QStringList folders;
    for (const Declaration &d : m_types.value(type))
        if (!folders.contains(d.folder))
            folders << d.folder;
    return folders;
}

// Three lookups, of which the first that fits wins: relative to the including file, by a leading
// layer folder, then as a path inside any folder. When none fits, as for a system header, the
// caller's own folder comes back, which allowed() accepts.
QString FolderOrder::includedFolder(const QString &include, bool angled, const QString &path,
                                    const QString &fromFolder, bool *ambiguous) const
{
    *ambiguous = false;
    const QString here = QFileInfo(path).absolutePath();
    // Relative to the including file first, as the compiler looks for a quoted include.
    if (!angled && (include.startsWith(u"../") || include.startsWith(u"./") ||
                    QFileInfo::exists(here + u'/' + include))) {
        const QString folder = folderOfPath(here + u'/' + include);
        return folder.isEmpty() ? fromFolder : folder;
    }
    const qsizetype slash = include.indexOf(u'/');
    // A quoted path is judged by its first part alone. An angled one such as <high/High.h> must
    // also exist under the root, since another library may have a folder of the same name.
    if (slash > 0 && m_rank.contains(include.left(slash)) &&
        (!angled || QFileInfo::exists(m_root + u'/' + include)))
        return include.left(slash);
    const QStringList having = m_files.value(include);
    if (having.isEmpty() || having.contains(fromFolder))
        return fromFolder;
    *ambiguous = having.size() > 1;
    // For an ambiguous name scanCpp() reports the ambiguity instead of the order, so the folder
    // returned does not matter then.
    return having.first();
}

// Each finding carries the line on which the literal starts, even if the object stands further
// down in a raw string. A type that the user's own folder declares is taken to be that one.
void FolderOrder::reportTypesInQmlText(const QString &path, const QString &folder, qsizetype line,
                                       const QString &text, QStringList &out) const
{
    for (auto it = objectDeclaration().globalMatch(text); it.hasNext();) {
        const QString type = it.next().captured(1);
        const QStringList folders = typeFolders(type);
        if (folders.contains(folder))
            continue;
        for (const QString &used : folders)
            if (!allowed(folder, used))
                out << describe(path, line, type, folder, used);
    }
}

// Tests each literal for a module address, the module's root and a relative path, in that order,
// and takes the first that fits. The search for object declarations follows whether or not one
// did.
void FolderOrder::scanStrings(const QString &path, const QString &folder, bool qml,
                              QStringList &out,
                              const QList<QPair<qsizetype, QString>> &strings) const
{
    static const QRegularExpression climbing(QStringLiteral(R"(^(?:\.{1,2}/)+)"));
    const QString here = QFileInfo(path).absolutePath();
    const auto builtFromRoot = [&](qsizetype line, const QString &literal, const char *root) {
        out << QStringLiteral("%1:%2: \"%3\" builds an address from %4, which names no folder: "
                              "name the folder")
                   .arg(relative(path))
                   .arg(line)
                   .arg(literal, QLatin1String(root));
    };
    for (const auto &[line, literal] : strings) {
        QString used;
        if (const auto m = moduleAddress().match(literal); m.hasMatch()) {
            used = m_rank.contains(m.captured(1)) ? m.captured(1) : QString();
        } else if (moduleRoot().match(literal).hasMatch()) {
            builtFromRoot(line, literal, "the module's root");
        } else if (relativePath().match(literal).hasMatch()) {
            if (qml) {
                // Relative to the file: a path that climbs out of every folder names none.
                used = folderOfPath(here + u'/' + literal);
                // From low/X.qml, "../" is the source root and is refused; from low/controls/X.qml
                // the same text leads to low and passes.
                if (used.isEmpty())
                    builtFromRoot(line, literal, "the source root");
            } else {
                // Relative to an address (QUrl::resolved): the folder it climbs into.
                const QString rest = QString(literal).remove(climbing);
                const QString first = rest.section(u'/', 0, 0);
                if (rest.contains(u'/') && m_rank.contains(first))
                    used = first;
            }
        }
        if (!used.isEmpty() && !allowed(folder, used))
            out << describe(path, line, literal, folder, used);
        reportTypesInQmlText(path, folder, line, literal, out);
    }
}

void FolderOrder::scanCpp(const QString &path, const QString &folder, QStringList &out) const
{
    static const QRegularExpression include(
        QStringLiteral(R"re(^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>))re"));
    const QString text = readText(path);
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Matched on the raw lines, because lex() blanks a quoted name.
        const auto m = include.match(lines.at(i));
        if (!m.hasMatch())
            continue;
        const bool angled = m.captured(1).isEmpty();
        const QString name = angled ? m.captured(2) : m.captured(1);
        bool ambiguous = false;
        const QString used = includedFolder(name, angled, path, folder, &ambiguous);
        if (ambiguous)
            out << QStringLiteral("%1:%2: \"%3\" is in several folders: name its folder")
                       .arg(relative(path))
                       .arg(i + 1)
                       .arg(name);
        else if (!allowed(folder, used))
            out << describe(path, i + 1, name, folder, used);
    }
    // The includes' names were read above.
    QList<QPair<qsizetype, QString>> strings = lex(text, true).strings;
    // Otherwise an include of "../high/High.h" would be reported a second time, as a relative path
    // in a literal. Literals count lines from 1, the list from 0.
    strings.removeIf([&](const QPair<qsizetype, QString> &string) {
        return include.match(lines.value(string.first - 1)).hasMatch();
    });
    scanStrings(path, folder, false, out, strings);
}

// Collects the imports and inline components of the whole file first, since they decide what a
// name means. Then it goes through the blanked lines for names, and last through the literals for
// addresses.
void FolderOrder::scanQml(const QString &path, const QString &folder, QStringList &out) const
{
    static const QRegularExpression directoryImport(
        QStringLiteral(R"re(^\s*import\s+"([^"]*)"(?:\s+as\s+(\w+))?)re"));
    static const QRegularExpression moduleImport(
        QStringLiteral(R"(^\s*import\s+([\w.]+)(?:\s+[\d.]+)?(?:\s+as\s+(\w+))?)"));
    static const QRegularExpression inlineComponent(QStringLiteral(R"(\bcomponent\s+(\w+)\s*:)"));
    static const QRegularExpression name(
        QStringLiteral(R"((?<![\w.])([A-Z]\w*)(?:\s*\.\s*([A-Z]\w*))?)"));

    const QString text = readText(path);
    const Lexed lexed = lex(text, false);
    const QStringList raw = text.split(u'\n');
    const QStringList lines = lexed.code.split(u'\n');
    const QString here = QFileInfo(path).absolutePath();

    // What the imports bring: folders by alias, folders imported whole, the module's aliases.
    QHash<QString, QString> folderAliases;
    QStringList importedFolders;
    QSet<QString> moduleAliases;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).trimmed().startsWith(u"import "))
            continue;
        // The raw line is needed, as the path between the quotes is blank in `lines`. This only
        // records what the import brings; a forbidden path such as "../high" is reported by
        // scanStrings().
        if (const auto m = directoryImport.match(raw.at(i)); m.hasMatch()) {
            const auto a = moduleAddress().match(m.captured(1));
            QString imported =
                a.hasMatch() ? a.captured(1) : folderOfPath(here + u'/' + m.captured(1));
            if (imported.isEmpty())
                continue;
            if (m.captured(2).isEmpty())
                importedFolders << imported;
            else
                folderAliases.insert(m.captured(2), imported);
        } else if (const auto n = moduleImport.match(raw.at(i));
                   n.hasMatch() && n.captured(1) == u"Lanternfox" && !n.captured(2).isEmpty()) {
            // Without an alias the module's names stand bare and are looked up as such, so there
            // is nothing to record.
            moduleAliases.insert(n.captured(2));
        }
    }
    QSet<QString> local;
    for (auto it = inlineComponent.globalMatch(lexed.code); it.hasNext();)
        local.insert(it.next().captured(1));
    // Lower-case names stand for value types only where a type stands: a property's type, a
    // list's element, a function's parameter or result.
    static const QRegularExpression typePosition(QStringLiteral(
        R"(\bproperty\s+(?:list\s*<\s*)?([a-z]\w*)|\blist\s*<\s*([a-z]\w*)|\b\w+\s*:\s*([a-z]\w*)\s*[,)])"
        R"(|\)\s*:\s*([a-z]\w*)\s*\{)"));

    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).trimmed().startsWith(u"import "))
            continue;
        // New for each line: the same use twice on one line is reported once, on two lines twice.
        QSet<QString> seen;
        const auto report = [&](const QString &what, const QString &used) {
            if (allowed(folder, used) || seen.contains(what + u'@' + used))
                return;
            seen.insert(what + u'@' + used);
            out << describe(path, i + 1, what, folder, used);
        };
        for (auto it = typePosition.globalMatch(lines.at(i)); it.hasNext();) {
            const auto m = it.next();
            // One alternative matches at a time, so at most one of the four captures has text.
            const QString type = m.captured(1) + m.captured(2) + m.captured(3) + m.captured(4);
            if (!m_valueTypes.contains(type) || local.contains(type))
                continue;
            const QStringList candidates = typeFolders(type);
            if (!candidates.contains(folder))
                for (const QString &used : candidates)
                    report(type, used);
        }
        auto matches = name.globalMatch(lines.at(i));
        while (matches.hasNext()) {
            const auto m = matches.next();
            const QString first = m.captured(1);
            const QString second = m.captured(2);
            const QString qualified = second.isEmpty() ? first : first + u'.' + second;
            // The alias settles the folder without a lookup of the type: after importing "../high"
            // as Up, Up.HighView is a use of high.
            if (folderAliases.contains(first)) {
                report(qualified, folderAliases.value(first));
                continue;
            }
            if (moduleAliases.contains(first)) {
                for (const QString &used : typeFolders(second))
                    report(qualified, used);
                continue;
            }
            if (local.contains(first))
                continue;
            QStringList candidates = typeFolders(first);
            if (candidates.contains(folder))
                continue; // the file's own folder comes first
            // A name that several folders declare: a folder imported whole decides, or else
            // every one of them may be the one meant.
            QStringList imported;
            // If low and high both declare Twin, importing high's directory whole leaves high
            // alone. Without such an import both are put to the order.
            for (const QString &c : std::as_const(candidates))
                if (importedFolders.contains(c))
                    imported << c;
            for (const QString &used : imported.isEmpty() ? candidates : imported)
                report(first, used);
        }
    }
    scanStrings(path, folder, true, out, lexed.strings);
}

QStringList FolderOrder::violations() const
{
    QStringList out;
    for (const QString &folder : m_strayFolders)
        out << QStringLiteral("%1: a folder of no layer").arg(folder);
    QStringList names = m_types.keys();
    names.sort();
    for (const QString &type : std::as_const(names)) {
        if (typeFolders(type).size() < 2)
            continue;
        QStringList places;
        for (const Declaration &d : m_types.value(type))
            places << d.place;
        places.sort();
        out << QStringLiteral("%1: a type name declared in several folders (%2)")
                   .arg(type, places.join(u", "));
    }
    for (const auto &[path, folder] : m_sources) {
        QStringList found;
        if (path.endsWith(u".qml"))
            scanQml(path, folder, found);
        else
            scanCpp(path, folder, found);
        // In line order within a file, whatever kind of use each is.
        std::stable_sort(found.begin(), found.end(), [](const QString &a, const QString &b) {
            // In "low/Wrong.cpp:3: low uses ..." the second part is 3. The sort is stable, so uses
            // on one line stay in the order in which the scan found them.
            return a.section(u':', 1, 1).toInt() < b.section(u':', 1, 1).toInt();
        });
        out << found;
    }
    return out;
}
