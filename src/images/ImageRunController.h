#pragma once

#include "ImageGenerationError.h"
#include "backend/StreamedAnswer.h"

#include <QObject>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

class ClockTimers;
class ImageGenerationClient;
class ImageGenerationState;
class MainViewModel;

// The image screen's run: the data-retention consent, Generate and Stop, and the prompt's
// one-shot enhancement. It writes into its ImageGenerationState, the store and the consent
// flags of MainViewModel. Main thread only.
class ImageRunController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the image screen's controller")
    Q_PROPERTY(bool canEnhance READ canEnhance NOTIFY formChanged)
    Q_PROPERTY(bool canClearPrompt READ canClearPrompt NOTIFY formChanged)

public:
    static constexpr const char *enhanceModel = "dudava-sonnet-4-6";
    static constexpr const char *enhanceInstruction =
        "Rewrite this image-generation prompt so it is vivid, specific, and directly useful for "
        "an image-to-image generation model.\nPreserve the user's intent. Return only the "
        "enhanced prompt text.\n\nPrompt:\n";

    // An empty enhanceSocketURL means the chat endpoint; no clock, the system's (it must
    // outlive this).
    ImageRunController(ImageGenerationState *state, MainViewModel *main,
                       ImageGenerationClient *client, const QString &enhanceSocketURL,
                       ClockTimers *clock = nullptr, QObject *parent = nullptr);

    Q_INVOKABLE void attemptGenerateImage();
    void generateImage();
    Q_INVOKABLE void stopGeneration();

    // Rewrites the prompt once through the chat backend, on a connection of its own; the
    // answer replaces the prompt. It ends with the answer, an error, the connection's end, an
    // answer past the limit, or a minute without any event (each event starts the minute
    // again, so an answer still coming is never cut).
    Q_INVOKABLE void enhancePrompt();
    void finishPromptEnhancement();

    bool canEnhance() const;
    bool canClearPrompt() const;

signals:
    // A run stored and opened its item.
    void generationSucceeded(const QUuid &id);
    void formChanged();

private:
    static constexpr const char *enhancementFailedText =
        "Prompt enhancement failed. Please try again.";

    bool askForConsent();
    void onRunFailed(quint64 token, const ImageGenerationError &error);
    void wireEnhancement();
    void failPromptEnhancement(const QString &error);

    ImageGenerationState *m_state;
    MainViewModel *m_main;
    ImageGenerationClient *m_client;
    ClockTimers *m_clock;
    QString m_enhanceSocketURL;

    // Only the current run writes shared state; a stopped run's late return is dropped.
    quint64 m_runToken = 0;
    StreamedAnswer *m_enhancement;
    QString m_enhancedText; // the instruction and the prompt being rewritten
};
