#pragma once

// The list benches' stage: the app's window at 1280×800 with the app's theme,
// signed in with the server out of reach, the shell (rail and tabs) in it as
// after a restore, 10,000 people and 10,000 tasks (tasks naming people) in the
// cache as a pull writes them and in the stores as the Today page loads them,
// and a clock that stops at the first frame flushed to the window after a
// change, or once the rows are on screen and the event loop is idle. QUILLMOSS_BENCH_ROWS
// sets another count of each (1000, 100000), to see how a cost grows.
//
// The window is the app's own (QuillMossApp) on the platform the process runs
// on: offscreen unless QT_QPA_PLATFORM says otherwise, as the test suite runs;
// under xvfb-run with QT_QPA_PLATFORM=xcb the frames go to the X server.
#include "bench_records.h"
#include "bench_support.h"
#include "event_loop_meter.h"

#include "app/app_theme.h"
#include "app/quillmoss_app.h"
#include "config/server_config.h"
#include "platform/memory_secret_store.h"
#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "screens/shell/main_screen.h"
#include "services/app_services.h"
#include "services/onboarding_service.h"
#include "services/preferences.h"
#include "services/session.h"
#include "widgets/navigator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QListView>
#include <QPointer>
#include <QStringListModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// People and tasks each: 10,000, or QUILLMOSS_BENCH_ROWS (1000 and 100000 give the other sizes).
inline int shellRecordsFromEnvironment()
{
    bool ok = false;
    const int rows = qEnvironmentVariableIntValue("QUILLMOSS_BENCH_ROWS", &ok);
    return ok && rows > 0 ? rows : 10000;
}
inline const int kShellRecords = shellRecordsFromEnvironment();
const QSize kShellWindow(1280, 800);
inline const QString kShellUser = kBenchUser;

inline QJsonObject shellPerson(int i)
{
    return benchPerson(i);
}
inline QJsonObject shellTask(int i)
{
    return benchTask(i, kShellRecords);
}

// The paints that reach a widget or any widget inside it.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget *widget) : _widget(widget) { qApp->installEventFilter(this); }
    ~PaintCount() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && _widget && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w == _widget || _widget->isAncestorOf(w))
                ++count;
        }
        return false;
    }

private:
    QPointer<QWidget> _widget;
};

// Runs the event loop until `widget` (or a widget in it) has been painted. The
// window paints its dirty widgets and flushes the frame in one turn of the
// loop, so once the turn that painted the widget is over, its frame is on the
// window.
inline bool untilPainted(QWidget *widget, int timeoutMs = 20000)
{
    PaintCount paints(widget);
    QElapsedTimer clock;
    clock.start();
    while (paints.count == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (clock.elapsed() > timeoutMs) {
            std::fprintf(stderr, "shell bench: no frame painted %s\n", qPrintable(widget->objectName()));
            return false;
        }
    }
    return true;
}

// Runs the event loop until nothing is waiting (deferred deletes included).
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

struct Timings {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    double first() const { return ms.empty() ? 0 : ms.front(); }
    double percentile(double p) const
    {
        if (ms.empty())
            return 0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const auto at = std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5));
        return sorted[at];
    }
    double median() const { return percentile(0.5); }
    // Without the first, which pays for what the process does once.
    double warmMedian() const
    {
        if (ms.size() < 2)
            return first();
        Timings rest;
        rest.ms.assign(ms.begin() + 1, ms.end());
        return rest.median();
    }
};

// Figures kept for the lines printed after the run, by name.
inline std::map<std::string, std::string> &summary()
{
    static std::map<std::string, std::string> lines;
    return lines;
}

inline void note(const std::string &name, const char *format, double a, double b = 0, double c = 0, double d = 0,
                 double e = 0, double f = 0)
{
    char line[1024];
    std::snprintf(line, sizeof line, format, a, b, c, d, e, f);
    summary()[name] = line;
}

// The times of the paints that reach a widget or any widget inside it, on a meter's clock.
class PaintTimes : public QObject {
public:
    PaintTimes(QWidget *widget, const EventLoopMeter &meter) : _widget(widget), _meter(meter)
    {
        qApp->installEventFilter(this);
    }
    ~PaintTimes() override { qApp->removeEventFilter(this); }
    int count() const { return int(_times.size()); }
    // The first paint; -1 before it.
    double firstMs() const { return _times.empty() ? -1 : _times.front(); }
    // The first paint at or after `ms`.
    std::optional<double> firstAfter(double ms) const
    {
        const auto it = std::lower_bound(_times.begin(), _times.end(), ms);
        return it == _times.end() ? std::nullopt : std::optional<double>(*it);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && _widget && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w == _widget || _widget->isAncestorOf(w))
                _times.push_back(_meter.nowMs());
        }
        return false;
    }

