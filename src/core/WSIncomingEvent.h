#pragma once

#include "WSCitation.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// One event from the chat backend. Types in use: "chunk", "status", "complete", "error";
// other types are delivered as they are.
struct WSIncomingEvent {
    static constexpr const char *unexpectedResponseText = "Unexpected response from server.";

    QString type{};
    std::optional<QString> content{};
    std::optional<bool> done{};
    std::optional<QString> error{};
    std::optional<QString> status{};
    std::optional<QString> message{}; // read when error is absent
    std::optional<QList<WSCitation>> citations{};

    // Strict reading of one frame's UTF-8 text: a JSON object with a string "type"; missing or
    // null optional members are absent; any member of another JSON type, or a citation that is
    // not an object with a string "url", makes the frame unreadable (nullopt). Unknown members
    // are ignored.
    static std::optional<WSIncomingEvent> read(const QByteArray &frame);
    // The frame as an event; an unreadable frame becomes unreadableFrame().
    static WSIncomingEvent fromFrame(const QByteArray &frame);
    // {"type":"error","error":"Unexpected response from server."}
    static WSIncomingEvent unreadableFrame();
};
