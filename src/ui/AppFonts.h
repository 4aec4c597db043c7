#pragma once

#include <QFont>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The app's typeface. Views name a face by its PostScript name ("GoogleSansFlex120pt-Medium")
// and a size in points (= logical pixels here); the four faces are one family told apart by
// weight. The bundled font files are loaded once at start; without them the system sans
// font serves at the same weights.
class AppFonts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString family READ family NOTIFY familyChanged)
    Q_PROPERTY(bool bundledFontsLoaded READ bundledFontsLoaded NOTIFY familyChanged)

public:
    static inline const QString bundledFamily = QStringLiteral("Google Sans Flex");
    static inline const QString regular = QStringLiteral("GoogleSansFlex120pt-Regular");
    static inline const QString medium = QStringLiteral("GoogleSansFlex120pt-Medium");
    static inline const QString semiBold = QStringLiteral("GoogleSansFlex120pt-SemiBold");
    static inline const QString bold = QStringLiteral("GoogleSansFlex120pt-Bold");

    static AppFonts *instance();
    static AppFonts *create(QQmlEngine *, QJSEngine *);

    // Where the build puts the font files in the resources.
    static QString defaultDirectory();
    // The four face names, lightest first.
    static QStringList faceNames();
    // 400, 500, 600 or 700 for a known face; -1 otherwise.
    static int weightOf(const QString &face);

    // Reads the system's font configuration on a thread of its own, so that the font
    // database's first use (loadBundledFonts) finds it read. Call once, early.
    static void readConfigurationAhead();

    // Registers the four bundled faces found in directory. All four must load, otherwise
    // none is kept and the system font serves. Returns whether the bundled family is in use.
    bool loadBundledFonts(const QString &directory = defaultDirectory());

    QString family() const;
    bool bundledFontsLoaded() const { return !m_fontIds.isEmpty(); }

    Q_INVOKABLE int weight(const QString &face) const { return weightOf(face); }
    // The font for a face at a size in points; an unknown face gives the regular weight.
    Q_INVOKABLE QFont font(const QString &face, qreal size) const;

    // Tests: drop the registered files and fall back to the system font.
    void unloadForTesting();

signals:
    void familyChanged();

private:
    explicit AppFonts(QObject *parent = nullptr);

    QList<int> m_fontIds;
};
