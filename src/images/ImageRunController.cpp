/*
 * Turns the form held in the shared state into a stored gallery item, and rewrites its prompt on
 * request. A generation passes the consent check, uploads the references, then asks for the image,
 * each network step started by the signal of the one before; the finished handler builds the item,
 * saves it and selects it. The enhancement runs over one reused StreamedAnswer, whose ending
 * either replaces the prompt, sets an error or just releases the form. The generating and
 * enhancing flags in the state keep the two from starting over each other, and a run token sorts
 * out late signals.
 */
#include "ImageRunController.h"

#include "ImageGenerationAPI.h"
#include "ImageGenerationClient.h"
#include "ImageGenerationState.h"
#include "ImagesLogging.h"
#include "backend/AESEncryption.h"
#include "backend/AnalyticsManager.h"
#include "backend/WebSocketService.h"
#include "core/WSRequestMessage.h"
#include "core/WSRequestPayload.h"
#include "platform/ClockTimers.h"
#include "reviews/MilestoneReviewManager.h"
#include "reviews/ReviewRequester.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "store/ImageGenerationDataService.h"

namespace {

QString localized(const char *english)
{
    return LanguageHandler::localized(QString::fromUtf8(english));
}

// The run's task handle: its network work and the references' URLs once uploaded.
class GenerationTask : public QObject {
public:
    using QObject::QObject;
    // Becomes null when the run is deleted, so generateImage() and stopGeneration() test it before
    // cancelling.
    QPointer<ImageGenerationRun> run;
};

} // namespace

ImageRunController::ImageRunController(ImageGenerationState *state, MainViewModel *main,
                                       ImageGenerationClient *client,
                                       const QString &enhanceSocketURL, ClockTimers *clock,
                                       QObject *parent)
    : QObject(parent), m_state(state), m_main(main), m_client(client),
      m_clock(clock ? clock : &ClockTimers::system()),
      m_enhanceSocketURL(enhanceSocketURL.isEmpty() ? WebSocketService::chatEndpointAddress()
                                                    : enhanceSocketURL),
      m_enhancement(new StreamedAnswer({}, this))
{
    wireEnhancement();
    // canEnhance() and canClearPrompt() read just these three values; a further value read there
    // needs its signal here, or QML bindings go stale.
    for (const auto signal : {&ImageGenerationState::imageGenerationPromptChanged,
                              &ImageGenerationState::imageGenerationIsEnhancingPromptChanged,
                              &ImageGenerationState::imageGenerationIsGeneratingChanged})
        connect(m_state, signal, this, &ImageRunController::formChanged);
}

// True means the caller must give up this press, because the alert is being shown instead. Without
// a MainViewModel nothing is asked.
bool ImageRunController::askForConsent()
{
    if (!m_main || m_main->preferences()->hasAcknowledgedDataRetention())
        return false;
    m_main->setShouldSendPendingMessageAfterDataRetention(false);
    m_main->setShowDataRetentionAlert(true);
    return true;
}

void ImageRunController::attemptGenerateImage()
{
    if (askForConsent())
        return;
    if (m_state->imageGenerationPrompt().trimmed().isEmpty()) {
        m_state->setImageGenerationError(localized("Enter a prompt before generating."));
        return;
    }
    generateImage();
}