private:
    QPointer<QWidget> _widget;
    const EventLoopMeter &_meter;
    std::vector<double> _times;
};

// A store's loads (and the other operations that raise its loading flag) as
// they end, on a meter's clock.
template <typename Store>
class LoadWatch {
public:
    LoadWatch(Store &store, const EventLoopMeter &meter)
    {
        _connection = QObject::connect(&store, &Store::changed, &store, [this, &store, &meter] {
            if (store.isLoading())
                _loading = true;
            else if (std::exchange(_loading, false))
                _ends.push_back(meter.nowMs());
        });
    }
    ~LoadWatch() { QObject::disconnect(_connection); }
    // When the `nth` (from 1) that started since ended; none before.
    std::optional<double> endMs(int nth = 1) const
    {
        return int(_ends.size()) >= nth ? std::optional<double>(_ends[size_t(nth - 1)]) : std::nullopt;
    }

private:
    QMetaObject::Connection _connection;
    bool _loading = false;
    std::vector<double> _ends;
};

// Rows on screen once the `nth` load has ended: the first paint after its
// end, or its end when no paint follows within the quiet time.
template <typename Store>
std::optional<double> rowsAfterLoad(const LoadWatch<Store> &load, const PaintTimes &paints, const EventLoopMeter &meter,
                                    int nth = 1)
{
    const std::optional<double> end = load.endMs(nth);
    if (!end)
        return std::nullopt;
    if (const std::optional<double> paint = paints.firstAfter(*end))
        return paint;
    return meter.nowMs() - *end >= EventLoopMeter::quietMs ? end : std::nullopt;
}

// Runs the event loop until it has been idle for a while: what a page that
// went left behind (its deletion, its animations) is over before the next
// figure starts.
inline void settleIdle()
{
    settle();
    EventLoopMeter meter;
    untilSettled(meter, [&meter]() -> std::optional<double> { return meter.nowMs(); });
}

// A page opened until its rows are on screen and the event loop is idle: each
// iteration's first frame, rows on screen, settled and longest stall, in ms.
struct OpenTimings {
    Timings firstFrame;
    Timings rows;
    Timings settled;
    Timings gap;
    void add(double first, const Settled &s)
    {
        firstFrame.add(first);
        rows.add(s.readyMs);
        settled.add(s.settledMs);
        gap.add(s.longestGapMs);
    }
};

// A list's open beside its floor, a bare QListView of uniform rows (it
// measures one row), and beside a bare QListView that measures every row, a
// slower yardstick given for comparison only; as counters and as lines. The
// first iteration is the cold open, the first of the process.
inline void noteOpen(benchmark::State &state, const char *what, const OpenTimings &ours, const OpenTimings &bare,
                     const OpenTimings &uniform)
{
    const double floor = std::max(1e-9, uniform.settled.warmMedian());
    const double floorFirst = std::max(1e-9, uniform.settled.first());
    state.counters["settled_first_ms"] = ours.settled.first();
    state.counters["settled_warm_ms"] = ours.settled.warmMedian();
    state.counters["gap_first_ms"] = ours.gap.first();
    state.counters["gap_warm_ms"] = ours.gap.warmMedian();
    state.counters["floor_warm_ms"] = uniform.settled.warmMedian();
    state.counters["floor_ratio"] = ours.settled.warmMedian() / floor;
    state.counters["floor_ratio_first"] = ours.settled.first() / floorFirst;
    char line[1200];
    std::snprintf(line, sizeof line,
                  "%s, opened until its rows are on screen and the event loop is idle: %.1f ms warm, %.1f ms cold "
                  "(first frame %.1f warm, %.1f cold; rows %.1f warm, %.1f cold); longest stall %.1f ms warm, %.1f "
                  "cold (target <= 50 ms)\n"
                  "  floor, bare QListView of uniform rows of the same texts: %.1f ms warm, %.1f ms first, longest "
                  "stall %.1f ms; ratio %.2fx warm, %.2fx cold (target <= 3x, cold <= 10x)\n"
                  "  bare QListView measuring every row (slower, not a floor): %.1f ms warm, %.1f ms first, longest "
                  "stall %.1f ms",
                  what, ours.settled.warmMedian(), ours.settled.first(), ours.firstFrame.warmMedian(),
                  ours.firstFrame.first(), ours.rows.warmMedian(), ours.rows.first(), ours.gap.warmMedian(),
                  ours.gap.first(), uniform.settled.warmMedian(), uniform.settled.first(), uniform.gap.warmMedian(),
                  ours.settled.warmMedian() / floor, ours.settled.first() / floorFirst, bare.settled.warmMedian(),
                  bare.settled.first(), bare.gap.warmMedian());
    summary()[std::string("1 ") + what] = line;
}

