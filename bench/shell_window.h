#pragma once

// The list benches' stage: the app's window at 1280×800 with the app's theme,
// the shell (rail and tabs) pushed in it as after a sign-in, 10,000 people and
// 10,000 tasks (tasks naming people) in the stores, and a clock that stops at
// the first frame flushed to the window after a change. QUILLMOSS_BENCH_ROWS
// sets another count of each (1000, 100000), to see how a cost grows.
//
// The window is the app's own (QuillMossApp) on the platform the process runs
// on: offscreen unless QT_QPA_PLATFORM says otherwise, as the test suite runs;
// under xvfb-run with QT_QPA_PLATFORM=xcb the frames go to the X server.
#include "bench_support.h"

#include "app/app_theme.h"
#include "app/quillmoss_app.h"
#include "config/server_config.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "screens/shell/main_screen.h"
#include "services/app_services.h"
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
#include <string>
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
inline const QString kShellUser = QStringLiteral("u1");

// Server-like ids: random hex, so neither the list nor a hash sees them in order.
inline QString recordId(const char *prefix, int i)
{
    quint64 x = quint64(i) + 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(x, 16, 16, QLatin1Char('0'));
}

inline QJsonObject shellPerson(int i)
{
    static const char *const relations[] = {"朋友", "客户", "同事", "", "家人", "合作伙伴"};
    QJsonObject r{{"id", recordId("person", i)},
                  {"name", QStringLiteral("联系人%1").arg(i)},
                  {"user_id", kShellUser},
                  {"is_active", true},
                  {"my_relation_type", QString::fromUtf8(relations[i % 6])}};
    if (i % 3)
        r.insert("company", QStringLiteral("某某科技有限公司"));
    if (i % 4 == 0)
        r.insert("title", QStringLiteral("经理"));
    if (i % 5 == 0)
        r.insert("relation_count", i % 17);
    return r;
}

// Every other task has an end date around today, a third of them name one or
// two people, some a person the store does not hold.
inline QJsonObject shellTask(int i)
{
    static const char *const priorities[] = {"high", "medium", "low"};
    static const char *const statuses[] = {"pending", "pending", "in_progress", "completed"};
    QJsonObject t{{"id", recordId("task", i)},
                  {"user_id", kShellUser},
                  {"title", QStringLiteral("任务 %1：整理季度报告并发给团队").arg(i)},
                  {"description", QStringLiteral("第 %1 项").arg(i)},
                  {"priority", priorities[i % 3]},
                  {"status", statuses[i % 4]},
                  {"is_all_day", i % 7 != 0},
                  {"is_recurring", i % 11 == 0},
                  {"is_active", 1}};
    const QDate today = QDate::currentDate();
    if (i % 2 == 0)
        t.insert("end_date", today.addDays(i % 60 - 30).toString(Qt::ISODate));
    else if (i % 9 == 1)
        t.insert("start_date", today.addDays(i % 20).toString(Qt::ISODate) + QStringLiteral("T09:00:00"));
    if (i % 7 == 0)
        t.insert("end_time", QStringLiteral("18:30"));
    if (i % 3 == 0)
        t.insert("person_ids",
                 QJsonArray{recordId("person", (i * 7) % kShellRecords),
                            recordId("person", (i * 13 + 5) % (kShellRecords + 50))});
    else if (i % 3 == 1)
        t.insert("person_id", recordId("person", (i * 31) % kShellRecords));
    return t;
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
                 double e = 0)
{
    char line[512];
    std::snprintf(line, sizeof line, format, a, b, c, d, e);
    summary()[name] = line;
}

// The build figures of a list beside its floor, a bare QListView of uniform
// rows (it measures one row), and beside a bare QListView that measures every
// row, a slower yardstick given for comparison only; as counters and as lines.
inline void noteBuild(benchmark::State &state, const char *what, const Timings &ours, const Timings &bare,
                      const Timings &uniform)
{
    const double floor = std::max(1e-9, uniform.warmMedian());
    const double measuring = std::max(1e-9, bare.warmMedian());
    state.counters["first_ms"] = ours.first();
    state.counters["warm_ms"] = ours.warmMedian();
    state.counters["floor_first_ms"] = uniform.first();
    state.counters["floor_warm_ms"] = uniform.warmMedian();
    state.counters["floor_ratio"] = ours.warmMedian() / floor;
    state.counters["measuring_warm_ms"] = bare.warmMedian();
    state.counters["measuring_ratio"] = ours.warmMedian() / measuring;
    char line[600];
    std::snprintf(line, sizeof line,
                  "%s, build to first frame: %.1f ms warm, %.1f ms first (target < 100 ms)\n"
                  "  floor, bare QListView of uniform rows: %.1f ms warm, %.1f ms first; ratio %.2fx warm, %.2fx first "
                  "(target <= 3x)\n"
                  "  bare QListView measuring every row (slower, not a floor): %.1f ms warm, %.1f ms first; "
                  "ratio %.2fx warm",
                  what, ours.warmMedian(), ours.first(), uniform.warmMedian(), uniform.first(),
                  ours.warmMedian() / floor, ours.first() / std::max(1e-9, uniform.first()), bare.warmMedian(),
                  bare.first(), ours.warmMedian() / measuring);
    summary()[std::string("1 ") + what] = line;
}

inline void printSummary()
{
    std::printf("\n");
    for (const auto &[name, line] : summary())
        std::printf("%s\n", line.c_str());
}

// The signed-out stores with every record, the app's window and the shell in it.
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
        // A loopback port nobody listens on: the update check fails at once.
        ServerConfig::setBaseUrl(QStringLiteral("http://127.0.0.1:9"));
        preferences = std::make_unique<Preferences>(dir.filePath(QStringLiteral("preferences.json")));
        services = std::make_unique<AppServices>(dir.filePath(QStringLiteral("quillmoss.db")));
        QList<QJsonObject> tasks;
        for (int i = 0; i < kShellRecords; ++i)
            tasks << shellTask(i);
        services->database().cacheTasks(tasks);
        stores = std::make_unique<AppStores>(*services, *preferences, std::make_unique<AuthProvider>(*preferences));
        QList<QJsonObject> people;
        for (int i = 0; i < kShellRecords; ++i)
            people << shellPerson(i);
        stores->persons().setAll(people);
        // Signed out, the task store reads the user's cached tasks: all of them.
        {
            const Session cacheReader(std::nullopt, kShellUser);
            run(stores->tasks().loadTasks());
        }
        if (stores->tasks().tasks().size() != kShellRecords || stores->persons().persons().size() != kShellRecords) {
            std::fprintf(stderr, "shell bench: the stores do not hold every record\n");
            std::exit(1);
        }
        window = std::make_unique<QuillMossApp>(*stores);
        window->resize(kShellWindow);
        window->show();
        untilPainted(window.get());
        // As after a sign-in: the shell over the sign-in page.
        shell = new MainScreen(*stores, std::move(pages));
        window->navigator()->push(shell, QStringLiteral("/home"));
        untilPainted(shell);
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