// Does not ask for consent; attemptGenerateImage() does that first. The early returns leave the
// previous task and the token as they were.
void ImageRunController::generateImage()
{
    if (m_state->imageGenerationIsGenerating() || m_state->imageGenerationIsEnhancingPrompt())
        return;
    const QString prompt = m_state->imageGenerationPrompt().trimmed();
    if (prompt.isEmpty()) {
        m_state->setImageGenerationError(localized("Enter a prompt before generating."));
        return;
    }
    m_state->setImageGenerationIsGenerating(true);
    m_state->setImageGenerationError(std::nullopt);
    // The cast relies on the state's task slot holding either null or a GenerationTask. Cancelling
    // here also stops the old run's upload handler, which checks isCancelled() and not the token.
    if (auto *previous = static_cast<GenerationTask *>(m_state->imageGenerationTask());
        previous && previous->run)
        previous->run->cancel();

    // References, style and prompt are copied now and captured by value, so edits made in the form
    // during the run do not alter the stored item.
    const QList<ReferenceImage> references = m_state->imageGenerationReferenceImages();
    const std::optional<ImageStyle::Value> style = m_state->imageGenerationSelectedStyle();
    const QString styledPrompt = ImageGenerationAPI::promptByAppendingStyle(prompt, style);
    // Marks the run that may write results. If run 1 is stopped and run 2 started, the token is 2;
    // a late failure of run 1 arrives with 1 and cannot clear the flag of run 2.
    const quint64 token = ++m_runToken;

    auto *task = new GenerationTask;
    auto *run = m_client->createRun(task);
    task->run = run;
    m_state->setImageGenerationTask(task);

    connect(run, &ImageGenerationRun::failed, this,
            [this, token](const ImageGenerationError &error) { onRunFailed(token, error); });
    connect(run, &ImageGenerationRun::uploaded, this,
            [this, run, styledPrompt](const QStringList &urls) {
                if (run->isCancelled())
                    return;
                // Kept on the run itself, because the finished handler needs the URLs again to
                // fill in the references' public addresses.
                run->setProperty("publicURLs", urls);
                run->generateImage(styledPrompt, urls);
            });
    connect(run, &ImageGenerationRun::finished, this,
            [this, token, run, references, style, prompt,
             styledPrompt](const ImageGenerationResult &result) {
                // Both tests are needed: stopGeneration() cancels without changing the token, so
                // the token alone would let a stopped run store its item.
                if (run->isCancelled() || token != m_runToken)
                    return;
                const QStringList urls = run->property("publicURLs").toStringList();
                GalleryImage item;
                item.prompt = styledPrompt;
                item.originalPrompt = prompt;
                item.style = style;
                item.hasReferences = !references.isEmpty();
                item.outputURL = result.outputURL;
                for (int i = 0; i < references.size(); ++i) {
                    GalleryReferenceImage reference;
                    reference.localURL = references.at(i).fileURL;
                    // References and URLs are paired by position. With three references and two
                    // URLs, the third keeps its local file and gets no public URL.
                    if (i < urls.size())
                        reference.publicURL = urls.at(i);
                    reference.image = references.at(i).image;
                    item.referenceImages.append(reference);
                }
                item.createdAt = QDateTime::fromMSecsSinceEpoch(m_clock->nowMSecs(), Qt::UTC);
                item.generationID = result.id;
                item.generationStatus = result.status;
                item.generationTime = result.generationTime;
                item.fetchResultURL = result.fetchResultURL;

                QList<GalleryImage> gallery = m_state->imageGenerationGalleryItems();
                gallery.prepend(item);
                m_state->setImageGenerationGalleryItems(gallery);
                ImageGenerationDataService().save(item.persistedRecord());
                m_state->setImageGenerationSelectedOutput(item);
                if (m_main)
                    m_main->preferences()->setImageGenerationQueriesCount(
                        m_main->preferences()->imageGenerationQueriesCount() + 1);
                // Cleared after the gallery and the selection are set, so whoever reacts to the
                // flag already finds the new item in the state.
                m_state->setImageGenerationIsGenerating(false);
                qCInfo(lcImages) << "generation stored";
                ReviewRequester::requestOnEvenQuery();
                MilestoneReviewManager::recordAction();
                emit generationSucceeded(item.id);
            });
    // Started last, with the handlers connected, so that even a signal emitted during this call is
    // handled.
    run->uploadImages(references);
}

// A cancellation ends the run without an error text; other failures show their description.
void ImageRunController::onRunFailed(quint64 token, const ImageGenerationError &error)
{
    if (token != m_runToken)
        return;
    m_state->setImageGenerationIsGenerating(false);
    if (!error.isCancellation())
        m_state->setImageGenerationError(error.localizedDescription());
}

// Frees the form at once instead of waiting for the run to report back. The token stays the same,
// so a failure signal that follows still passes onRunFailed(), where a cancellation adds no error.
void ImageRunController::stopGeneration()
{
    if (auto *task = static_cast<GenerationTask *>(m_state->imageGenerationTask());
        task && task->run)
        task->run->cancel();
    m_state->setImageGenerationIsGenerating(false);
}

