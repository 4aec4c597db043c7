/*
 * Runs the image screen's open, save and folder dialogs and keeps the one shared object through
 * which they are reached. shared() fills an empty slot with the desktop version, so
 * setShared(nullptr) only empties it and the next shared() builds a new object. Each chooser sets
 * up a fresh dialog, blocks in exec() and turns a cancel into an empty list or nullopt. The slot
 * has no lock, and the dialogs need the GUI thread.
 */
#include "ImageGenerationPanels.h"

#include <QFileDialog>
#include <QImageReader>
#include <QStandardPaths>

namespace {

// Returned by reference so that shared() and setShared() work on the same slot; it starts out
// empty.
std::shared_ptr<ImageGenerationPanels> &instance()
{
    static std::shared_ptr<ImageGenerationPanels> panels;
    return panels;
}

} // namespace

std::shared_ptr<ImageGenerationPanels> ImageGenerationPanels::shared()
{
    if (!instance())
        instance() = std::make_shared<DesktopImageGenerationPanels>();
    return instance();
}

void ImageGenerationPanels::setShared(std::shared_ptr<ImageGenerationPanels> panels)
{
    instance() = std::move(panels);
}

QStringList DesktopImageGenerationPanels::chooseImageFiles()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    // Added whatever the installed image plugins report, so these files can be picked even when Qt
    // lists no reader for them.
    patterns << QStringLiteral("*.heic") << QStringLiteral("*.heif");
    QFileDialog dialog;
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // Qt takes the patterns from inside the parentheses, as in "(*.bmp *.png)".
    dialog.setNameFilter(QStringLiteral("(") + patterns.join(QLatin1Char(' ')) +
                         QStringLiteral(")"));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

std::optional<QString> DesktopImageGenerationPanels::chooseSaveFile(const QString &proposedName)
{
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("PNG (*.png)"), QStringLiteral("JPEG (*.jpg *.jpeg)")});
    dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    // Comes after setDirectory because a bare file name is resolved against the dialog's current
    // directory.
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> DesktopImageGenerationPanels::chooseFolder(const QString &title,
                                                                  const QString &button)
{
    QFileDialog dialog;
    dialog.setWindowTitle(title);
    dialog.setLabelText(QFileDialog::Accept, button);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}
