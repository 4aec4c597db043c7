#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace TestSupport {

// The image's bytes in the given format, as a file of it would hold them.
inline QByteArray encodedImage(const QImage &image, const char *format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace TestSupport
