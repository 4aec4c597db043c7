#include "LocalizedText.h"

#include "shell/LanguageHandler.h"

LocalizedText::LocalizedText(QObject *parent) : QObject(parent)
{
    connect(&LanguageHandler::shared(), &LanguageHandler::languageChanged, this,
            &LocalizedText::update);
}

void LocalizedText::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    update();
}

void LocalizedText::update()
{
    const QString text = LanguageHandler::localized(m_source);
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}
