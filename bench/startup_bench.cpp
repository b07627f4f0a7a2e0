// Process start until the rows are on screen and the event loop is idle: the
// sign-in page, the restored shell with an empty cache and over 1,000, 10,000
// and 100,000 cached tasks and as many people (written as a sync pull writes
// them; the guide done, the server out of reach), each beside the floors
// started the same way in the same run: a bare Qt window, and bare
// QListViews of uniform rows showing the same cached titles and names read
// with plain SQLite. The shell's rows are the Today page painted once the
// stores hold the cached records (it reads them after the shell's first
// frame). Each start also gives its first frame and the longest the event
// loop was held up (the probe's own timer measuring its lateness).
#include "bench_records.h"
#include "event_loop_meter.h"

#include "services/local_database.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

// One profile per count of cached records, signed in; "login" has none.
Profile &profile(const QString &key, bool signedIn, int records)
{
    static std::map<QString, std::unique_ptr<Profile>> profiles;
    auto &slot = profiles[key];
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
    if (signedIn) {
        QFile prefs(p.data() + QStringLiteral("/QuillMoss/preferences.json"));
        prefs.open(QIODevice::WriteOnly);
        prefs.write(R"({"auth_user": "{\"id\":\"u1\",\"username\":\"bench\"}", "onboarding_done_u1": true})");
        prefs.close();
    }
    if (records > 0) {
        LocalDatabase db(p.data() + QStringLiteral("/QuillMoss/databases/quillmoss.db"));
        bench::cacheAsPulled(db, records, records);
    }
    return p;
}

// What one start gave, in ms from its launch.
struct Start {
    double first = 0;
    double rows = 0;
    double settled = 0;
    double gap = 0;
};

std::map<QString, std::vector<Start>> &starts()
{
    static std::map<QString, std::vector<Start>> all;
    return all;
}

// The median of one figure of a mode's starts.
double medianOf(const QString &mode, double Start::*figure)
{
    std::vector<double> v;
    for (const Start &s : starts()[mode])
        v.push_back(s.*figure);
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void runProbe(benchmark::State &state, const QString &mode, Profile &p)
{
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
        env.insert(QStringLiteral("QUILLMOSS_PROBE_LAUNCHED_NS"), QString::number(bench::monotonicNs()));
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(FIRST_FRAME_PROBE), {mode});
        probe.waitForFinished(180000);
        Start s;
        const QList<QByteArray> words = probe.readAllStandardOutput().simplified().split(' ');
        if (probe.exitCode() != 0 || words.size() < 8) {
            state.SkipWithError("probe failed");
            break;
        }
        s.first = words[1].toDouble();
        s.rows = words[3].toDouble();
        s.settled = words[5].toDouble();
        s.gap = words[7].toDouble();
        state.SetIterationTime(s.settled / 1e3);
        starts()[mode].push_back(s);
    }
    state.counters["first_ms"] = medianOf(mode, &Start::first);
    state.counters["rows_ms"] = medianOf(mode, &Start::rows);
    state.counters["settled_ms"] = medianOf(mode, &Start::settled);
    state.counters["gap_ms"] = medianOf(mode, &Start::gap);
}

void BM_BareWindow(benchmark::State &state)
{
    runProbe(state, QStringLiteral("bare"), profile(QStringLiteral("login"), false, 0));
}
void BM_SignInPage(benchmark::State &state)
{
    runProbe(state, QStringLiteral("login"), profile(QStringLiteral("login"), false, 0));
}
void BM_RestoredShell(benchmark::State &state)
{
    runProbe(state, QStringLiteral("shell"), profile(QStringLiteral("0"), true, 0));
}
// `state.range(0)` cached tasks and people: the floor's views of them, then the shell.
void BM_BareViewsOfTheRows(benchmark::State &state)
{
    const int records = int(state.range(0));
    runProbe(state, QStringLiteral("bareview%1").arg(records), profile(QString::number(records), true, records));
}
void BM_RestoredShellCachedRecords(benchmark::State &state)
{
    const int records = int(state.range(0));
    runProbe(state, QStringLiteral("shell%1").arg(records), profile(QString::number(records), true, records));
}

// Each figure beside the floors', medians of the same run.
void printRatios()
{
    const double bare = medianOf(QStringLiteral("bare"), &Start::settled);
    if (bare <= 0)
        return;
    std::printf("\nbare window, start to first frame, loop idle: %.1f ms median (longest stall %.1f ms)\n", bare,
                medianOf(QStringLiteral("bare"), &Start::gap));
    for (const auto &[mode, what] : {std::pair{"login", "sign-in page"}, std::pair{"shell", "restored shell"}}) {
        const QString m = QString::fromLatin1(mode);
        const double ms = medianOf(m, &Start::settled);
        if (ms > 0)
            std::printf("%s: %.1f ms median, idle at %.1f ms; longest stall %.1f ms; %.2fx the bare window\n", what,
                        medianOf(m, &Start::rows), ms, medianOf(m, &Start::gap), ms / bare);
    }
    for (const int records : {1000, 10000, 100000}) {
        const QString shell = QStringLiteral("shell%1").arg(records);
        const QString view = QStringLiteral("bareview%1").arg(records);
        const double rows = medianOf(shell, &Start::rows);
        // The user waits until the rows are on screen and the loop is idle, as the floor's figure is.
        const double settled = medianOf(shell, &Start::settled);
        const double floor = medianOf(view, &Start::settled);
        if (rows <= 0 || floor <= 0)
            continue;
        std::printf("restored shell, %d cached tasks and people: first frame %.1f ms, rows on screen %.1f ms, idle at "
                    "%.1f ms, longest stall %.1f ms (target <= 50 ms)\n"
                    "  floor, bare uniform views of the same rows: on screen and idle at %.1f ms, longest stall "
                    "%.1f ms; rows on screen and idle %.2fx the floor (target <= 3x), %.2fx the bare window\n",
                    records, medianOf(shell, &Start::first), rows, settled, medianOf(shell, &Start::gap), floor,
                    medianOf(view, &Start::gap), settled / floor, settled / bare);
    }
}

}  // namespace

BENCHMARK(BM_BareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SignInPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RestoredShell)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// 1k, 10k and 100k records, five starts each.
void overRecordCounts(benchmark::internal::Benchmark *b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}

BENCHMARK(BM_BareViewsOfTheRows)->Apply(overRecordCounts);
BENCHMARK(BM_RestoredShellCachedRecords)->Apply(overRecordCounts);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printRatios();
    benchmark::Shutdown();
    return 0;
}
