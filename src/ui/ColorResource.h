#pragma once

#include "ui/AppearanceMode.h"

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <array>

class QQmlEngine;
class QJSEngine;

// The app's named colours, each with a light and a dark value. Every view takes its
// colours from here (ColorResource.brandBase, ...); switching the appearance mode changes
// them all at once. The application state drives appearanceMode.
class ColorResource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(AppearanceMode::Value appearanceMode READ appearanceMode WRITE setAppearanceMode
                   NOTIFY appearanceModeChanged)
    Q_PROPERTY(bool dark READ isDark NOTIFY appearanceModeChanged)

    Q_PROPERTY(QColor brandBase READ brandBase NOTIFY colorsChanged)
    Q_PROPERTY(QColor brandSecondary READ brandSecondary NOTIFY colorsChanged)
    Q_PROPERTY(QColor ivoryDark READ ivoryDark NOTIFY colorsChanged)
    Q_PROPERTY(QColor ivoryMedium READ ivoryMedium NOTIFY colorsChanged)
    Q_PROPERTY(QColor ivoryLight READ ivoryLight NOTIFY colorsChanged)
    Q_PROPERTY(QColor slateLight READ slateLight NOTIFY colorsChanged)
    Q_PROPERTY(QColor cloudMedium READ cloudMedium NOTIFY colorsChanged)
    Q_PROPERTY(QColor cloudLight READ cloudLight NOTIFY colorsChanged)
    Q_PROPERTY(QColor cloudDark READ cloudDark NOTIFY colorsChanged)
    Q_PROPERTY(QColor miscBorder READ miscBorder NOTIFY colorsChanged)
    Q_PROPERTY(QColor miscError READ miscError NOTIFY colorsChanged)
    Q_PROPERTY(QColor miscWhite READ miscWhite NOTIFY colorsChanged)
    Q_PROPERTY(QColor miscBlack READ miscBlack NOTIFY colorsChanged)
    Q_PROPERTY(QColor opacityBase10 READ opacityBase10 NOTIFY colorsChanged)

public:
    enum Name {
        BrandBase,
        BrandSecondary,
        IvoryDark,
        IvoryMedium,
        IvoryLight,
        SlateLight,
        CloudMedium,
        CloudLight,
        CloudDark,
        MiscBorder,
        MiscError,
        MiscWhite,
        MiscBlack,
        OpacityBase10,
        NameCount
    };

    static ColorResource *instance();
    static ColorResource *create(QQmlEngine *, QJSEngine *);

    // The colour names as views use them ("brandBase", ...), in the order of Name.
    static QStringList colorNames();
    // The value of a named colour in a given mode; an invalid colour for an unknown name.
    static QColor value(const QString &name, AppearanceMode::Value mode);
    static QColor value(Name name, AppearanceMode::Value mode);

    AppearanceMode::Value appearanceMode() const { return m_mode; }
    void setAppearanceMode(AppearanceMode::Value mode);
    bool isDark() const { return m_mode == AppearanceMode::Dark; }

    // A named colour in the current mode; invalid for an unknown name.
    Q_INVOKABLE QColor color(const QString &name) const;
    // color with its alpha multiplied by opacity (0...1), for "miscError at opacity 0.2".
    Q_INVOKABLE QColor withOpacity(const QColor &color, qreal opacity) const;

    QColor brandBase() const { return current(BrandBase); }
    QColor brandSecondary() const { return current(BrandSecondary); }
    QColor ivoryDark() const { return current(IvoryDark); }
    QColor ivoryMedium() const { return current(IvoryMedium); }
    QColor ivoryLight() const { return current(IvoryLight); }
    QColor slateLight() const { return current(SlateLight); }
    QColor cloudMedium() const { return current(CloudMedium); }
    QColor cloudLight() const { return current(CloudLight); }
    QColor cloudDark() const { return current(CloudDark); }
    QColor miscBorder() const { return current(MiscBorder); }
    QColor miscError() const { return current(MiscError); }
    QColor miscWhite() const { return current(MiscWhite); }
    QColor miscBlack() const { return current(MiscBlack); }
    QColor opacityBase10() const { return current(OpacityBase10); }

    // Tests: back to the default mode.
    void resetForTesting();

signals:
    void appearanceModeChanged();
    void colorsChanged();

private:
    explicit ColorResource(QObject *parent = nullptr);
    QColor current(Name name) const { return value(name, m_mode); }

    AppearanceMode::Value m_mode = AppearanceMode::defaultValue;
};
