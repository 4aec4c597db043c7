#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

// A library that only one feature needs (PDF reading, HEIF decoding, speech, unpacking updates,
// the microphone), kept out of the program so that its libraries are not loaded at start. It is
// loaded by the first use of its feature, from the program's folder, the install's library
// folder or (for a program run from it) the build tree, and never unloaded. Every module exports
// `void *lanternfox_module_entry(const char *interfaceName)`, which answers its one interface by
// name and version. Safe to use from any thread.
class FeatureModule {
public:
    // name: the library's name without "lib" and ".so" ("lanternfox-pdf"); interfaceName: what
    // the module's entry must answer to ("PdfReader/1").
    FeatureModule(const char *name, const char *interfaceName);
    FeatureModule(const FeatureModule &) = delete;
    FeatureModule &operator=(const FeatureModule &) = delete;

    // The module's interface object; null when the module cannot be loaded, with error() saying
    // why.
    void *entry();
    template <class Interface> Interface *entryAs() { return static_cast<Interface *>(entry()); }
    QString error();

    // Where modules are looked for, first match wins.
    static QStringList searchFolders();
    // Replaces the folders (an empty list restores the defaults); modules already loaded are
    // looked up again at their next use. For tests of a missing module.
    static void setSearchFolders(const QStringList &folders);
    // The folders a program in programFolder looks in: its own, the install's library folder,
    // and the build tree only when the program runs from inside it.
    static QStringList defaultFoldersFor(const QString &programFolder);

private:
    const char *m_name;
    const char *m_interfaceName;
    QMutex m_mutex;
    int m_generation = -1; // of the search folders this module was last looked up in
    void *m_entry = nullptr;
    QString m_error;
};
