#pragma once

#include <QByteArray>
#include <QString>

// Counts the pages of a PDF: the one place the program opens PDF files. Callable from any
// thread.
class PdfPageCounter {
public:
    PdfPageCounter() = delete;

    // Zero when the bytes are not a PDF that can be opened.
    static int pageCount(const QByteArray &bytes);
    // Zero when the file cannot be read or is not a PDF that can be opened.
    static int pageCountOfFile(const QString &path);
};
