import QtQuick
import Lanternfox

// Names a new project.
ProjectNameDialog {
    objectName: "projectCreateDialog"
    icon: "folder-parent"
    title: "Create new project"
    subtitle: "Group related chats together."
    placeholder: "Name your project"
    buttonTitle: "Create Project"
    fieldTextSize: 14
}
