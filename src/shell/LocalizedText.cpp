/*
 * Keeps a text in step with two inputs, its source and the interface language: a new source and a
 * language switch both end in update, which looks the whole source up again.
 */
#include "LocalizedText.h"

#include "core/Publish.h"
#include "shell/LanguageHandler.h"

LocalizedText::LocalizedText(QObject *parent) : QObject(parent)
{
    connect(&LanguageHandler::shared(), &LanguageHandler::languageChanged, this,
            &LocalizedText::update);
}

void LocalizedText::setSource(const QString &source)
{
    if (!publish(m_source, source, this, &LocalizedText::sourceChanged))
        return;
    update();
}

void LocalizedText::update()
{
    const QString text = LanguageHandler::localized(m_source);
    publish(m_text, text, this, &LocalizedText::textChanged);
}
