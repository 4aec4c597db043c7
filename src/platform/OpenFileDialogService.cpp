/*
 * Keeps one replaceable file-opening service in a shared slot and implements the desktop's version
 * with a modal QFileDialog that remembers its last folder.
 */
#include "OpenFileDialogService.h"

#include "core/SharedSlot.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

using Slot = std::shared_ptr<OpenFileDialogService>;

} // namespace

std::shared_ptr<OpenFileDialogService> OpenFileDialogService::shared()
{
    return sharedSlot<Slot>([] { return std::make_shared<DesktopOpenFileDialogService>(); });
}

void OpenFileDialogService::setShared(std::shared_ptr<OpenFileDialogService> service)
{
    sharedSlot<Slot>() = std::move(service);
}

std::optional<QString> DesktopOpenFileDialogService::chooseFile(const QStringList &nameFilters)
{
    // The first dialog starts in the home folder, later ones where the last file was chosen.
    QFileDialog dialog(nullptr, QString(),
                       m_lastFolder.isEmpty() ? QDir::homePath() : m_lastFolder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(nameFilters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    // Reached only after an accepted answer, so cancelling keeps the old folder. Choosing
    // /home/a/x.png stores /home/a.
    m_lastFolder = QFileInfo(path).absolutePath();
    return path;
}
