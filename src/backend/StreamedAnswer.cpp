#include "StreamedAnswer.h"

#include <QtGlobal>

QStringView StreamedAnswer::fitting(qsizetype limit, qsizetype held, QStringView text)
{
    const qsizetype room = qMax<qsizetype>(0, limit - held);
    if (text.size() <= room)
        return text;
    qsizetype kept = room;
    if (kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.first(kept);
}
