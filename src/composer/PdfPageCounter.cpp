/*
 * Passes PDF bytes to a reader obtained from a separately loaded module, and turns a missing
 * reader into a count of zero.
 */
#include "PdfPageCounter.h"

#include "PdfReader.h"
#include "platform/FeatureModule.h"

#include <QFile>

namespace {

FeatureModule &pdfModule()
{
    // Built on the first call and then shared; C++ makes that initialization thread-safe.
    static FeatureModule pdfReaderModule("lanternfox-pdf", PdfReader::interfaceName);
    return pdfReaderModule;
}

} // namespace

int PdfPageCounter::pageCount(const QByteArray &bytes)
{
    PdfReader *reader = pdfModule().entryAs<PdfReader>();
    return reader ? reader->pageCount(bytes) : 0;
}

int PdfPageCounter::pageCountOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Reads the whole file into memory before counting.
    return pageCount(file.readAll());
}

QString PdfPageCounter::unavailableReason()
{
    const QString error = pdfModule().error();
    return error.isEmpty() ? QString()
                           : QStringLiteral("PDF files cannot be read here: %1").arg(error);
}
