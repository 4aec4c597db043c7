/*
 * Finds a module's library in the search folders, loads it and asks its exported function for the
 * interface object. entry() keeps the outcome, found or failed, until setSearchFolders() raises
 * the generation counter that every module compares with its own. The folder list has its own
 * mutex, taken while entry() holds the module's.
 */
#include "FeatureModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <atomic>

namespace {

using EntryFunction = void *(*)(const char *interfaceName);

QMutex foldersMutex;
QStringList chosenFolders;
std::atomic<int> generation = 0;

} // namespace

QStringList FeatureModule::defaultFoldersFor(const QString &programFolder)
{
    QStringList folders;
    if (!programFolder.isEmpty()) {
        folders << programFolder;
        folders << QDir::cleanPath(programFolder + QLatin1Char('/') +
                                   QStringLiteral(LANTERNFOX_INSTALLED_MODULE_DIR));
    }
    // Tests and benchmarks run from their own folders of the build tree. A program run from
    // elsewhere (installed, a release folder) never loads code from where it was built.
    const QString buildModules = QStringLiteral(LANTERNFOX_BUILD_MODULE_DIR);
    const QString buildRoot = QDir::cleanPath(buildModules + QStringLiteral("/../.."));
    // The added slash keeps sibling folders out: with a root of /b, /b/tests matches and
    // /b-old/tests does not.
    if (QDir::cleanPath(programFolder).startsWith(buildRoot + QLatin1Char('/')))
        folders << buildModules;
    folders.removeDuplicates();
    return folders;
}

namespace {} // namespace

FeatureModule::FeatureModule(const char *name, const char *interfaceName)
    : m_name(name), m_interfaceName(interfaceName)
{}

QStringList FeatureModule::searchFolders()
{
    QMutexLocker lock(&foldersMutex);
    return chosenFolders.isEmpty() ? defaultFoldersFor(QCoreApplication::applicationDirPath())
                                   : chosenFolders;
}

void FeatureModule::setSearchFolders(const QStringList &folders)
{
    QMutexLocker lock(&foldersMutex);
    chosenFolders = folders;
    ++generation;
}

void *FeatureModule::entry()
{
    QMutexLocker lock(&m_mutex);
    if (m_generation == generation)
        return m_entry;
    // Recorded before the search, so a failure is remembered too and not retried at each call.
    // Taking it before the folders are read also means that a change in between causes another
    // lookup at the next call, not a missed one.
    m_generation = generation;
    m_entry = nullptr;
    m_error.clear();
    const QString fileName = QStringLiteral("lib%1.so").arg(QString::fromLatin1(m_name));
    const QStringList folders = searchFolders();
    QString path;
    for (const QString &folder : folders) {
        const QString candidate = QDir(folder).filePath(fileName);
        if (QFileInfo(candidate).isFile()) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) {
        m_error = QStringLiteral("%1 was not found in %2")
                      .arg(fileName, folders.join(QStringLiteral(", ")));
        return nullptr;
    }
    // Never unloaded: what it made may outlive every user of this object.
    QLibrary library(path);
    // The first file found decides: when it does not load, later folders are not tried.
    if (!library.load()) {
        m_error = library.errorString();
        return nullptr;
    }
    const auto function =
        reinterpret_cast<EntryFunction>(library.resolve("lanternfox_module_entry"));
    void *found = function ? function(m_interfaceName) : nullptr;
    if (!found) {
        // A missing symbol and an interface name or version the module does not answer to both end
        // here.
        m_error = QStringLiteral("%1 does not provide %2")
                      .arg(path, QString::fromLatin1(m_interfaceName));
        return nullptr;
    }
    m_entry = found;
    return m_entry;
}

QString FeatureModule::error()
{
    // Makes sure a lookup has happened, which may load the library. It must come before the lock,
    // since entry() takes the same non-recursive mutex.
    entry();
    QMutexLocker lock(&m_mutex);
    return m_error;
}
