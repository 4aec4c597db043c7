#pragma once

#include "markdown/FrameSource.h"

#include <QAbstractAnimation>

// A FrameSource stepped by the animation timer: an endless animation runs while requests
// wait and stops at the tick that serves them. In a Qt Quick window the ticks come once
// per frame, before items are laid out and drawn; elsewhere every 16 ms.
class AnimationFrameSource : public FrameSource {
    Q_OBJECT

public:
    explicit AnimationFrameSource(QObject *parent = nullptr);

protected:
    void scheduleFrame() override;

private:
    class Ticker : public QAbstractAnimation {
    public:
        explicit Ticker(AnimationFrameSource *owner) : QAbstractAnimation(owner), m_owner(owner) {}
        int duration() const override { return -1; }

    protected:
        void updateCurrentTime(int) override { m_owner->tick(); }

    private:
        AnimationFrameSource *m_owner;
    };

    void tick();

    Ticker *m_ticker;
    bool m_starting = false;
};
