import QtQuick
import Lanternfox

// The search field of the projects screens: writes its text at each keystroke, no submit and
// no clear button.
Rectangle {
    id: search

    property string text

    signal edited(string text)

    width: Math.min(320, parent ? parent.width : 320)
    height: 36
    radius: 8
    color: ColorResource.ivoryMedium

    AppIcon {
        id: glass
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        name: "search"
        color: ColorResource.cloudLight
    }
    TextInput {
        id: field
        objectName: "searchField"
        x: glass.x + glass.width + 8
        width: parent.width - x - 12
        anchors.verticalCenter: parent.verticalCenter
        clip: true
        text: search.text
        font: AppFonts.font("GoogleSansFlex120pt-Regular", 13)
        color: ColorResource.slateLight
        Keys.onReturnPressed: event => event.accepted = true
        Keys.onEnterPressed: event => event.accepted = true
        onTextEdited: search.edited(field.text)
        Text {
            visible: field.text.length === 0
            text: qsTr("Search...")
            font: field.font
            color: ColorResource.cloudLight
        }
    }
}
