import QtQuick
import Lanternfox

// The waiting layer's content, loaded by address when first shown.
AppLoadingOverlay {
    showBackdrop: true
}
