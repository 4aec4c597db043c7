#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The two usage counts at one moment of the snapshot history.
struct UsageSnapshot {
    qint64 timestampMSecs = 0; // since 1970, UTC
    qint64 sessionCount = 0;
    qint64 weeklyCount = 0;

    // "<seconds since 1970, shortest text, always with a fraction>-<session>-<weekly>".
    QString id() const;

    bool operator==(const UsageSnapshot &) const = default;
};

// The stored forms of the usage lists: compact JSON with every moment as seconds since
// 1 January 2001 (fraction included).
namespace UsageStoredForm {

constexpr qint64 referenceDateOffsetMSecs = 978'307'200'000; // 2001-01-01 in ms since 1970

double toReferenceSeconds(qint64 msecsSince1970);
// None for a value that is not a finite moment Qt can hold.
std::optional<qint64> fromReferenceSeconds(double seconds);

QByteArray encodeTimestamps(const QList<qint64> &msecs);
// None when the data is not a JSON array of numbers.
std::optional<QList<qint64>> decodeTimestamps(const QByteArray &data);

QByteArray encodeSnapshots(const QList<UsageSnapshot> &snapshots);
// None when any element lacks a member or has one of the wrong type.
std::optional<QList<UsageSnapshot>> decodeSnapshots(const QByteArray &data);

} // namespace UsageStoredForm
