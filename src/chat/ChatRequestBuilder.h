#pragma once

#include "core/ChatMessage.h"
#include "core/WSRequestMessage.h"
#include "core/WSRequestPayload.h"

#include <QList>
#include <QString>

// Turns a chat's history into the request a reply sends: the turns the context settings keep,
// the response-style message, and the cap on the request's size. A pure function of its
// inputs, so every rule is reachable from a table of cases.
class ChatRequestBuilder {
public:
    // Request texts and limits, as the backend expects them.
    static constexpr qsizetype requestSizeLimit = 24'000;   // bytes of the plain request JSON
    static constexpr qsizetype truncationMargin = 200;      // characters beyond the excess
    static constexpr qsizetype shortestTruncatedText = 100; // characters
    static inline const QString stylePreferencePrefix =
        QStringLiteral("Respond using the following style preference: ");
    static inline const QString truncationNote =
        QStringLiteral("\n[Message truncated to fit connection limit]");

    struct Options {
        // The context switch is shown and off: only the newest turn goes.
        bool contextToggleShown = false;
        bool contextEnabled = true;
        // More than zero: at most this many newest turns go.
        qint64 contextMessageLimit = 0;
        // Empty: no style message.
        QString responseStyles;
        QString modelID;
        bool webSearch = false;
        QString distinctID;
        qsizetype sizeLimit = requestSizeLimit;
    };

    // The turns the context settings keep, oldest first.
    static QList<ChatMessage> selectContext(const QList<ChatMessage> &history,
                                            const Options &options);
    // The request for the history: older turns are dropped while the request is over the cap;
    // a single turn still over it is cut short, with the truncation note added.
    static WSRequestPayload build(const QList<ChatMessage> &history, const Options &options);
    static QList<WSRequestMessage> wireMessages(const QList<ChatMessage> &turns);

private:
    static WSRequestPayload payload(const QList<ChatMessage> &turns, const Options &options);
};
