#pragma once

#include <QObject>

// Tells that an overlay of some window came or went (an OverlayPresence shown, hidden, moved
// or dismantled), for rules that wait until their window has none. Main thread only.
class OverlayChanges : public QObject {
    Q_OBJECT

public:
    static OverlayChanges *instance();

signals:
    void changed();

private:
    OverlayChanges() = default;
};
