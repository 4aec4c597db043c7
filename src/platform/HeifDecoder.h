#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// What the HEIF module does for the program (see ImageFileReader): Qt reads no HEIC/HEIF files
// on Linux.
class HeifDecoder {
public:
    static constexpr const char *interfaceName = "HeifDecoder/1";

    virtual ~HeifDecoder() = default;
    // Whether the first bytes of a file are those of a HEIF file.
    virtual bool looksLikeHeif(const QByteArray &head) = 0;
    // Invalid when the file does not open.
    virtual QSize pixelSize(const QString &path) = 0;
    // Null when the image does not decode or its pixels would take more than maxBytes.
    virtual QImage decodeFile(const QString &path, qint64 maxBytes) = 0;
    virtual QImage decodeData(const QByteArray &data, qint64 maxBytes) = 0;
};
