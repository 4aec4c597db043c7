/*
 * Keeps one MarkdownThemes object, made on first use, for both C++ callers and the QML singleton
 * factory.
 */
#include "MarkdownThemes.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QPointer>

MarkdownThemes::MarkdownThemes(QObject *parent)
    : QObject(parent), m_default(new MarkdownTheme(this))
{}

namespace {
// Becomes null when the application object deletes its child, so instance() cannot return a
// dangling pointer.
QPointer<MarkdownThemes> sharedThemes;
}

MarkdownThemes *MarkdownThemes::instance()
{
    if (!sharedThemes)
        sharedThemes = new MarkdownThemes(QCoreApplication::instance());
    return sharedThemes;
}

void MarkdownThemes::resetForTesting()
{
    delete sharedThemes.data();
}

MarkdownThemes *MarkdownThemes::create(QQmlEngine *, QJSEngine *)
{
    MarkdownThemes *themes = instance();
    // Otherwise the QML engine would take ownership and delete an object that C++ code and other
    // engines share.
    QJSEngine::setObjectOwnership(themes, QJSEngine::CppOwnership);
    return themes;
}
