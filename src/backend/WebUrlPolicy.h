#pragma once

#include <QString>
#include <QUrl>

// Which addresses from model output and third-party pages the app may open or load:
// only absolute http and https addresses with a host. Everything else (javascript:,
// file:, data:, relative paths, mail links) is shown as text and never followed.
class WebUrlPolicy {
public:
    static bool isAllowed(const QUrl &url);
    static bool isAllowed(const QString &address);
};
