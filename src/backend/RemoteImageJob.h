#pragma once

#include <QObject>
#include <QString>

// One download of RemoteImageCache; views showing the same address share it. The cache
// deletes it after finished().
class RemoteImageJob : public QObject {
    Q_OBJECT

public:
    explicit RemoteImageJob(QObject *parent = nullptr) : QObject(parent) {}

signals:
    void finished(bool ok, const QString &error);
};
