#pragma once

#include <QString>
#include <QVariantMap>

// An error of the updater in the form the update log writes it.
struct UpdateError {
    QString domain;
    qint64 code = 0;
    QString description; // already in the interface language
    QVariantMap userInfo;
};
