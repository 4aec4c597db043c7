#include "PdfReader.h"
#include "platform/FeatureModuleEntry.h"

#include <memory>
#include <mutex>
#include <poppler-qt6.h>

namespace {

class PopplerPdfReader : public PdfReader {
public:
    int pageCount(const QByteArray &bytes) override
    {
        static std::once_flag quiet;
        // Poppler reports every oddity of a damaged file on stderr; the page count says enough.
        std::call_once(quiet, [] {
            Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant());
        });
        const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
        return document ? document->numPages() : 0;
    }
};

PopplerPdfReader reader;

} // namespace

LANTERNFOX_FEATURE_MODULE(PdfReader::interfaceName, reader)
