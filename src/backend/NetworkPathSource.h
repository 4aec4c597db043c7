#pragma once

#include <QObject>

// Where NetowrkChecker gets its readings. A source may report a reading that has not
// changed, and may emit from any thread.
class NetworkPathSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~NetworkPathSource() override = default;

    // Begins taking readings; called once, on the thread the source lives on.
    virtual void start() = 0;

signals:
    // satisfied: the machine has a usable network path.
    void pathUpdated(bool satisfied);
};
