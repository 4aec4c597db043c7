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

QStringList defaultFolders()
{
    QStringList folders;
    const QString programFolder = QCoreApplication::applicationDirPath();
    if (!programFolder.isEmpty()) {
        folders << programFolder;
        folders << QDir::cleanPath(programFolder + QLatin1Char('/') +
                                   QStringLiteral(LANTERNFOX_INSTALLED_MODULE_DIR));
    }
    // Tests and benchmarks run from their own folders of the build tree.
    folders << QStringLiteral(LANTERNFOX_BUILD_MODULE_DIR);
    folders.removeDuplicates();
    return folders;
}

} // namespace

FeatureModule::FeatureModule(const char *name, const char *interfaceName)
    : m_name(name), m_interfaceName(interfaceName)
{}

QStringList FeatureModule::searchFolders()
{
    QMutexLocker lock(&foldersMutex);
    return chosenFolders.isEmpty() ? defaultFolders() : chosenFolders;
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
    if (!library.load()) {
        m_error = library.errorString();
        return nullptr;
    }
    const auto function =
        reinterpret_cast<EntryFunction>(library.resolve("lanternfox_module_entry"));
    void *found = function ? function(m_interfaceName) : nullptr;
    if (!found) {
        m_error = QStringLiteral("%1 does not provide %2")
                      .arg(path, QString::fromLatin1(m_interfaceName));
        return nullptr;
    }
    m_entry = found;
    return m_entry;
}

QString FeatureModule::error()
{
    entry();
    QMutexLocker lock(&m_mutex);
    return m_error;
}
