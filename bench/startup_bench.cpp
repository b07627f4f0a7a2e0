// Process start to first painted frame: the sign-in page, the restored shell
// with an empty cache and with 1,000, 10,000 and 100,000 cached tasks (the
// guide done, so the shell is what shows), each beside a bare Qt window
// started the same way in the same run. The shell's frame is its own, not the
// spinner the window shows while the signed-in state is being restored.
#include "services/local_database.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct Profile {
    QTemporaryDir dir;

    QString data() const { return dir.filePath(QStringLiteral("data")); }
    QString config() const { return dir.filePath(QStringLiteral("config")); }
};

Profile &profile(const QString &mode)
{
    static std::map<QString, std::unique_ptr<Profile>> profiles;
    auto &slot = profiles[mode];
    if (slot)
        return *slot;
    slot = std::make_unique<Profile>();
    Profile &p = *slot;
    QDir().mkpath(p.data() + QStringLiteral("/QuillMoss/databases"));
    QDir().mkpath(p.config() + QStringLiteral("/QuillMoss"));
    // A loopback port nobody listens on: requests fail at once, as offline.
    QFile settings(p.config() + QStringLiteral("/QuillMoss/settings.json"));
    settings.open(QIODevice::WriteOnly);
    settings.write(R"({"server_base_url": "http://127.0.0.1:9"})");
    settings.close();
    if (mode.startsWith(QLatin1String("shell"))) {
        QFile prefs(p.data() + QStringLiteral("/QuillMoss/preferences.json"));
        prefs.open(QIODevice::WriteOnly);
        prefs.write(R"({"auth_user": "{\"id\":\"u1\",\"username\":\"bench\"}", "onboarding_done_u1": true})");
        prefs.close();
    }
    // "shell1000": the shell over that many cached tasks.
    if (const int tasks = mode.mid(5).toInt(); mode.startsWith(QLatin1String("shell")) && tasks > 0) {
        LocalDatabase db(p.data() + QStringLiteral("/QuillMoss/databases/quillmoss.db"));
        QList<QJsonObject> rows;
        for (int i = 0; i < tasks; ++i)
            rows.append(QJsonObject{{"id", QStringLiteral("t%1").arg(i)},
                                    {"user_id", "u1"},
                                    {"title", QStringLiteral("任务 %1").arg(i)},
                                    {"status", "pending"},
                                    {"is_active", 1},
                                    {"end_date", "2026-12-20T10:00:00"}});
        db.cacheTasks(rows);
    }
    return p;
}

// Each mode's start times, for the lines printed after the run.
std::map<QString, std::vector<double>> &startTimes()
{
    static std::map<QString, std::vector<double>> times;
    return times;
}

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void runProbe(benchmark::State &state, const QString &mode)
{
    Profile &p = profile(mode);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Offscreen unless told otherwise: under xvfb-run with QT_QPA_PLATFORM=xcb
    // the frames go to the X server.
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), p.data());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), p.config());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    for (auto _ : state) {
        QProcess probe;
        probe.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        probe.start(QStringLiteral(FIRST_FRAME_PROBE), {mode});
        probe.waitForFinished(30000);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        startTimes()[mode].push_back(timer.nsecsElapsed() / 1e6);
        if (probe.exitCode() != 0)
            state.SkipWithError("probe failed");
    }
}

void BM_BareWindow(benchmark::State &state)
{
    runProbe(state, QStringLiteral("bare"));
}
void BM_SignInPage(benchmark::State &state)
{
    runProbe(state, QStringLiteral("login"));
}
void BM_RestoredShell(benchmark::State &state)
{
    runProbe(state, QStringLiteral("shell"));
}
// `state.range(0)` cached tasks.
void BM_RestoredShellCachedTasks(benchmark::State &state)
{
    runProbe(state, QStringLiteral("shell%1").arg(state.range(0)));
}

// Each figure beside the bare window's, medians of the same run.
void printRatios()
{
    const double bare = medianOf(startTimes()[QStringLiteral("bare")]);
    if (bare <= 0)
        return;
    std::printf("\nbare window, start to first frame: %.1f ms median\n", bare);
    for (const auto &[mode, what] : {std::pair{"login", "sign-in page"}, std::pair{"shell", "restored shell"},
                                     std::pair{"shell1000", "restored shell, 1000 cached tasks"},
                                     std::pair{"shell10000", "restored shell, 10000 cached tasks"},
                                     std::pair{"shell100000", "restored shell, 100000 cached tasks"}}) {
        const double ms = medianOf(startTimes()[QString::fromLatin1(mode)]);
        if (ms > 0)
            std::printf("%s: %.1f ms median; %.2fx the bare window (target <= 3x)\n", what, ms, ms / bare);
    }
}

}  // namespace

BENCHMARK(BM_BareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SignInPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RestoredShell)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RestoredShellCachedTasks)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printRatios();
    benchmark::Shutdown();
    return 0;
}
