import QtQuick
import QtQuick.Controls
import Lanternfox

// The system spinner beside a control or a line of text: drawn over its whole size (no
// padding) in the muted colour, or in `tint` where it sits on another surface.
BusyIndicator {
    property color tint: ColorResource.cloudMedium

    padding: 0
    palette.dark: tint
}
