#include "HowToUseController.h"

#include "HowToUseVideoCache.h"
#include "core/Publish.h"

HowToUseController::HowToUseController(QObject *parent) : QObject(parent), m_total(stepCount()) {}

int HowToUseController::stepCount()
{
    return int(HowToUseVideoCache::allUrls().size());
}

void HowToUseController::setTotalSteps(int total)
{
    if (!publish(m_total, total, this, &HowToUseController::totalStepsChanged))
        return;
    emit currentIndexChanged();
}

QString HowToUseController::counterText() const
{
    return QStringLiteral("%1/%2").arg(m_index + 1).arg(m_total);
}

QUrl HowToUseController::source() const
{
    const QUrl local = HowToUseVideoCache::localUrl(m_index);
    if (!local.isEmpty())
        return local;
    const QList<QUrl> urls = HowToUseVideoCache::allUrls();
    return m_index >= 0 && m_index < urls.size() ? urls.at(m_index) : QUrl();
}

void HowToUseController::setVideo(VideoFrameItem *video)
{
    if (m_video == video)
        return;
    m_video = video;
    playStep();
    emit videoChanged();
}

void HowToUseController::playStep()
{
    if (m_video)
        m_video->play(source());
}

void HowToUseController::next()
{
    if (isLastStep()) {
        close();
        return;
    }
    ++m_index;
    emit currentIndexChanged();
    playStep();
}

void HowToUseController::back()
{
    if (m_index == 0)
        return;
    --m_index;
    emit currentIndexChanged();
    playStep();
}

void HowToUseController::close()
{
    if (m_video)
        m_video->play(QUrl());
    emit closeRequested();
}
