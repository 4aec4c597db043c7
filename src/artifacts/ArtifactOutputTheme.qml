import QtQuick
import Lanternfox

// The look of the artifact output in the shared Markdown renderer: base text, inline code and
// strong text, and the artifact code block in place of the renderer's own. Chat replies keep
// their own theme.
MarkdownTheme {
    font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
    textColor: ColorResource.slateLight
    headingColor: ColorResource.slateLight
    secondaryTextColor: ColorResource.cloudMedium
    linkColor: ColorResource.brandBase
    selectionColor: ColorResource.withOpacity(ColorResource.brandBase, 0.3)
    selectedTextColor: ColorResource.slateLight
    strongWeight: Font.DemiBold
    inlineCodeScale: 0.88
    inlineCodeColor: Qt.rgba(0.89, 0.34, 0.42, 1)
    inlineCodeBackground: Qt.rgba(0.15, 0.16, 0.19, 0.35)
    quoteBarColor: ColorResource.miscBorder
    thematicBreakColor: ColorResource.miscBorder
    tableBorderColor: ColorResource.miscBorder
    tableHeaderBackground: ColorResource.ivoryDark
    imagePlaceholderColor: ColorResource.ivoryDark
    codeBlockMargin: Math.round(14 * 0.6)
    codeBlockComponent: Component {
        ArtifactCodeBlock {}
    }
}
