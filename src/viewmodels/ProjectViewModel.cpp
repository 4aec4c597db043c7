/*
 * Holds the dialog flag and signals its assignments.
 */
#include "ProjectViewModel.h"

ProjectViewModel::ProjectViewModel(QObject *parent) : QObject(parent) {}

void ProjectViewModel::setShowMoveChatDialog(bool show)
{
    // Compared before the store, after which both would be equal.
    const bool differs = show != m_showMoveChatDialog;
    m_showMoveChatDialog = show;
    emit changed();
    if (differs)
        emit showMoveChatDialogChanged();
}
