#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// Asks the user for one file to open. One shared instance serves the whole app; tests replace
// it with a scripted one.
class OpenFileDialogService {
public:
    virtual ~OpenFileDialogService() = default;

    // Shows a modal dialog for one existing file matching one of the name filters
    // (e.g. "Images (*.png *.jpg)"). Blocks until the user answers. The chosen absolute path,
    // or none when the user cancels.
    virtual std::optional<QString> chooseFile(const QStringList &nameFilters) = 0;

    // The service in use: the desktop's dialog unless replaced.
    static std::shared_ptr<OpenFileDialogService> shared();
    // Replaces the shared service; nullptr restores the desktop's dialog.
    static void setShared(std::shared_ptr<OpenFileDialogService> service);
};

// The desktop's own open dialog, through Qt Widgets; needs a QApplication.
class DesktopOpenFileDialogService : public OpenFileDialogService {
public:
    std::optional<QString> chooseFile(const QStringList &nameFilters) override;

private:
    QString m_lastFolder;
};
