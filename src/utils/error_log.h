#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// An in-memory record of the errors that Qt, the platform and detached
// coroutines report. Entries are kept for inspection only; the app never reads
// them back, so the list holds the latest `maxEntries`.
class ErrorLog {
public:
    ErrorLog() = delete;

    static constexpr qsizetype maxEntries = 500;

    // Once per process: records Qt's warnings, criticals and fatals (then hands
    // them on to the previous message handler, so they still print) and the
    // failures of detached tasks.
    static void hook();

    // An error that escaped an asynchronous step: "[time] async: <error>" and the
    // stack's first 40 non-blank lines.
    static void captureAsync(const QString &error, const QString &stack = QString());
    // An error the platform layer caught (an exception out of an event handler):
    // "[platform] <error>" and the stack.
    static void capturePlatform(const QString &error, const QString &stack = QString());

    static QStringList logs();

    // Local time, "2024-03-05T14:07:09.120": no zone.
    static QString now();
    // The first `count` lines of `stack` that are not blank, joined with "\n".
    static QString topLines(const QString &stack, int count = 40);

private:
    // One report of Qt's: its kind, text and where it came from, each possibly absent.
    struct ToolkitReport {
        QString type;
        QString error;
        std::optional<QString> context;
        std::optional<QString> library;
        std::optional<QString> stack;
    };

    static void _capture(const ToolkitReport &report);
    static bool _isKnownNoise(const ToolkitReport &report);
    static void append(QString entry);
    static void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);
};
