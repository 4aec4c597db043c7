#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Whether the walkthrough was prepared ahead (HowToUseController::prepareAhead): the window
// then builds its view while it is not shown, in slices between frames, and keeps it hidden,
// so that a showing only shows it. Built at the click it held the main thread some 20 ms, far
// longer on a busy machine. Main thread only.
class HowToUsePreparation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool viewBuiltAhead READ viewBuiltAhead NOTIFY viewBuiltAheadChanged)
public:
    static HowToUsePreparation &shared();
    static HowToUsePreparation *create(QQmlEngine *, QJSEngine *);

    bool viewBuiltAhead() const { return m_viewBuiltAhead; }
    void setViewBuiltAhead(bool ahead);

signals:
    void viewBuiltAheadChanged();

private:
    HowToUsePreparation() = default;

    bool m_viewBuiltAhead = false;
};
