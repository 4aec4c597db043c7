#pragma once

#include "markdown/MarkdownTheme.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The themes shared across screens. defaultTheme is what a MarkdownView uses when it is
// given none (the chat's replies); its values may be bound to the app's palette.
class MarkdownThemes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(MarkdownTheme *defaultTheme READ defaultTheme CONSTANT)

public:
    static MarkdownThemes *instance();
    static MarkdownThemes *create(QQmlEngine *, QJSEngine *);

    MarkdownTheme *defaultTheme() const { return m_default; }

    // Drops the shared themes; the next use makes fresh ones. For tests only.
    static void resetForTesting();

private:
    explicit MarkdownThemes(QObject *parent = nullptr);

    MarkdownTheme *m_default;
};
