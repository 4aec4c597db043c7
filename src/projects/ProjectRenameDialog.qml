import QtQuick
import Lanternfox

// Gives a project a new name.
ProjectNameDialog {
    objectName: "projectRenameDialog"
    icon: "pen"
    title: "Rename Project"
    subtitle: "Update the name of this project"
    placeholder: "Project name"
    buttonTitle: "Rename"
    fieldTextSize: 16
}
