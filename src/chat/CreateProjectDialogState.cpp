#include "CreateProjectDialogState.h"

#include "core/Graphemes.h"
#include "core/InputLimits.h"

void CreateProjectDialogState::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit shownChanged();
}

void CreateProjectDialogState::setName(const QString &name)
{
    const QString capped = Graphemes::left(name, InputLimits::nameCharacters);
    // A cut name is announced even when unchanged, so the field that typed past the limit
    // shows the kept name again.
    if (m_name == capped && capped == name)
        return;
    m_name = capped;
    emit nameChanged();
}

void CreateProjectDialogState::open()
{
    setName(QString());
    setShown(true);
}

void CreateProjectDialogState::close()
{
    setShown(false);
    setName(QString());
}
