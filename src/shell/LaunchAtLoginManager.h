#pragma once

#include <QString>
#include <memory>

class FileWriter;

// Makes the program start when the user logs in, through an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/<application id>.desktop). The entry counts as on while the
// file exists and is neither hidden nor disabled.
class LaunchAtLoginManager {
public:
    static LaunchAtLoginManager &shared();

    // writer: how the entry is written (atomically); program: the executable the entry starts.
    LaunchAtLoginManager(std::shared_ptr<FileWriter> writer, QString programPath);

    // Leaves the entry in the wanted state without touching one already in it. True when the
    // entry is (or already was) in that state, false when it could not be changed.
    bool setEnabled(bool enabled);
    bool isEnabled() const;

    QString entryPath() const;
    QString programPath() const { return m_programPath; }
    // The text of the entry this manager writes.
    QByteArray entryContents() const;

    // Quotes one argument for an Exec key as the Desktop Entry rules require, including the
    // escaping of the string value itself.
    static QString quoteExecArgument(const QString &argument);

    // Tests: the writer and program path the shared instance uses; none restores the defaults.
    static void setSharedForTesting(std::shared_ptr<FileWriter> writer, QString programPath = {});

private:
    std::shared_ptr<FileWriter> m_writer;
    QString m_programPath;
};
