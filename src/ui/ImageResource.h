#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The app's images, named as the views name them ("CrossIcon", "AI Search", "chevron.right",
// ...). Each is an SVG in the module's assets/icons folder; single-colour (template) images
// are drawn in a tint colour, the app icon and the welcome picture in their own colours.
class ImageResource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QStringList names READ names CONSTANT)
    // The named images of the shared table, for typed access (ImageResource.crossIcon).
    Q_PROPERTY(QString chevronDown MEMBER m_chevronDown CONSTANT)
    Q_PROPERTY(QString crossIcon MEMBER m_crossIcon CONSTANT)
    Q_PROPERTY(QString arrow MEMBER m_arrow CONSTANT)
    Q_PROPERTY(QString right MEMBER m_right CONSTANT)
    Q_PROPERTY(QString tick MEMBER m_tick CONSTANT)

public:
    static ImageResource *instance();
    static ImageResource *create(QQmlEngine *, QJSEngine *);

    // The resource folder of the images.
    static QString directory();
    // Every image name, sorted.
    static QStringList names();
    static bool contains(const QString &name);
    // Whether the image is drawn in a tint colour.
    static bool isTemplate(const QString &name);
    // ":/..." path of the image's file; empty for an unknown name.
    static QString filePath(const QString &name);
    // The image drawn at pixelSize; a template image is tinted when tint is valid.
    // A null image for an unknown name or an empty size.
    static QImage render(const QString &name, const QSize &pixelSize, const QColor &tint = {});

    // "qrc:" URL of the image for an Image item; empty (with a warning) for an unknown name.
    Q_INVOKABLE QUrl url(const QString &name) const;
    Q_INVOKABLE bool has(const QString &name) const { return contains(name); }

private:
    explicit ImageResource(QObject *parent = nullptr);

    const QString m_chevronDown = QStringLiteral("ChevronDown");
    const QString m_crossIcon = QStringLiteral("CrossIcon");
    const QString m_arrow = QStringLiteral("arrow");
    const QString m_right = QStringLiteral("right");
    const QString m_tick = QStringLiteral("tick");
};
