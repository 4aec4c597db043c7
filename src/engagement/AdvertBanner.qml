import QtQuick

// Placeholder until the advert strip is built: takes no room and draws nothing (whether the
// strip draws anything is its own decision).
Item {
    objectName: "advertBanner"
    implicitHeight: 0
}
