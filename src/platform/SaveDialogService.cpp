/*
 * Keeps one replaceable save service in a shared slot and implements the desktop's version with a
 * modal QFileDialog. Each dialog is built afresh from the suggested name and the allowed
 * extensions. Only the last folder carries over from one dialog to the next.
 */
#include "SaveDialogService.h"
#include "core/SharedSlot.h"
#include "platform/PlatformLogging.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace {

using Slot = std::shared_ptr<SaveDialogService>;

// Takes the first folder that exists: the last one used, then the user's documents, then home. The
// last folder is checked again because it may have been deleted or unmounted since.
QString startFolder(const QString &lastFolder)
{
    if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir())
        return lastFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

} // namespace

std::shared_ptr<SaveDialogService> SaveDialogService::shared()
{
    return sharedSlot<Slot>([] { return std::make_shared<DesktopSaveDialogService>(); });
}

void SaveDialogService::setShared(std::shared_ptr<SaveDialogService> service)
{
    sharedSlot<Slot>() = std::move(service);
}

QStringList DesktopSaveDialogService::nameFilters(const QStringList &allowedExtensions)
{
    QMimeDatabase mimeDatabase;
    QStringList filters;
    for (const QString &extension : allowedExtensions) {
        // Matches by extension alone, so the made-up file name needn't exist on disk.
        const QMimeType type = mimeDatabase.mimeTypeForFile(QStringLiteral("file.") + extension,
                                                            QMimeDatabase::MatchExtension);
        // An extension unknown to the MIME database yields the default type, whose description
        // would say nothing useful. The upper-case extension stands in for it: "xyz" becomes "XYZ
        // (*.xyz)".
        QString name = type.isDefault() ? QString() : type.comment();
        if (name.isEmpty())
            name = extension.toUpper();
        filters.append(QStringLiteral("%1 (*.%2)").arg(name, extension));
    }
    return filters;
}

std::optional<QString>
DesktopSaveDialogService::chooseSaveLocation(const QString &suggestedFileName,
                                             const QStringList &allowedExtensions)
{
    // Widgets abort the process without a QApplication; a GUI-less caller gets no location.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qCWarning(lcPlatform, "The save dialog needs a QApplication.");
        return std::nullopt;
    }

    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(startFolder(m_lastFolder));
    // With no extensions given, the dialog sets no filter and adds no suffix.
    if (!allowedExtensions.isEmpty()) {
        dialog.setNameFilters(nameFilters(allowedExtensions));
        // A name typed without an extension gets the preferred one.
        dialog.setDefaultSuffix(allowedExtensions.first());
    }
    dialog.selectFile(suggestedFileName);

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    const QString path = QFileInfo(chosen.first()).absoluteFilePath();
    // Stored only for an accepted answer; a cancelled dialog leaves the next starting folder as it
    // was.
    m_lastFolder = QFileInfo(path).absolutePath();
    return path;
}
