import QtQuick
import Lanternfox

// The empty state of the projects screens: a picture, a title, a subtitle and a plus pill,
// centred in the space it is given.
Item {
    id: empty

    // Name of an illustration in this folder's assets.
    property string imageName
    property string title
    property string subtitle
    property string buttonTitle

    signal action

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 16

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 170
            height: 100
            fillMode: Image.PreserveAspectFit
            sourceSize.width: 340
            sourceSize.height: 200
            source: "assets/" + empty.imageName + ".svg"
        }
        Text {
            objectName: "emptyStateTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr(empty.title)
            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 18)
            color: ColorResource.slateLight
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTr(empty.subtitle)
            font: AppFonts.font("GoogleSansFlex120pt-Regular", 13)
            color: ColorResource.cloudMedium
        }
        ProjectPlusPillButton {
            objectName: "emptyStateButton"
            anchors.horizontalCenter: parent.horizontalCenter
            title: empty.buttonTitle
            onClicked: empty.action()
        }
    }
}
