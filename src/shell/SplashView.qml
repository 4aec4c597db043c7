import QtQuick
import Lanternfox

// What covers the window while the start-up routine runs: the app icon on a soft badge with
// a spinner, over a diagonal gradient. The status text is kept but not drawn.
Item {
    id: splash

    property string status: ""

    DiagonalGradientItem {
        objectName: "splashBackground"
        anchors.fill: parent
        colors: [ColorResource.ivoryDark, ColorResource.ivoryMedium, ColorResource.ivoryDark]
    }

    Column {
        anchors.centerIn: parent
        spacing: 22

        Item {
            objectName: "splashBadge"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 112
            height: 112

            // The blurred halo: the circle's colour fades out over its last 8 points, across
            // the badge's edge.
            SoftShadowItem {
                objectName: "splashHalo"
                x: -margin
                y: -margin
                width: 112 + 2 * margin
                height: 112 + 2 * margin
                margin: 12
                radius: 56
                blur: 4
                color: ColorResource.withOpacity(ColorResource.brandBase, 0.14)
            }

            // The card's soft shadow, 18 points down; only the shadow is drawn.
            SoftShadowItem {
                objectName: "splashCardShadow"
                x: 8 - margin
                y: 8 - margin
                width: 96 + 2 * margin
                height: 96 + 2 * margin
                margin: 64
                radius: 24
                blur: 28
                offsetY: 18
                color: Qt.rgba(0, 0, 0, 0.22)
            }

            Rectangle {
                objectName: "splashCard"
                anchors.centerIn: parent
                width: 96
                height: 96
                radius: 24
                color: ColorResource.withOpacity(ColorResource.ivoryMedium, 0.92)
                border.color: ColorResource.miscBorder
                border.width: 1

                AppIcon {
                    objectName: "splashIcon"
                    anchors.centerIn: parent
                    width: 48
                    height: 48
                    name: "icon"
                }
            }
        }

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 20
            height: 20

            AppLoaderSpinner {
                objectName: "splashSpinner"
                anchors.centerIn: parent
                scale: 20 / 28
            }
        }
    }
}
