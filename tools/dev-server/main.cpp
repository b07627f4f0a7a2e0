#include "rest_server.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    RestServer server;
    if (server.start(8765) == 0)
        return 1;
    std::printf("%s\n", qPrintable(server.baseUrl()));
    return app.exec();
}
