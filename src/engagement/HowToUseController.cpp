#include "HowToUseController.h"

#include "HowToUsePreparation.h"
#include "HowToUseVideoCache.h"
#include "core/Publish.h"
#include "ui/SoftShadowItem.h"

#include <QGuiApplication>

HowToUseController::HowToUseController(QObject *parent) : QObject(parent), m_total(stepCount()) {}

int HowToUseController::stepCount()
{
    return int(HowToUseVideoCache::allUrls().size());
}

void HowToUseController::prepareAhead()
{
    VideoFrameItem::prepareAhead();
    // HowToUseView's card at its full width of 720 (any window from 800 by 620): a 58-point
    // header, the 16:9 video 40 narrower than the card, 98 of steps and buttons; and
    // ModalCardShadow's settings around it.
    constexpr qreal cardWidth = 720;
    constexpr qreal cardHeight = 58 + (cardWidth - 40) * 9 / 16 + 98;
    SoftShadowItem::Shape shape;
    shape.margin = 72;
    shape.blur = 40;
    shape.offset = QPointF(0, 10);
    shape.color = QColor::fromRgbF(0, 0, 0, 0.4f);
    shape.radius = 20;
    shape.scale = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    shape.size = (QSizeF(cardWidth + 2 * shape.margin, cardHeight + 2 * shape.margin) * shape.scale)
                     .toSize();
    SoftShadowItem::drawAhead(shape);
    HowToUsePreparation::shared().setViewBuiltAhead(true);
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

void HowToUseController::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    if (!shown && m_video)
        m_video->play(QUrl());
    emit shownChanged();
    // Back to the first step once hidden (the view's animations stand aside then), not as the
    // next showing comes: the step indicator would move on screen.
    if (!shown && m_index != 0) {
        m_index = 0;
        emit currentIndexChanged();
    }
    playStep();
}

void HowToUseController::playStep()
{
    if (m_video && m_shown)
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
