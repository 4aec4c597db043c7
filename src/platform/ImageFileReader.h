#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

// Reads image files of every format the Qt image plugins know, and HEIC/HEIF through a module
// loaded by the first such file (Qt has no HEIF plugin on Linux). Safe to use from worker threads.
namespace ImageFileReader {

// Largest decoded image accepted, in megabytes (Qt's own default stops at 128).
inline constexpr int allocationLimitMB = 1024;

// The pixel size stored in the file's header, without decoding the pixels.
std::optional<QSize> pixelSize(const QString &path);
// The first image, orientation applied; null when it does not decode.
QImage decodeFile(const QString &path);
// The same, smoothly scaled down to fit within bound (aspect kept) when larger; formats that
// can are decoded at that size, so a large photo never takes its full size in memory.
QImage decodeFile(const QString &path, const QSize &bound);
QImage decodeData(const QByteArray &data);
// Empty unless the bytes may be a HEIF image and HEIF images cannot be read (the module failed
// to load): then why.
QString unavailableReason(const QByteArray &head);

} // namespace ImageFileReader
