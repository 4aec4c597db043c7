#include "PdfPageCounter.h"

#include <QFile>
#include <memory>
#include <mutex>
#include <poppler-qt6.h>

int PdfPageCounter::pageCount(const QByteArray &bytes)
{
    static std::once_flag quiet;
    // Poppler reports every oddity of a damaged file on stderr; the page count says enough.
    std::call_once(quiet, [] {
        Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant());
    });
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
    return document ? document->numPages() : 0;
}

int PdfPageCounter::pageCountOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return pageCount(file.readAll());
}
