#pragma once

#include <QString>
#include <QUrl>

// A picked file made ready for upload: the bytes to send, their type and the name to show
// and send.
struct PreparedAttachmentFile {
    QUrl fileURL; // the private copy, or a converted JPEG in the temporary folder
    QString mimeType;
    QString fileName;
    // fileURL is a converted JPEG of ours, to be deleted once it has been uploaded.
    bool isConvertedTemporaryFile = false;

    bool operator==(const PreparedAttachmentFile &other) const = default;
};
