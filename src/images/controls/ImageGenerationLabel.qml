import QtQuick
import Lanternfox

// A section label of the image form; the text is shown as given.
Text {
    font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 14)
    color: ColorResource.slateLight
    textFormat: Text.PlainText
}
