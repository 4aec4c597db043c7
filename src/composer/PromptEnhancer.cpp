#include "PromptEnhancer.h"

#include "backend/AnalyticsManager.h"
#include "backend/WebSocketService.h"
#include "composer/ComposerLogging.h"
#include "core/ModelConfigurations.h"
#include "core/WSRequestMessage.h"
#include "core/WSRequestPayload.h"

#include <memory>

PromptEnhancer::PromptEnhancer(QObject *parent)
    : QObject(parent), m_socketURL(WebSocketService::chatEndpointAddress())
{
    setClock(nullptr);
}

PromptEnhancer::~PromptEnhancer()
{
    if (m_socket)
        m_socket->disconnect();
}

void PromptEnhancer::setClock(ClockTimers *clock)
{
    m_timeout =
        (clock ? *clock : ClockTimers::system()).makeTimer([this] { finishPromptEnhancement(); });
}

void PromptEnhancer::setModelProvider(std::function<QString()> provider)
{
    m_modelProvider = std::move(provider);
}

bool PromptEnhancer::enhance(const QString &inputText)
{
    const QString prompt = inputText.trimmed();
    if (prompt.isEmpty() || m_isEnhancing)
        return false;
    m_isEnhancing = true;
    emit isEnhancingPromptChanged();

    auto answer = std::make_shared<QString>();
    auto *socket = new WebSocketService(this);
    socket->setOpeningWait(m_connectionWait);
    m_socket = socket;
    // Every step checks that its connection is still the running one: a closed enhancement's
    // late callbacks must not touch the next.
    socket->onConnected = [this, socket, prompt] {
        if (m_socket != socket)
            return;
        const QString model =
            m_modelProvider ? m_modelProvider() : ModelConfigurations::standardDefaultModelID;
        socket->send(WSRequestPayload::make(
            {WSRequestMessage::userText(QString::fromLatin1(instruction) + prompt)}, model, false,
            AnalyticsManager::shared().stableDistinctID()));
    };
    socket->onEvent = [this, socket, answer](const WSIncomingEvent &event) {
        if (m_socket != socket)
            return;
        if (event.type == QLatin1String("chunk")) {
            *answer += event.content.value_or(QString());
        } else if (event.type == QLatin1String("complete")) {
            const QString text =
                (event.content && !event.content->isEmpty() ? *event.content : *answer).trimmed();
            if (!text.isEmpty())
                emit promptEnhanced(text);
            finishPromptEnhancement();
        } else if (event.type == QLatin1String("error")) {
            qCInfo(lcComposer, "Prompt enhancement failed: %s",
                   qUtf8Printable(event.error.value_or(event.message.value_or(QString()))));
            finishPromptEnhancement();
        }
    };
    socket->onDisconnected = [this, socket] {
        if (m_socket == socket)
            finishPromptEnhancement();
    };
    m_timeout->start(m_timeoutDelay);
    socket->connect(m_socketURL);
    // An unusable address opens nothing and reports nothing: end on the next turn instead of
    // waiting out the time-out.
    if (socket->state() == WebSocketService::State::Closed)
        QMetaObject::invokeMethod(
            this,
            [this, socket] {
                if (m_socket == socket)
                    finishPromptEnhancement();
            },
            Qt::QueuedConnection);
    return true;
}

void PromptEnhancer::close()
{
    if (m_isEnhancing)
        finishPromptEnhancement();
}

void PromptEnhancer::finishPromptEnhancement()
{
    m_timeout->stop();
    if (WebSocketService *socket = m_socket) {
        m_socket = nullptr;
        socket->disconnect();
        // It may be the one calling us right now.
        socket->deleteLater();
    }
    if (m_isEnhancing) {
        m_isEnhancing = false;
        emit isEnhancingPromptChanged();
    }
}
