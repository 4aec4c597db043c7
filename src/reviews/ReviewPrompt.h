#pragma once

#include "core/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QJSEngine;
class QQmlEngine;

// Our review prompt in place of a system one: it decides itself whether to show, as such a
// prompt does — at most three showings in any 365 days and 30 days apart, the dates kept in
// the settings suite — and shows a card in the main window ("Rate us" opens the review page).
class ReviewPrompt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isShown READ isShown NOTIFY isShownChanged)
public:
    static constexpr int maxShowingsPerYear = 3;
    static constexpr int minDaysBetween = 30;
    static inline const QString shownDatesKey = QStringLiteral("reviewPromptShownDates");

    static ReviewPrompt &shared();
    static ReviewPrompt *create(QQmlEngine *, QJSEngine *);

    // clock: the current time; the system's when none (it must outlive this).
    // No default clock: QML would build an instance of its own instead of asking create().
    explicit ReviewPrompt(const Clock *clock, QObject *parent = nullptr);

    bool isShown() const { return m_shown; }

    // Shows the card when the limits allow; returns whether it did.
    bool requestReview();
    Q_INVOKABLE void rateUs();
    Q_INVOKABLE void notNow();

signals:
    void isShownChanged();

private:
    void setShown(bool shown);

    const Clock *m_clock;
    bool m_shown = false;
};
