#pragma once

// Small helpers the benchmark programs share.
#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QString>

#include <QCoro/QCoroTask>

namespace bench {

// Runs the event loop until the task is done.
inline void run(QCoro::Task<void> task)
{
    bool done = false;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<void> {
        co_await std::move(task);
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done)
        loop.exec();
}

// One of the kernel's memory counts of the process ("VmRSS:", "VmHWM:"), in MB.
inline double statusMegabytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The process's resident memory, from the kernel's own count.
inline double residentMegabytes()
{
    return statusMegabytes("VmRSS:");
}

}  // namespace bench
