#pragma once

#include <QList>
#include <QString>
#include <QUuid>

// One selectable interface language, as the settings screen's picker shows it.
struct Language {
    QUuid id;     // made when the list is built, stable for the life of the process
    QString flag; // a flag emoji (two regional-indicator symbols)
    QString name; // the English name
    QString code; // stored in "userLanguageCode" and passed to LanguageHandler::setLanguage
};

// The 33 languages of the picker, in the picker's order; built once on first use.
const QList<Language> &languages();

// The flag emoji for a two-letter region code ("US" gives the United States flag).
QString flagEmoji(const QString &regionCode);
