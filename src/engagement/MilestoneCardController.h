#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The milestone card's actions; the card closes itself through its onDismiss after each.
class MilestoneCardController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        int milestoneCount READ milestoneCount WRITE setMilestoneCount NOTIFY milestoneCountChanged)
    // The count with the system locale's digit grouping ("10,000").
    Q_PROPERTY(QString formattedCount READ formattedCount NOTIFY milestoneCountChanged)
public:
    explicit MilestoneCardController(QObject *parent = nullptr);

    int milestoneCount() const { return m_count; }
    void setMilestoneCount(int count);
    QString formattedCount() const;

    // The review page of the configured identifier.
    Q_INVOKABLE void rateUs();
    // A mail to the support address naming the program, its version, the system and the count.
    Q_INVOKABLE void sendFeedback();
    // No milestone card from now on.
    Q_INVOKABLE void dontShowAgain();

signals:
    void milestoneCountChanged();

private:
    int m_count = 0;
};
