import QtQuick
import Lanternfox

// A section label of the image form; the text is shown as given.
Text {
    font: AppFonts.font("GoogleSansFlex120pt-Medium", 15)
    color: ColorResource.cloudMedium
    textFormat: Text.PlainText
}
