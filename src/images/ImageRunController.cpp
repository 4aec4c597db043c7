#include "ImageRunController.h"

#include "ImageGenerationAPI.h"
#include "ImageGenerationClient.h"
#include "ImageGenerationState.h"
#include "ImagesLogging.h"
#include "backend/AESEncryption.h"
#include "backend/AnalyticsManager.h"
#include "backend/WebSocketService.h"
#include "core/Clock.h"
#include "core/WSRequestMessage.h"
#include "core/WSRequestPayload.h"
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
    QPointer<ImageGenerationRun> run;
};

} // namespace

ImageRunController::ImageRunController(ImageGenerationState *state, MainViewModel *main,
                                       ImageGenerationClient *client,
                                       const QString &enhanceSocketURL, const Clock *clock,
                                       QObject *parent)
    : QObject(parent), m_state(state), m_main(main), m_client(client),
      m_clock(clock ? clock : &Clock::system()),
      m_enhanceSocketURL(enhanceSocketURL.isEmpty() ? WebSocketService::chatEndpointAddress()
                                                    : enhanceSocketURL)
{
    for (const auto signal : {&ImageGenerationState::imageGenerationPromptChanged,
                              &ImageGenerationState::imageGenerationIsEnhancingPromptChanged,
                              &ImageGenerationState::imageGenerationIsGeneratingChanged})
        connect(m_state, signal, this, &ImageRunController::formChanged);
}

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
    if (auto *previous = static_cast<GenerationTask *>(m_state->imageGenerationTask());
        previous && previous->run)
        previous->run->cancel();

    const QList<ReferenceImage> references = m_state->imageGenerationReferenceImages();
    const std::optional<ImageStyle::Value> style = m_state->imageGenerationSelectedStyle();
    const QString styledPrompt = ImageGenerationAPI::promptByAppendingStyle(prompt, style);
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
                run->setProperty("publicURLs", urls);
                run->generateImage(styledPrompt, urls);
            });
    connect(run, &ImageGenerationRun::finished, this,
            [this, token, run, references, style, prompt,
             styledPrompt](const ImageGenerationResult &result) {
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
                m_state->setImageGenerationIsGenerating(false);
                qCInfo(lcImages) << "generation stored";
                ReviewRequester::requestOnEvenQuery();
                MilestoneReviewManager::recordAction();
                emit generationSucceeded(item.id);
            });
    run->uploadImages(references);
}

void ImageRunController::onRunFailed(quint64 token, const ImageGenerationError &error)
{
    if (token != m_runToken)
        return;
    m_state->setImageGenerationIsGenerating(false);
    if (!error.isCancellation())
        m_state->setImageGenerationError(error.localizedDescription());
}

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
    m_state->setImageGenerationIsEnhancingPrompt(true);
    const quint64 token = ++m_enhanceToken;
    auto *socket = new WebSocketService;
    m_state->setImageGenerationPromptEnhanceSocket(socket);
    auto collected = std::make_shared<QString>();
    auto opened = std::make_shared<bool>(false);
    const QString text = QString::fromLatin1(enhanceInstruction) + prompt;

    const auto failNow = [this, token] {
        if (token != m_enhanceToken)
            return;
        m_state->setImageGenerationError(localized("Prompt enhancement failed. Please try again."));
        finishPromptEnhancement();
    };
    socket->onConnected = [this, token, text, opened, failNow,
                           weak = QPointer<WebSocketService>(socket)] {
        if (!weak || token != m_enhanceToken)
            return;
        *opened = true;
        // The service drops what it cannot encrypt without a word; do not wait for ever.
        if (!AESEncryption::shared().encrypt(text))
            return failNow();
        weak->send(WSRequestPayload::make({WSRequestMessage::userText(text)},
                                          QString::fromLatin1(enhanceModel), false,
                                          AnalyticsManager::shared().stableDistinctID()));
    };
    socket->onEvent = [this, token, collected](const WSIncomingEvent &event) {
        if (token != m_enhanceToken)
            return;
        if (event.type == QLatin1String("chunk")) {
            *collected += event.content.value_or(QString());
        } else if (event.type == QLatin1String("complete")) {
            const QString answer =
                (event.content && !event.content->isEmpty() ? *event.content : *collected)
                    .trimmed();
            if (!answer.isEmpty())
                m_state->setImageGenerationPrompt(answer);
            finishPromptEnhancement();
        } else if (event.type == QLatin1String("error")) {
            m_state->setImageGenerationError(
                event.content ? *event.content
                              : localized("Prompt enhancement failed. Please try again."));
            finishPromptEnhancement();
        }
    };
    socket->onDisconnected = [this, token, opened, failNow] {
        if (token != m_enhanceToken)
            return;
        // Never opened (refused, unreachable): say so; a drop after opening stays silent.
        if (!*opened)
            return failNow();
        finishPromptEnhancement();
    };
    socket->connect(m_enhanceSocketURL);
    if (socket->state() == WebSocketService::State::Closed)
        QMetaObject::invokeMethod(this, failNow, Qt::QueuedConnection);
}

void ImageRunController::finishPromptEnhancement()
{
    ++m_enhanceToken;
    m_state->setImageGenerationIsEnhancingPrompt(false);
    if (WebSocketService *socket = m_state->imageGenerationPromptEnhanceSocket()) {
        socket->onConnected = nullptr;
        socket->onEvent = nullptr;
        socket->onDisconnected = nullptr;
        socket->disconnect();
    }
    m_state->setImageGenerationPromptEnhanceSocket(nullptr);
}

bool ImageRunController::canEnhance() const
{
    return !m_state->imageGenerationIsEnhancingPrompt() &&
           !m_state->imageGenerationPrompt().trimmed().isEmpty();
}

bool ImageRunController::canClearPrompt() const
{
    return !m_state->imageGenerationIsEnhancingPrompt() &&
           !m_state->imageGenerationIsGenerating() && !m_state->imageGenerationPrompt().isEmpty();
}
