#include "OpenFileDialogService.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

std::shared_ptr<OpenFileDialogService> &sharedSlot()
{
    static std::shared_ptr<OpenFileDialogService> service;
    return service;
}

} // namespace

std::shared_ptr<OpenFileDialogService> OpenFileDialogService::shared()
{
    std::shared_ptr<OpenFileDialogService> &slot = sharedSlot();
    if (!slot)
        slot = std::make_shared<DesktopOpenFileDialogService>();
    return slot;
}

void OpenFileDialogService::setShared(std::shared_ptr<OpenFileDialogService> service)
{
    sharedSlot() = std::move(service);
}

std::optional<QString> DesktopOpenFileDialogService::chooseFile(const QStringList &nameFilters)
{
    QFileDialog dialog(nullptr, QString(),
                       m_lastFolder.isEmpty() ? QDir::homePath() : m_lastFolder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(nameFilters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    m_lastFolder = QFileInfo(path).absolutePath();
    return path;
}
