import QtQuick
import Lanternfox

// Placeholder until the UsageHistoryView page is built: marks where the settings screen shows it.
Item {
    objectName: "usageHistoryView"
}
