import QtQuick
import QtTest
import Lanternfox

TestCase {
    name: "MainWindow"

    function init() {
        failOnWarning(/.?/)
    }

    function test_mainWindowSizes() {
        const component = Qt.createComponent("qrc:/qt/qml/Lanternfox/app/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        const win = component.createObject(null, { visible: false })
        verify(win)
        compare(win.title, "Mirelo")
        compare(win.width, 1320)
        compare(win.height, 749)
        compare(win.minimumWidth, 1147)
        compare(win.minimumHeight, 650)
        win.destroy()
    }
}
