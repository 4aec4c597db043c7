#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The open, save and folder panels of the image screen, modal, behind one interface that
// tests replace.
class ImageGenerationPanels {
public:
    virtual ~ImageGenerationPanels() = default;

    // Several image files; an empty list when cancelled.
    virtual QStringList chooseImageFiles() = 0;
    // A file for one image, proposing proposedName; PNG and JPEG offered.
    virtual std::optional<QString> chooseSaveFile(const QString &proposedName) = 0;
    // One folder, with these (already looked up) title and button texts.
    virtual std::optional<QString> chooseFolder(const QString &title, const QString &button) = 0;

    static std::shared_ptr<ImageGenerationPanels> shared();
    // nullptr restores the desktop's panels.
    static void setShared(std::shared_ptr<ImageGenerationPanels> panels);
};

// The desktop's own dialogs, through Qt Widgets.
class DesktopImageGenerationPanels : public ImageGenerationPanels {
public:
    QStringList chooseImageFiles() override;
    std::optional<QString> chooseSaveFile(const QString &proposedName) override;
    std::optional<QString> chooseFolder(const QString &title, const QString &button) override;
};
