#include "app/AppEnvironment.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LanternfoxPlugin)

int main(int argc, char *argv[])
{
    AppEnvironment::configureProcessEnvironment();
    QApplication app(argc, argv);
    AppEnvironment::configureApplication();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Lanternfox/Main.qml")));
    return app.exec();
}
