#include "ChatAttachment.h"

bool ChatAttachment::isPDF() const
{
    if (mimeType && mimeType->toLower() == QLatin1String("application/pdf"))
        return true;
    if (fileName.toLower().endsWith(QLatin1String(".pdf")))
        return true;
    return publicURL.toLower().endsWith(QLatin1String(".pdf"));
}
