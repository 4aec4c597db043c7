#include "FolderOrder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace {

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Comments and string literals become spaces, line breaks kept, so that line numbers hold and
// a type named in a text or a comment is no use of it.
QString codeOnly(const QString &text)
{
    QString out = text;
    enum {
        Code,
        Line,
        Block,
        Str
    } state = Code;
    QChar quote;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        switch (state) {
        case Code:
            if (c == u'/' && next == u'/') {
                state = Line;
                out[i] = u' ';
            } else if (c == u'/' && next == u'*') {
                state = Block;
                out[i] = u' ';
            } else if (c == u'"' || c == u'\'' || c == u'`') {
                state = Str;
                quote = c;
            }
            break;
        case Line:
            if (c == u'\n')
                state = Code;
            else
                out[i] = u' ';
            break;
        case Block:
            if (c == u'*' && next == u'/') {
                out[i] = u' ';
                out[i + 1] = u' ';
                ++i;
                state = Code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            break;
        case Str:
            if (c == u'\\' && next != u'\n') {
                out[i] = u' ';
                out[i + 1] = u' ';
                ++i;
            } else if (c == quote) {
                state = Code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            break;
        }
    }
    return out;
}

} // namespace

FolderOrder::FolderOrder(QString root, QList<QStringList> layers) : m_root(std::move(root))
{
    for (int i = 0; i < layers.size(); ++i)
        for (const QString &folder : layers.at(i))
            m_rank.insert(folder, i);
    indexFiles();
}

void FolderOrder::indexFiles()
{
    const QDir root(m_root);
    const QStringList folders = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    static const QRegularExpression registration(QStringLiteral(
        R"((?<!enum )\b(class|struct|namespace)\s+(\w+)|\bQML_NAMED_ELEMENT\s*\(\s*(\w+)\s*\))"
        R"(|\b(QML_ELEMENT|QML_SINGLETON|QML_UNCREATABLE|QML_ANONYMOUS)\b)"));
    for (const QString &folder : folders) {
        if (!m_rank.contains(folder)) {
            m_strayFolders << folder;
            continue;
        }
        const QDir dir(root.filePath(folder));
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            m_files[dir.relativeFilePath(path)] << folder;
            if (path.endsWith(u".qml")) {
                m_types.insert(QFileInfo(path).completeBaseName(), folder);
                m_sources.append({path, folder});
            } else if (path.endsWith(u".h") || path.endsWith(u".cpp")) {
                m_sources.append({path, folder});
            }
            if (!path.endsWith(u".h"))
                continue;
            // A registration macro names the class it stands in: the last one declared before it.
            QString lastClass;
            auto matches = registration.globalMatch(codeOnly(readText(path)));
            while (matches.hasNext()) {
                const auto m = matches.next();
                if (!m.captured(2).isEmpty())
                    lastClass = m.captured(2);
                else if (!m.captured(3).isEmpty())
                    m_types.insert(m.captured(3), folder);
                else if (!lastClass.isEmpty() && m.captured(4) != u"QML_ANONYMOUS")
                    m_types.insert(lastClass, folder);
            }
        }
    }
    std::sort(m_sources.begin(), m_sources.end());
}

bool FolderOrder::allowed(const QString &user, const QString &used) const
{
    return user == used || m_rank.value(used) < m_rank.value(user);
}

QString FolderOrder::describe(const QString &path, qsizetype line, const QString &what,
                              const QString &user, const QString &used) const
{
    return QStringLiteral("%1:%2: %3 uses %4 (folder %5), which is not below %3")
        .arg(QDir(m_root).relativeFilePath(path))
        .arg(line)
        .arg(user, what, used);
}

QString FolderOrder::includedFolder(const QString &include, const QString &fromFolder,
                                    bool *ambiguous) const
{
    *ambiguous = false;
    const qsizetype slash = include.indexOf(u'/');
    if (slash > 0 && m_rank.contains(include.left(slash)))
        return include.left(slash);
    const QStringList having = m_files.value(include);
    if (having.isEmpty() || having.contains(fromFolder))
        return fromFolder;
    *ambiguous = having.size() > 1;
    return having.first();
}

void FolderOrder::scanCpp(const QString &path, const QString &folder, QStringList &out) const
{
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    const QStringList lines = readText(path).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto m = include.match(lines.at(i));
        if (!m.hasMatch())
            continue;
        bool ambiguous = false;
        const QString used = includedFolder(m.captured(1), folder, &ambiguous);
        if (ambiguous)
            out << QStringLiteral("%1:%2: \"%3\" is in several folders: name its folder")
                       .arg(QDir(m_root).relativeFilePath(path))
                       .arg(i + 1)
                       .arg(m.captured(1));
        else if (!allowed(folder, used))
            out << describe(path, i + 1, m.captured(1), folder, used);
    }
}

void FolderOrder::scanQml(const QString &path, const QString &folder, QStringList &out) const
{
    static const QRegularExpression name(QStringLiteral(R"((?<![\w.])([A-Z]\w*))"));
    const QStringList lines = codeOnly(readText(path)).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).trimmed().startsWith(u"import "))
            continue;
        QSet<QString> seen;
        auto matches = name.globalMatch(lines.at(i));
        while (matches.hasNext()) {
            const QString type = matches.next().captured(1);
            const auto found = m_types.constFind(type);
            if (found == m_types.cend() || seen.contains(type))
                continue;
            seen.insert(type);
            if (!allowed(folder, *found))
                out << describe(path, i + 1, type, folder, *found);
        }
    }
}

QStringList FolderOrder::violations() const
{
    QStringList out;
    for (const QString &folder : m_strayFolders)
        out << QStringLiteral("%1: a folder of no layer").arg(folder);
    for (const auto &[path, folder] : m_sources) {
        if (path.endsWith(u".qml"))
            scanQml(path, folder, out);
        else
            scanCpp(path, folder, out);
    }
    return out;
}
