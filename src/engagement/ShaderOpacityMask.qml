import QtQuick
import Qt5Compat.GraphicalEffects

// An item drawn through another item's alpha. Views load it by its address, and only where
// the scene graph has shaders: the effects module brings a shader compiler with it, which
// the software renderer never needs.
OpacityMask {}
