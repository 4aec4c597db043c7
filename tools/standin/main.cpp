// The local stand-in backend for `make run` and for trying the app by hand.
#include "StandinServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in backend on 127.0.0.1"));
    parser.addHelpOption();
    QCommandLineOption portOption(
        QStringLiteral("port"), QStringLiteral("Port (0 = any free port)."), QStringLiteral("port"),
        QString::number(StandinServer::defaultPort));
    parser.addOption(portOption);
    // Ends the process itself on --help or an unknown option, so nothing below runs then.
    parser.process(app);

    StandinServer server;
    const quint16 port = quint16(parser.value(portOption).toUInt());
    if (!server.listen(port)) {
        std::fprintf(stderr, "stand-in: cannot listen on 127.0.0.1:%u\n", unsigned(port));
        return 1;
    }
    // Prints server.port() and not the requested port, since with --port 0 the number is only
    // known after listen().
    std::printf("stand-in listening on 127.0.0.1:%u\n", unsigned(server.port()));
    // Piped output is buffered in blocks, so a script waiting for this line could miss it while
    // exec() runs.
    std::fflush(stdout);
    return app.exec();
}
