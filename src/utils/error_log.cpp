/*
 * Keeps a bounded in-memory list of error texts gathered from Qt's message handler, detached tasks
 * and direct calls. hook() installs both callbacks; handleMessage then builds a report for each
 * warning or worse, drops known noise and passes the rest to _capture and on to the previous
 * handler. Every entry ends in append, which shares one mutex with logs().
 */
#include "utils/error_log.h"

#include "utils/detached_task.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>

#include <cstdlib>
#include <mutex>

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define QUILLMOSS_HAVE_BACKTRACE 1
#endif

namespace {

// The mutex guards entries alone; previous is assigned inside the call_once in hook().
struct LogState {
    QMutex mutex;
    QStringList entries;
    QtMessageHandler previous = nullptr;
    std::once_flag hooked;
};

LogState &logState()
{
    static LogState state;
    return state;
}

// Set while a message is being recorded, so a message raised by the recording
// itself goes straight on instead of recursing.
thread_local bool t_recording = false;

// Takes up to 48 frames, so at most 47 lines remain once this function's own is skipped; topLines
// later cuts them to 40.
std::optional<QString> currentStack()
{
#ifdef QUILLMOSS_HAVE_BACKTRACE
    void *frames[48];
    const int count = backtrace(frames, 48);
    char **symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return std::nullopt;
    QStringList lines;
    for (int i = 1; i < count; ++i)  // frame 0 is this function
        lines.append(QString::fromLocal8Bit(symbols[i]));
    // backtrace_symbols returns one allocated block that also holds the strings, so a single free
    // releases them all, and only after the loop has copied them.
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
#else
    return std::nullopt;
#endif
}

QString typeName(QtMsgType type)
{
    switch (type) {
    case QtWarningMsg:
        return QStringLiteral("QtWarningMsg");
    case QtCriticalMsg:
        return QStringLiteral("QtCriticalMsg");
    case QtFatalMsg:
        return QStringLiteral("QtFatalMsg");
    case QtInfoMsg:
        return QStringLiteral("QtInfoMsg");
    case QtDebugMsg:
        break;
    }
    return QStringLiteral("QtDebugMsg");
}

std::optional<QString> contextText(const QMessageLogContext &context)
{
    QStringList parts;
    if (context.file && *context.file)
        parts.append(QStringLiteral("%1:%2").arg(QString::fromUtf8(context.file)).arg(context.line));
    if (context.function && *context.function)
        parts.append(QStringLiteral("in ") + QString::fromUtf8(context.function));
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QLatin1Char(' '));
}

}  // namespace

void ErrorLog::hook()
{
    LogState &state = logState();
    // A second installation would get handleMessage itself back as the previous handler, and each
    // message would then call itself without end.
    std::call_once(state.hooked, [&state] {
        state.previous = qInstallMessageHandler(&ErrorLog::handleMessage);
        setDetachedErrorHandler(
            [](const QString &context, const QString &error) { captureAsync(context + QStringLiteral(": ") + error); });
    });
}

void ErrorLog::handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QtMessageHandler previous = logState().previous;
    const bool isError = type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
    // The flag is per thread, so an error raised on another thread meanwhile is still recorded.
    if (isError && !t_recording) {
        t_recording = true;
        ToolkitReport report;
        report.type = typeName(type);
        report.error = message;
        report.context = contextText(context);
        if (context.category)
            report.library = QString::fromUtf8(context.category);
        // Tested before the stack is taken, so noise doesn't pay for a backtrace.
        const bool noise = _isKnownNoise(report);
        if (!noise) {
            report.stack = currentStack();
            _capture(report);
        }
        t_recording = false;
        if (noise)
            return;  // neither kept nor printed
    }
    // Debug and info messages come straight here unrecorded. A fatal one is already in the list by
    // now, before Qt ends the process.
    if (previous)
        previous(type, context, message);
}

bool ErrorLog::_isKnownNoise(const ToolkitReport &report)
{
    return report.error.contains(QLatin1String("RenderBox was not laid out"));
}

void ErrorLog::_capture(const ToolkitReport &report)
{
    if (_isKnownNoise(report))
        return;
    QString entry;
    entry += QLatin1Char('[') + now() + QStringLiteral("] ") + report.type + QStringLiteral(": ") + report.error
        + QLatin1Char('\n');
    entry += QStringLiteral("--- context ---\n");
    entry += report.context.value_or(QStringLiteral("(no context)")) + QLatin1Char('\n');
    entry += QStringLiteral("--- library ---\n");
    entry += report.library.value_or(QStringLiteral("null")) + QLatin1Char('\n');
    entry += QStringLiteral("--- stack (top 40) ---\n");
    entry += topLines(report.stack.value_or(QString())) + QLatin1Char('\n');
    append(std::move(entry));
}

void ErrorLog::captureAsync(const QString &error, const QString &stack)
{
    append(QLatin1Char('[') + now() + QStringLiteral("] async: ") + error + QLatin1Char('\n') + topLines(stack));
}

void ErrorLog::capturePlatform(const QString &error, const QString &stack)
{
    // Unlike the other two kinds of entry, this one has no time and keeps its stack uncut.
    append(QStringLiteral("[platform] ") + error + QLatin1Char('\n') + stack);
}

void ErrorLog::append(QString entry)
{
    LogState &state = logState();
    QMutexLocker lock(&state.mutex);
    state.entries.append(std::move(entry));
    // Drops from the front, so the oldest entry goes first: with 500 held, the 501st pushes out
    // the first.
    while (state.entries.size() > maxEntries)
        state.entries.removeFirst();
}

QStringList ErrorLog::logs()
{
    LogState &state = logState();
    QMutexLocker lock(&state.mutex);
    // The copy is made while the lock is held, so the caller gets a snapshot that later appends
    // don't change.
    return state.entries;
}

QString ErrorLog::now()
{
    // QDateTime keeps milliseconds only, so there are never microseconds to add.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

QString ErrorLog::topLines(const QString &stack, int count)
{
    QStringList kept;
    for (const QString &line : stack.split(QLatin1Char('\n'))) {
        // Counts kept lines rather than lines read, so blank ones don't use up the limit: "a", "",
        // "b", "c" with a count of 2 gives "a" and "b". An empty stack gives an empty text.
        if (kept.size() >= count)
            break;
        if (!line.trimmed().isEmpty())
            kept.append(line);
    }
    return kept.join(QLatin1Char('\n'));
}
