#pragma once

#include <QString>
#include <QStringList>

// The PowerShell script that takes over from the application: it waits for the
// application to end, checks the installer's signature once more, runs the
// installer silently with elevation and starts the application again.
class HandOverScript {
public:
    HandOverScript() = delete;

    struct Params {
        QString installerPath;
        QString executablePath;  // the running program, resolved
        QString executableFolder;
        QString scriptPath;  // the script deletes itself at the end
        qint64 processId = 0;
        QString signer;  // the installer must still be signed by it
    };

    // A single-quoted PowerShell literal. PowerShell closes such a literal at any
    // of the five single-quote characters, so each of them is doubled.
    static QString literal(const QString &text);
    static QString text(const Params &params);
    // The file's bytes: UTF-8 with a byte-order mark, so that Windows PowerShell
    // reads non-ASCII paths unchanged.
    static QByteArray bytes(const Params &params);

    // The script host by its absolute path below the system folder, and its arguments.
    static QString hostProgram(const QString &systemFolder);
    static QStringList hostArguments(const QString &scriptPath);
};
