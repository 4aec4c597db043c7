#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The walkthrough's steps: which one is shown, its counter and the video it plays (the
// cached copy when there is one, else the host's address). A new controller starts at the
// first step, so every showing does.
class HowToUseController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int totalSteps READ totalSteps WRITE setTotalSteps NOTIFY totalStepsChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY currentIndexChanged)
    Q_PROPERTY(bool hasBack READ hasBack NOTIFY currentIndexChanged)
    Q_PROPERTY(bool isLastStep READ isLastStep NOTIFY currentIndexChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY currentIndexChanged)
public:
    explicit HowToUseController(QObject *parent = nullptr);

    int currentIndex() const { return m_index; }
    int totalSteps() const { return m_total; }
    void setTotalSteps(int total);
    QString counterText() const;
    bool hasBack() const { return m_index >= 1; }
    bool isLastStep() const { return m_index >= m_total - 1; }
    QUrl source() const;

    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    Q_INVOKABLE void close();

    // The number of walkthrough videos.
    Q_INVOKABLE static int stepCount();

signals:
    void currentIndexChanged();
    void totalStepsChanged();
    // Stop playback, then let the owner remove the walkthrough.
    void closeRequested();

private:
    int m_index = 0;
    int m_total;
};
