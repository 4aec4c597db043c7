#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// Asks the user where to save a file. One shared instance serves every export of the app;
// tests replace it with a scripted one.
class SaveDialogService {
public:
    virtual ~SaveDialogService() = default;

    // Shows a modal save dialog that proposes suggestedFileName and offers only the given
    // extensions (without dots, the first one preferred); folders may be created in it.
    // Blocks until the user answers. The chosen absolute path, or none when the user cancels.
    virtual std::optional<QString> chooseSaveLocation(const QString &suggestedFileName,
                                                      const QStringList &allowedExtensions) = 0;

    // The service in use: the desktop's dialog unless replaced.
    static std::shared_ptr<SaveDialogService> shared();
    // Replaces the shared service; nullptr restores the desktop's dialog.
    static void setShared(std::shared_ptr<SaveDialogService> service);
};

// The desktop's own save dialog, through Qt Widgets; needs a QApplication.
class DesktopSaveDialogService : public SaveDialogService {
public:
    std::optional<QString> chooseSaveLocation(const QString &suggestedFileName,
                                              const QStringList &allowedExtensions) override;

    // One name filter per extension, named by the desktop's file type for it,
    // e.g. "PDF document (*.pdf)".
    static QStringList nameFilters(const QStringList &allowedExtensions);

private:
    // The folder of the last answer in this run, where the next dialog starts.
    QString m_lastFolder;
};
