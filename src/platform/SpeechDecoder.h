#pragma once

#include <QString>
#include <QtGlobal>

// One loaded speech model, decoding one utterance at a time (see SpeechEngine). Used on one
// thread.
class SpeechDecoder {
public:
    virtual ~SpeechDecoder() = default;
    virtual bool startUtterance() = 0;
    virtual void process(const qint16 *samples, qsizetype count) = 0;
    virtual void endUtterance() = 0;
    // The decoder's words so far, as it spells them; empty when none.
    virtual QString hypothesis() = 0;
};
