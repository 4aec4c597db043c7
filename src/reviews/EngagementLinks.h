#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// The links the engagement cards open, and the one opener they go through.
namespace EngagementLinks {

// Hands the link to the desktop; an empty or invalid link is skipped, the result ignored.
void open(const QUrl &url);
// Tests: receives every link instead of the desktop; none restores the desktop.
void setOpenerForTesting(std::function<void(const QUrl &)> opener);

// The store's review page of the program with this identifier (the settings' link).
QUrl reviewUrl(const QString &identifier);
// The same with the identifier of the remote configuration.
QUrl reviewUrl();

// A whole number with the digit grouping of the system locale ("10,000" in en_US).
QString formatCount(qint64 count);

struct MailParts {
    QString name;
    QString version;
    QString system;
};
// The program's display name and version and the system's name.
MailParts currentMailParts();
QUrl feedbackMailUrl(const QString &address, qint64 milestoneCount, const MailParts &parts);

// Advert links open only with these schemes.
bool isOpenableAdvertUrl(const QUrl &url);

} // namespace EngagementLinks
