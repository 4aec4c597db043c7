#pragma once

#include <QByteArray>
#include <QString>

// Counts the pages of a PDF: the one place the program opens PDF files. The PDF library is a
// module of its own, loaded by the first count. Callable from any thread.
class PdfPageCounter {
public:
    PdfPageCounter() = delete;

    // Zero when the bytes are not a PDF that can be opened, or PDF reading is unavailable.
    static int pageCount(const QByteArray &bytes);
    // Zero when the file cannot be read or is not a PDF that can be opened.
    static int pageCountOfFile(const QString &path);
    // Empty when PDF files can be read; else why they cannot (the module failed to load).
    static QString unavailableReason();
};
