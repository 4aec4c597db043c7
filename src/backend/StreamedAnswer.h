#pragma once

#include <QStringView>

// What of a streamed answer is kept under its length limit.
class StreamedAnswer {
public:
    // What of `text` an answer already holding `held` characters may take under `limit`
    // (UTF-16 code units): all of it, or the part that fits, never ending in half a surrogate
    // pair.
    static QStringView fitting(qsizetype limit, qsizetype held, QStringView text);
};