// --- enhancement --------------------------------------------------------------------------

void ImageRunController::enhancePrompt()
{
    if (askForConsent())
        return;
    const QString prompt = m_state->imageGenerationPrompt().trimmed();
    if (prompt.isEmpty())
        return;
    if (m_state->imageGenerationIsEnhancingPrompt() || m_state->imageGenerationIsGenerating())
        return;
    // Set before the encryption check, whose failure path clears it again through
    // finishPromptEnhancement().
    m_state->setImageGenerationIsEnhancingPrompt(true);
    // Edits made in the field after the press are not sent.
    m_enhancedText = QString::fromLatin1(enhanceInstruction) + prompt;
    // The connection would drop what it cannot encrypt without a word: say so now rather than
    // wait out the silence.
    if (!AESEncryption::shared().encrypt(m_enhancedText))
        return failPromptEnhancement(localized(enhancementFailedText));
    m_enhancement->start(m_enhanceSocketURL);
    m_state->setImageGenerationPromptEnhanceSocket(m_enhancement->socket());
}

// Called once, from the constructor; each later start() uses these rules and handlers again.
void ImageRunController::wireEnhancement()
{
    StreamedAnswer::Rules rules;
    rules.maxCharacters = StreamedAnswer::longestAnswer;
    // Never retried; a silent connection does not hold the form for good.
    rules.timeout = StreamedAnswer::promptRewriteSilence;
    // With a limit of 60 seconds, an event at second 50 moves the deadline to second 110.
    rules.eventsRestartTimeout = true;
    m_enhancement->setRules(rules);
    m_enhancement->setClock(m_clock);
    // Reads m_enhancedText when the request is built, not when this is wired, so enhancePrompt()
    // must fill it before start().
    m_enhancement->request = [this] {
        return WSRequestPayload::make({WSRequestMessage::userText(m_enhancedText)},
                                      QString::fromLatin1(enhanceModel), false,
                                      AnalyticsManager::shared().stableDistinctID());
    };
    // Each case ends in finishPromptEnhancement(), directly or through failPromptEnhancement(); a
    // new case must do so too, or the form stays locked.
    m_enhancement->onEnd = [this](const StreamedAnswer::Ending &ending) {
        using End = StreamedAnswer::End;
        switch (ending.end) {
        case End::Completed:
            // An empty answer leaves the user's prompt in place and shows no error.
            if (!ending.text.isEmpty())
                m_state->setImageGenerationPrompt(ending.text);
            return finishPromptEnhancement();
        case End::Failed:
            // The ending's own error text wins over the general one.
            return failPromptEnhancement(
                ending.errorContent.value_or(localized(enhancementFailedText)));
        case End::TooLong:
            qCInfo(lcImages) << "prompt enhancement refused: the answer is too long";
            return failPromptEnhancement(localized(enhancementFailedText));
        case End::TimedOut:
            return failPromptEnhancement(localized(enhancementFailedText));
        case End::Dropped:
            // Never opened (refused, unreachable): say so; a drop after opening stays silent.
            if (!ending.connected)
                return failPromptEnhancement(localized(enhancementFailedText));
            return finishPromptEnhancement();
        }
    };
}

void ImageRunController::failPromptEnhancement(const QString &error)
{
    m_state->setImageGenerationError(error);
    finishPromptEnhancement();
}

// Touches neither the prompt nor the error, so calling it in the middle of an answer leaves the
// user's text as it was.
void ImageRunController::finishPromptEnhancement()
{
    m_enhancement->stop();
    m_state->setImageGenerationIsEnhancingPrompt(false);
    m_state->setImageGenerationPromptEnhanceSocket(nullptr);
}

bool ImageRunController::canEnhance() const
{
    return !m_state->imageGenerationIsEnhancingPrompt() &&
           !m_state->imageGenerationPrompt().trimmed().isEmpty();
}

// Tests the untrimmed prompt, unlike canEnhance(): a prompt of three spaces can be cleared but not
// enhanced.
bool ImageRunController::canClearPrompt() const
{
    return !m_state->imageGenerationIsEnhancingPrompt() &&
           !m_state->imageGenerationIsGenerating() && !m_state->imageGenerationPrompt().isEmpty();
}
