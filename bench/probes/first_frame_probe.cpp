// Starts like the app (or as a bare Qt window) and exits once what the mode
// shows is on screen and the event loop is idle:
//   bare          an empty window, at its first frame;
//   bareview<N>   bare QListViews of uniform rows of the cached tasks' titles
//                 and people's names, read with plain SQLite: the floor of
//                 a window showing the same rows;
//   login         the sign-in page;
//   shell         the restored shell over an empty cache;
//   shell<N>      the restored shell over N cached tasks and people: the
//                 Today page painted once the stores hold them (it reads them
//                 after the shell's first frame).
// Prints "first F rows R settled S gap G": ms from the launch (the time the
// benchmark hands over in QUILLMOSS_PROBE_LAUNCHED_NS, on the monotonic
// clock) to the first painted frame, to the rows on screen, to the loop idle
// after them, and the longest the event loop was held up on the way.
// The per-user folders come from the environment (XDG_*), set by the benchmark.
#include "event_loop_meter.h"

#include "app/app_theme.h"
#include "app/start_up.h"
#include "platform/memory_secret_store.h"
#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "services/local_database.h"
#include "services/preferences.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QListView>
#include <QString>
#include <QStringListModel>
#include <QWidget>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unistd.h>
#include <utility>

namespace {

using bench::EventLoopMeter;

// The time of the first paint of a widget named `target` or of a widget in
// it, and of the first such paint at or after a moment the caller sets.
class TargetPaints : public QObject {
public:
    TargetPaints(QString target, const EventLoopMeter &meter) : _target(std::move(target)), _meter(meter) {}

    std::optional<double> first;
    std::optional<double> after;
    // Paints from now on count for `after`.
    void watchFromNow() { _watching = true; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && isTarget(static_cast<QWidget *>(watched))) {
            const double now = _meter.nowMs();
            if (!first)
                first = now;
            if (_watching && !after)
                after = now;
        }
        return false;
    }

private:
    bool isTarget(const QWidget *widget) const
    {
        if (_target.isEmpty())
            return widget->isWindow();
        for (; widget; widget = widget->parentWidget()) {
            if (widget->objectName() == _target)
                return true;
        }
        return false;
    }

    QString _target;
    const EventLoopMeter &_meter;
    bool _watching = false;
};

qint64 launchedNs()
{
    bool ok = false;
    const qint64 at = qEnvironmentVariable("QUILLMOSS_PROBE_LAUNCHED_NS").toLongLong(&ok);
    return ok ? at : bench::monotonicNs();
}

// One column of the cache for the bench's user, as plain SQLite reads it.
QStringList readColumn(sqlite3 *db, const char *sql)
{
    QStringList texts;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return texts;
    sqlite3_bind_text(statement, 1, "u1", 2, SQLITE_STATIC);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        texts.append(QString::fromUtf8(text, sqlite3_column_bytes(statement, 0)));
    }
    sqlite3_finalize(statement);
    return texts;
}

// The floor: the cached titles and names in bare uniform views side by side.
std::unique_ptr<QWidget> bareViews()
{
    QStringList titles;
    QStringList names;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(LocalDatabase::defaultPath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        titles = readColumn(db, "SELECT title FROM tasks WHERE is_active = 1 AND user_id = ? ORDER BY end_date");
        names = readColumn(db, "SELECT name FROM persons WHERE is_active = 1 AND user_id = ?");
    }
    sqlite3_close(db);
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("bareView"));
    auto *row = new QHBoxLayout(window.get());
    for (const QStringList *texts : {&names, &titles}) {
        auto *view = new QListView(window.get());
        view->setUniformItemSizes(true);
        view->setModel(new QStringListModel(*texts, view));
        row->addWidget(view);
    }
    window->resize(1280, 800);
    window->show();
    return window;
}

QString targetOf(const QString &mode)
{
    if (mode == QLatin1String("login"))
        return QStringLiteral("LoginScreen");
    if (mode.startsWith(QLatin1String("bareview")))
        return QStringLiteral("bareView");
    if (mode.startsWith(QLatin1String("shell")))
        return QStringLiteral("MainScreen");
    return {};
}

// The stores hold the cached records and read no more.
bool storesLoaded(const StartUp &startUp, int records)
{
    AppStores *stores = startUp.stores();
    return stores && !stores->tasks().isLoading() && !stores->persons().isLoading()
        && stores->tasks().tasks().size() == records && stores->persons().persons().size() == records;
}

[[noreturn]] void report(const std::optional<double> &first, const bench::Settled &settled)
{
    std::printf("first %.2f rows %.2f settled %.2f gap %.2f\n", first.value_or(-1), settled.readyMs, settled.settledMs,
                settled.longestGapMs);
    std::fflush(stdout);
    // The figures are out: the teardown is not what the user waits for.
    ::_exit(settled.timedOut || !first ? 1 : 0);
}

}  // namespace

int main(int argc, char **argv)
{
    const qint64 launched = launchedNs();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("QuillMoss"));
    EventLoopMeter meter(launched);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("bare");
    TargetPaints paints(targetOf(mode), meter);
    app.installEventFilter(&paints);

    if (mode == QLatin1String("bare") || mode.startsWith(QLatin1String("bareview"))) {
        std::unique_ptr<QWidget> window;
        if (mode == QLatin1String("bare")) {
            window = std::make_unique<QWidget>();
            window->resize(1280, 800);
            window->show();
        } else {
            window = bareViews();
        }
        report(paints.first, bench::untilSettled(meter, [&] { return paints.first; }));
    }

    applyAppTheme(app);
    auto secrets = std::make_unique<MemorySecretStore>();
    if (mode.startsWith(QLatin1String("shell")))
        secrets->write(AuthProvider::tokenKey, QStringLiteral("probe-token"));
    Platform::setSecretStore(std::move(secrets));
    StartUp startUp(Preferences::defaultPath(), LocalDatabase::defaultPath());
    auto running = startUp.run();
    const int records = mode.startsWith(QLatin1String("shell")) ? mode.mid(5).toInt() : 0;
    TargetPaints today(QStringLiteral("TodayScreen"), meter);
    app.installEventFilter(&today);
    std::optional<double> loadedMs;
    const auto ready = [&]() -> std::optional<double> {
        if (records == 0)
            return paints.first;
        if (!loadedMs && storesLoaded(startUp, records)) {
            loadedMs = meter.nowMs();
            today.watchFromNow();
        }
        // The Today page's frame after the loads; their end when none follows.
        if (today.after)
            return today.after;
        if (loadedMs && meter.nowMs() - *loadedMs >= EventLoopMeter::quietMs)
            return loadedMs;
        return std::nullopt;
    };
    report(paints.first, bench::untilSettled(meter, ready));
}
