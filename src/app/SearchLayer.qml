import QtQuick
import Lanternfox

// The search layer's content, named by address in the window so that its types load when
// search is first opened.
SearchOverlay {
    isPresented: RootViewModel.searchOverlayShown
    onDismiss: animated => RootViewModel.setSearchOverlayShown(false, animated)
}
