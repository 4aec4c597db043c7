#pragma once

#include <QFont>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The texts and the text font of a pasted-text card and its preview sheet. The counts follow
// the user's system locale, never the interface language, and are not looked up: the words
// are fixed English.
class PastedTextFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static PastedTextFormat *create(QQmlEngine *, QJSEngine *);

    // n as a decimal integer with the locale's digit grouping ("12,345" in en_US); plain
    // digits when the locale gives no text.
    static QString formatNumber(qint64 n, const QLocale &locale = QLocale::system());
    // "<characters> characters · <words> words", both always plural.
    static QString metadataLabel(qint64 characterCount, qint64 wordCount,
                                 const QLocale &locale = QLocale::system());
    // The same for a pasted text's map {characterCount, wordCount, ...}; missing counts are 0.
    static QString metadataLabel(const QVariantMap &attachment,
                                 const QLocale &locale = QLocale::system());
    // The system's fixed-pitch font at pixelSize; a generic monospace family when the
    // platform names none that is fixed-pitch.
    static QFont monospacedFont(int pixelSize);

    // For the views: the map as the card or the sheet holds it (a JS object or a map).
    Q_INVOKABLE QString metadataLabelFor(const QVariant &attachment) const;
    Q_INVOKABLE QFont contentFont(int pixelSize) const { return monospacedFont(pixelSize); }

private:
    using QObject::QObject;
};
