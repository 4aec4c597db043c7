#pragma once

#include "VideoFrameItem.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The walkthrough's steps: which one is shown, its counter and the video it plays (the
// cached copy when there is one, else the host's address), in the video item it is given. It
// plays only while shown; hidden, it is back at the first step, so every showing starts there
// with its clip from the beginning, whether its view is new or kept from an earlier one.
class HowToUseController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int totalSteps READ totalSteps WRITE setTotalSteps NOTIFY totalStepsChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY currentIndexChanged)
    Q_PROPERTY(bool hasBack READ hasBack NOTIFY currentIndexChanged)
    Q_PROPERTY(bool isLastStep READ isLastStep NOTIFY currentIndexChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY currentIndexChanged)
    // Where the steps' clips play: each step starts its own from an empty picture.
    Q_PROPERTY(VideoFrameItem *video READ video WRITE setVideo NOTIFY videoChanged)
    // The walkthrough is on screen: the step's clip plays. Going hidden stops it and goes back
    // to the first step, both out of sight.
    Q_PROPERTY(bool shown READ isShown WRITE setShown NOTIFY shownChanged)
public:
    explicit HowToUseController(QObject *parent = nullptr);

    int currentIndex() const { return m_index; }
    int totalSteps() const { return m_total; }
    void setTotalSteps(int total);
    QString counterText() const;
    bool hasBack() const { return m_index >= 1; }
    bool isLastStep() const { return m_index >= m_total - 1; }
    QUrl source() const;
    VideoFrameItem *video() const { return m_video; }
    void setVideo(VideoFrameItem *video);
    bool isShown() const { return m_shown; }
    void setShown(bool shown);

    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    Q_INVOKABLE void close();

    // Loads the player's media backend and draws the card's shadow on workers, and has the
    // window build the view ahead (HowToUsePreparation), so that the first showing in a window
    // of the usual size does none of that on the main thread.
    static void prepareAhead();

    // The number of walkthrough videos.
    Q_INVOKABLE static int stepCount();

signals:
    void currentIndexChanged();
    void totalStepsChanged();
    void videoChanged();
    void shownChanged();
    // Playback has stopped: the owner removes the walkthrough.
    void closeRequested();

private:
    void playStep();

    QPointer<VideoFrameItem> m_video;
    int m_index = 0;
    int m_total;
    bool m_shown = false;
};
