import QtQuick
import QtQuick.Shapes
import Lanternfox

// What covers the window while the start-up routine runs: the app icon on a soft badge with
// a spinner, over a diagonal gradient. The status text is kept but not drawn.
Item {
    id: splash

    property string status: ""

    Shape {
        objectName: "splashBackground"
        anchors.fill: parent

        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: splash.width
                y2: splash.height
                GradientStop { position: 0.0; color: ColorResource.ivoryDark }
                GradientStop { position: 0.5; color: ColorResource.ivoryMedium }
                GradientStop { position: 1.0; color: ColorResource.ivoryDark }
            }
            startX: 0
            startY: 0
            PathLine { x: splash.width; y: 0 }
            PathLine { x: splash.width; y: splash.height }
            PathLine { x: 0; y: splash.height }
            PathLine { x: 0; y: 0 }
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 22

        Item {
            objectName: "splashBadge"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 112
            height: 112

            // The blurred halo: the circle's colour fades out over its last 8 points.
            Shape {
                x: -4
                y: -4
                width: 120
                height: 120

                ShapePath {
                    strokeWidth: -1
                    fillGradient: RadialGradient {
                        centerX: 60
                        centerY: 60
                        centerRadius: 60
                        focalX: 60
                        focalY: 60
                        GradientStop { position: 0.0; color: ColorResource.withOpacity(ColorResource.brandBase, 0.14) }
                        GradientStop { position: 0.866; color: ColorResource.withOpacity(ColorResource.brandBase, 0.14) }
                        GradientStop { position: 1.0; color: ColorResource.withOpacity(ColorResource.brandBase, 0) }
                    }
                    startX: 120
                    startY: 60
                    PathArc { x: 0; y: 60; radiusX: 60; radiusY: 60 }
                    PathArc { x: 120; y: 60; radiusX: 60; radiusY: 60 }
                }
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
