/*
 * Builds the picker's language list from a constant table. On the first call to languages() each
 * row becomes a Language with a fresh id and a flag computed from its region letters; later calls
 * return the same list by reference.
 */
#include "Language.h"

namespace {

struct Row {
    // Used only to make the flag, so a region may repeat across rows; the code is what tells the
    // languages apart.
    const char *region;
    const char *name;
    const char *code;
};

// The picker's order, not alphabetical at the end.
constexpr Row rows[] = {
    {"US", "English (US)", "en-US"},
    {"SA", "Arabic", "ar"},
    {"ES", "Catalan", "ca"},
    {"CN", "Chinese (Simplified)", "zh-Hans"},
    {"TW", "Chinese (Traditional)", "zh-Hant"},
    {"HR", "Croatian", "hr"},
    {"CZ", "Czech", "cs"},
    {"DK", "Danish", "da"},
    {"NL", "Dutch", "nl"},
    {"FI", "Finnish", "fi"},
    {"FR", "French", "fr"},
    {"CA", "French (Canada)", "fr-CA"},
    {"DE", "German", "de"},
    {"GR", "Greek", "el"},
    {"HU", "Hungarian", "hu"},
    {"IT", "Italian", "it"},
    {"JP", "Japanese", "ja"},
    {"KR", "Korean", "ko"},
    {"NO", "Norwegian", "no"},
    {"PL", "Polish", "pl"},
    {"BR", "Portuguese (Brazil)", "pt-BR"},
    {"PT", "Portuguese (Portugal)", "pt-PT"},
    {"RO", "Romanian", "ro"},
    {"RU", "Russian", "ru"},
    {"SK", "Slovak", "sk"},
    {"ES", "Spanish (Mexico)", "es-MX"},
    {"ES", "Spanish (Spain)", "es-ES"},
    {"SE", "Swedish", "sv"},
    {"TR", "Turkish", "tr"},
    {"UA", "Ukrainian", "uk"},
    {"VN", "Vietnamese", "vi"},
    {"ID", "Indonesian", "id"},
    {"IL", "Hebrew", "he"},
};

} // namespace

QString flagEmoji(const QString &regionCode)
{
    QString flag;
    for (const QChar c : regionCode.toUpper()) {
        // One character outside A to Z empties the whole result, so no partial flag is returned.
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return {};
        // Regional indicators follow the alphabet from U+1F1E6 for A: U is 20 places on and gives
        // U+1F1FA, S is 18 on and gives U+1F1F8.
        const char32_t indicator = U'\U0001F1E6' + (c.unicode() - u'A');
        // The symbol needs two UTF-16 units, so it cannot be appended as a single QChar.
        flag += QString::fromUcs4(&indicator, 1);
    }
    return flag;
}

const QList<Language> &languages()
{
    static const QList<Language> list = [] {
        QList<Language> built;
        for (const Row &row : rows) {
            built.append(Language{QUuid::createUuid(), flagEmoji(QString::fromLatin1(row.region)),
                                  QString::fromLatin1(row.name), QString::fromLatin1(row.code)});
        }
        return built;
    }();
    return list;
}
