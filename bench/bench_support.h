#pragma once

// Small helpers the benchmark programs share.
#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QString>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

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

// A memory line of the kernel's own count for this process, in megabytes.
inline double statusMegabytes(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The process's resident memory now.
inline double residentMegabytes()
{
    return statusMegabytes("VmRSS:");
}

// The most it was resident since it started, or since "5" went to /proc/self/clear_refs.
inline double peakResidentMegabytes()
{
    return statusMegabytes("VmHWM:");
}

// Runs the benchmarks the command line names; the caller makes the application object first.
inline int runBenchmarks(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