inline void printSummary()
{
    std::printf("\n");
    for (const auto &[name, line] : summary())
        std::printf("%s\n", line.c_str());
}

// Signed in, offline: the stores read every record from the cache as the app
// does when the server cannot be reached, the app's window and the shell in it
// as after a restore, the guide done.
struct Shell {
    QTemporaryDir dir;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<AppStores> stores;
    std::unique_ptr<QuillMossApp> window;
    MainScreen *shell = nullptr;

    // `pages` builds the shell's tab pages (see MainScreen); empty for the app's own.
    explicit Shell(MainScreen::PageFactory pages = {})
    {
        if (!dir.isValid()) {
            std::fprintf(stderr, "shell bench: no temporary folder\n");
            std::exit(1);
        }
        // A loopback port nobody listens on: every request fails at once, as offline.
        ServerConfig::setBaseUrl(QStringLiteral("http://127.0.0.1:9"));
        preferences = std::make_unique<Preferences>(dir.filePath(QStringLiteral("preferences.json")));
        preferences->setString(AuthProvider::userKey,
                               QStringLiteral(R"({"id":"%1","username":"bench"})").arg(kShellUser));
        preferences->setBool(OnboardingService::doneKey(kShellUser), true);
        auto secrets = std::make_unique<MemorySecretStore>();
        secrets->write(AuthProvider::tokenKey, QStringLiteral("bench"));  // held at once
        Platform::setSecretStore(std::move(secrets));
        services = std::make_unique<AppServices>(dir.filePath(QStringLiteral("quillmoss.db")));
        cacheAsPulled(services->database(), kShellRecords, kShellRecords);
        stores = std::make_unique<AppStores>(*services, *preferences, std::make_unique<AuthProvider>(*preferences));
        run(stores->auth().loadToken());
        if (!stores->auth().isSignedIn()) {
            std::fprintf(stderr, "shell bench: not signed in\n");
            std::exit(1);
        }
        window = std::make_unique<QuillMossApp>(*stores, std::move(pages));
        window->resize(kShellWindow);
        window->show();
        // The Today page loads the stores after its first frame; a shell
        // without it has them loaded as the Today page would.
        EventLoopMeter meter;
        untilSettled(meter, [this, &meter]() -> std::optional<double> {
            shell = window->findChild<MainScreen *>();
            if (!shell || stores->tasks().isLoading() || stores->persons().isLoading())
                return std::nullopt;
            return meter.nowMs();
        });
        if (stores->tasks().tasks().size() != kShellRecords)
            run(stores->tasks().loadTasks());
        if (stores->persons().persons().size() != kShellRecords)
            run(stores->persons().loadPersons());
        if (!shell || stores->tasks().tasks().size() != kShellRecords
            || stores->persons().persons().size() != kShellRecords) {
            std::fprintf(stderr, "shell bench: the stores do not hold every record (%lld tasks, %lld people)\n",
                         qlonglong(stores->tasks().tasks().size()), qlonglong(stores->persons().persons().size()));
            std::exit(1);
        }
        settle();
    }
    ~Shell()
    {
        window.reset();
        settle();
        stores.reset();
        services.reset();
    }

    Navigator &navigator() const { return *window->navigator(); }
};

// A plain QListView of the given texts as a page: the floor a list screen is
// held to. Uniform: every row as high as the first, so that the view measures
// one row instead of all of them.
inline QWidget *bareListPage(const QStringList &texts, bool uniform = false)
{
    auto *view = new QListView;
    view->setObjectName(QStringLiteral("bareList"));
    view->setUniformItemSizes(uniform);
    view->setModel(new QStringListModel(texts, view));
    return view;
}

// Starts the process as the benches need it: offscreen unless told otherwise,
// private data folders, the app's theme.
struct Process {
    QTemporaryDir home;
    std::unique_ptr<QApplication> app;

    Process(int &argc, char **argv)
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_DATA_HOME", home.path().toUtf8() + "/data");
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8() + "/config");
        app = std::make_unique<QApplication>(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("QuillMoss"));
        applyAppTheme(*app);
    }
};

}  // namespace bench
