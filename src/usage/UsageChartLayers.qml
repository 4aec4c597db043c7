pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Shapes
import Lanternfox

// The layers of a usage plot, back to front: five dashed grid lines, the value labels, the
// filled area and the line. The empty state's sample chart uses faint opacities.
Item {
    id: layers

    property var valueLabels: []
    property var areaPath: []
    property var linePath: []
    property real areaOpacity: 0.22
    property real lineOpacity: 1

    Repeater {
        model: 5

        Shape {
            id: gridLine

            required property int index

            width: layers.width
            height: 1
            y: Math.min(layers.height - 1, layers.height * gridLine.index / 4)

            ShapePath {
                strokeColor: Qt.rgba(ColorResource.miscBorder.r, ColorResource.miscBorder.g,
                                     ColorResource.miscBorder.b, 0.5)
                strokeWidth: 1
                strokeStyle: ShapePath.DashLine
                dashPattern: [4, 4]
                fillColor: "transparent"
                startX: 0
                startY: 0.5

                PathLine {
                    x: gridLine.width
                    y: 0.5
                }
            }
        }
    }
    Repeater {
        model: layers.valueLabels

        Text {
            id: valueLabel

            required property int index
            required property var modelData

            objectName: "valueLabel"
            x: 8
            y: 8 + (layers.height - 16 - height) * valueLabel.index / 4
            text: String(valueLabel.modelData)
            color: ColorResource.cloudMedium
            font: AppFonts.font("GoogleSansFlex120pt-Regular", 11)
        }
    }
    Shape {
        anchors.fill: parent

        ShapePath {
            strokeColor: "transparent"
            fillColor: Qt.rgba(ColorResource.brandBase.r, ColorResource.brandBase.g,
                               ColorResource.brandBase.b, layers.areaOpacity)

            PathPolyline {
                path: layers.areaPath
            }
        }
        ShapePath {
            strokeColor: Qt.rgba(ColorResource.brandBase.r, ColorResource.brandBase.g,
                                 ColorResource.brandBase.b, layers.lineOpacity)
            strokeWidth: 2
            fillColor: "transparent"
            joinStyle: ShapePath.RoundJoin

            PathPolyline {
                path: layers.linePath
            }
        }
    }
}
