#pragma once

#include <QByteArray>

// What the PDF module does for the program (see PdfPageCounter).
class PdfReader {
public:
    static constexpr const char *interfaceName = "PdfReader/1";

    virtual ~PdfReader() = default;
    // Zero when the bytes are not a PDF that can be opened.
    virtual int pageCount(const QByteArray &bytes) = 0;
};
