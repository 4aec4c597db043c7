#pragma once

#include "StandinServer.h"

#include <QHash>
#include <QList>
#include <QPointer>

// The file host under "/media/": GET "/media/<name>" answers with a file put in by a test, or
// else with the file of that name in data/media (sample pictures for `make run`), and 404
// for anything else. Pictures the app shows from the backend's hosts (adverts, the
// walkthrough, uploaded attachments, images in replies) can be served from here.
class StandinMediaHost : public StandinModule {
    Q_OBJECT
public:
    void install(StandinServer &server) override;

    // The URL path of a file: "/media/<name>".
    static QString path(const QString &name);
    void put(const QString &name, const QByteArray &bytes, const QByteArray &contentType);
    // Requests for a file, or for all files when `name` is empty.
    int requestCount(const QString &name = {}) const;

    // Test control: while holding, requests wait unanswered until release() answers them.
    void setHolding(bool hold) { m_holding = hold; }
    void release();
    void clear();

private:
    struct File {
        QByteArray bytes;
        QByteArray contentType;
    };

    void answer(const QString &name, StandinHttpResponder *responder);

    QHash<QString, File> m_files;
    QStringList m_requests;
    bool m_holding = false;
    QList<QPair<QPointer<StandinHttpResponder>, QString>> m_held;
};
