#pragma once

#include "artifacts/ArtifactCategory.h"
#include "artifacts/ArtifactOptionGroup.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// One tool of the fixed catalogue: what the sidebar and the workspace show and the instruction
// every run of it sends. The catalogue is compiled in; nothing of it is stored or configured.
struct ArtifactTool {
    QString id;
    QString title;
    QString subtitle;
    ArtifactCategory::Value category = ArtifactCategory::Code;
    QString inputPlaceholder;
    QString instructionPlaceholder;
    QString sampleInput;
    bool supportsUpload = false;
    bool hasInstructionField = false;
    QList<ArtifactOptionGroup> optionGroups;
    QString systemInstruction;

    bool operator==(const ArtifactTool &other) const = default;

    static inline const QString base64EncoderID = QStringLiteral("base64-encoder");
    static inline const QString base64DecoderID = QStringLiteral("base64-decoder");

    static const ArtifactOptionGroup &languageGroup();
    static const ArtifactOptionGroup &codeFormatGroup();
    static const ArtifactOptionGroup &targetLanguageGroup();
    static const ArtifactOptionGroup &jsonConstraintGroup();
    static const ArtifactOptionGroup &jsonFormatGroup();

    // The sixteen tools in display order: ten of Code, then six of Data.
    static const QList<ArtifactTool> &allTools();
    // Code Generator.
    static const ArtifactTool &defaultTool();
    static std::optional<ArtifactTool> find(const QString &id);

    // For QML: id, title, subtitle, category (raw), inputPlaceholder, instructionPlaceholder,
    // hasInstructionField, optionGroups (maps of ArtifactOptionGroup::toVariantMap).
    QVariantMap toVariantMap() const;
};

size_t qHash(const ArtifactTool &tool, size_t seed = 0);
