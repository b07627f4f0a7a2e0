/*
 * Starts the development server from its command line: it parses the options, builds the
 * DevServer, hands it the update offer, begins to listen and then runs the event loop. Exit code 2
 * means a bad option value, 1 that the data file or the port could not be used. Standard output
 * carries the base URL, while this function's own notices and errors go to standard error, so a
 * script can read the address from the first stream.
 */
#include "dev_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    // Must exist before the parser processes its arguments and before the event loop runs. It is
    // declared before the server, so it is also destroyed after it.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmoss-dev-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "QuillMoss development server: the app's REST API on 127.0.0.1, its data in memory or in a file."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (default 8765)."),
                                        QStringLiteral("N"), QStringLiteral("8765"));
    const QCommandLineOption testModeOption(
        QStringLiteral("test-mode"), QStringLiteral("Echo verification codes in replies (for automated tests only)."));
    const QCommandLineOption dataOption(
        QStringLiteral("data"),
        QStringLiteral("Keep the state in this SQLite file across restarts (default: memory only)."),
        QStringLiteral("FILE"));
    const QCommandLineOption latestOption(
        QStringLiteral("offer-version"),
        QStringLiteral("Offer this version in /app/version, with an installer download served here."),
        QStringLiteral("VERSION"));
    const QCommandLineOption minOption(QStringLiteral("min-version"),
                                       QStringLiteral("The lowest version the server still allows."),
                                       QStringLiteral("VERSION"), QStringLiteral("0.0.0"));
    const QCommandLineOption forceOption(QStringLiteral("force-update"),
                                         QStringLiteral("Mark the offer as mandatory."));
    const QCommandLineOption notesOption(QStringLiteral("notes"), QStringLiteral("Release notes of the offer."),
                                         QStringLiteral("TEXT"));
    const QCommandLineOption sizeOption(QStringLiteral("installer-size"),
                                        QStringLiteral("Size of the served installer in bytes (default 262144)."),
                                        QStringLiteral("BYTES"), QStringLiteral("262144"));
    const QCommandLineOption noLengthOption(QStringLiteral("no-content-length"),
                                            QStringLiteral("Serve the installer without Content-Length."));
    // Has no default value, so the code below asks isSet before it reads a number from it.
    const QCommandLineOption truncateOption(QStringLiteral("truncate-at"),
                                            QStringLiteral("Close the installer download after this many bytes."),
                                            QStringLiteral("BYTES"));
    const QCommandLineOption rateOption(QStringLiteral("download-rate"),
                                        QStringLiteral("Serve the installer at this many bytes per second."),
                                        QStringLiteral("BYTES"));
    parser.addOption(portOption);
    parser.addOption(testModeOption);
    parser.addOption(dataOption);
    // Loops over pointers because a braced list of the options themselves would copy them.
    for (const QCommandLineOption *o : {&latestOption, &minOption, &forceOption, &notesOption, &sizeOption,
                                        &noLengthOption, &truncateOption, &rateOption})
        parser.addOption(*o);
    // Prints the help or an error for an unknown option and exits by itself, so the code below
    // runs with options that parsed.
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    // toUInt clears ok for text that is not a number and for negative ones. The upper limit is
    // tested while the value is still wide: cast to quint16, 70000 would turn into 4464. Port 0
    // passes.
    if (!ok || port > 65535) {
        std::fprintf(stderr, "quillmoss-dev-server: invalid port \"%s\"\n", qPrintable(parser.value(portOption)));
        return 2;
    }

    // Declared outside the try block so the server outlives it. The catch covers the construction
    // alone, which is why its message can speak of the data file.
    std::unique_ptr<DevServer> owned;
    try {
        owned = std::make_unique<DevServer>(
            DevServer::Options{.testMode = parser.isSet(testModeOption), .dataFile = parser.value(dataOption)});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quillmoss-dev-server: cannot use the data file: %s\n", e.what());
        return 1;
    }
    DevServer &server = *owned;
    UpdateOffer offer;
    offer.latest = parser.value(latestOption);
    offer.min = parser.value(minOption);
    offer.force = parser.isSet(forceOption);
    offer.notes = parser.value(notesOption);
    offer.installerSize = parser.value(sizeOption).toLongLong();
    offer.sendLength = !parser.isSet(noLengthOption);
    // Zero is a possible cut-off, so the number cannot say whether the option was given. Without
    // the option, truncateAt keeps the value UpdateOffer starts with.
    if (parser.isSet(truncateOption))
        offer.truncateAt = parser.value(truncateOption).toLongLong();
    // Without --download-rate the text is empty and toLongLong gives 0. The check below refuses
    // negative numbers, so 0 goes through as the rate of a plain run.
    offer.bytesPerSecond = parser.value(rateOption).toLongLong();
    if (offer.installerSize < 0 || offer.bytesPerSecond < 0) {
        std::fprintf(stderr, "quillmoss-dev-server: invalid installer size or rate\n");
        return 2;
    }
    // Set before the server listens, so the first request already meets the offer.
    server.app().setOffer(offer);
    // The cast loses nothing, as the port was checked against 65535 above. A result of 0 means
    // that listening failed.
    if (server.start(static_cast<quint16>(port)) == 0) {
        std::fprintf(stderr, "quillmoss-dev-server: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    if (server.testMode())
        std::fprintf(stderr, "quillmoss-dev-server: test mode, verification codes are echoed in replies\n");
    // Printed after start() has succeeded, so a program that reads this line can connect right
    // away. The flush matters when standard output is a pipe: it is then usually buffered in full,
    // and the reader would wait for a line held back while the event loop runs.
    std::printf("%s\n", qPrintable(server.baseUrl()));
    std::fflush(stdout);
    return app.exec();
}
