import QtQuick
import QtQuick.Window

Window {
    id: mainWindow
    objectName: "mainWindow"
    title: "Main"
    width: 1320
    height: 749
    minimumWidth: 1147
    minimumHeight: 650
    visible: true
}
