#pragma once

#include "StandinServer.h"

#include <QByteArray>
#include <QHash>

// The walkthrough video host: GET "/dudava/howToUseNew/<n>.mp4" for n = 1…10. The clips are
// short test pictures made with ffmpeg the first time one is asked for (tests may put their
// own); scripted faults stand in for a broken host.
class StandinVideoHost : public StandinModule {
    Q_OBJECT
public:
    enum class Fault {
        None,
        NotFound,    // 404
        ServerError, // 500 with an HTML page
        EmptyBody,   // 200 with nothing in it
        CutShort     // announces the clip's length and stops half-way
    };

    static inline const QString prefix = QStringLiteral("/dudava/howToUseNew/");

    void install(StandinServer &server) override;

    void put(int n, const QByteArray &clip) { m_clips.insert(n, clip); }
    void setFault(Fault fault) { m_fault = fault; }
    int requestCount() const { return m_requests; }

    // A short MP4 test picture made with ffmpeg; empty when ffmpeg is missing.
    static QByteArray makeClip(int seconds = 1);

private:
    QHash<int, QByteArray> m_clips;
    Fault m_fault = Fault::None;
    int m_requests = 0;
};
