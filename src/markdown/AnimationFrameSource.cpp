#include "AnimationFrameSource.h"

AnimationFrameSource::AnimationFrameSource(QObject *parent)
    : FrameSource(parent), m_ticker(new Ticker(this))
{}

void AnimationFrameSource::scheduleFrame()
{
    if (m_ticker->state() == QAbstractAnimation::Running)
        return;
    // start() updates the time at once; that is not a frame.
    m_starting = true;
    m_ticker->start();
    m_starting = false;
}

void AnimationFrameSource::tick()
{
    if (m_starting)
        return;
    m_ticker->stop();
    deliverFrame();
}
