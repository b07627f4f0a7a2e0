// Times what the user waits for while the cache is read: the app started over
// N cached tasks and N cached people with the server unreachable, until the
// Today page holds every task and is painted with the event loop idle; then
// the task list opened from it, and the people tab, each to its settled
// frame. Beside them, a bare Qt window showing a uniform QListView of the same
// N rows, and a second such view opened in it. Each line printed gives the
// time to the settled frame and the longest gap of the event loop (a 2 ms
// timer measuring its own lateness).
//   cache_read_probe fill N   (writes the cache of the profile in XDG_DATA_HOME)
//   cache_read_probe bare N | app N
#include "app/app_theme.h"
#include "app/start_up.h"
#include "platform/memory_secret_store.h"
#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "screens/shell/main_screen.h"
#include "services/local_database.h"
#include "services/preferences.h"
#include "widgets/navigator.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QListView>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace {

const QString kUser = QStringLiteral("u1");

void fill(int n)
{
    LocalDatabase db(LocalDatabase::defaultPath());
    const QStringList statuses{"pending", "in_progress", "completed"};
    const QStringList priorities{"low", "medium", "high"};
    QList<QJsonObject> people;
    QList<QJsonObject> tasks;
    for (int i = 0; i < n; ++i) {
        people.append(QJsonObject{{"id", QStringLiteral("p%1").arg(i)},
                                  {"user_id", kUser},
                                  {"name", QStringLiteral("人物 %1").arg(i)},
                                  {"phone", QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'))},
                                  {"category", "other"},
                                  {"is_active", 1},
                                  {"created_at", "2026-01-01T08:00:00"}});
        const QDate end = QDate::currentDate().addDays(i % 60 - 20);
        tasks.append(QJsonObject{{"id", QStringLiteral("t%1").arg(i)},
                                 {"user_id", kUser},
                                 {"title", QStringLiteral("任务 %1").arg(i)},
                                 {"description", QStringLiteral("说明 %1").arg(i)},
                                 {"status", statuses[i % 3]},
                                 {"priority", priorities[i % 3]},
                                 {"person_ids", QJsonArray{QStringLiteral("p%1").arg(i)}},
                                 {"is_active", 1},
                                 {"end_date", end.toString(Qt::ISODate) + QStringLiteral("T10:00:00")},
                                 {"created_at", "2026-01-01T08:00:00"}});
    }
    db.cachePersons(people);
    db.cacheTasks(tasks);
}

// The longest wait of the event loop since the last reset: a timer due every
// 2 ms notes how late each of its ticks came.
class GapMeter : public QObject {
public:
    GapMeter()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(2);
        connect(&_timer, &QTimer::timeout, this, [this] {
            const qint64 now = _clock.nsecsElapsed();
            _longest = std::max(_longest, now - _last);
            _last = now;
        });
        _clock.start();
        _last = _clock.nsecsElapsed();
        _timer.start();
    }
    void reset()
    {
        _longest = 0;
        _last = _clock.nsecsElapsed();
    }
    double longestMs() const { return std::max<qint64>(_longest, _clock.nsecsElapsed() - _last) / 1e6; }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _longest = 0;
};

// Calls back once `ready` holds, a frame has been painted since, and the event
// loop is about to wait with nothing to do: the rows are on screen and settled.
class Settle : public QObject {
public:
    Settle(std::function<bool()> ready, std::function<void()> done)
        : _ready(std::move(ready)), _done(std::move(done))
    {
        qApp->installEventFilter(this);
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (_finished || !_ready())
                return;
            if (_painted) {
                _finished = true;
                qApp->removeEventFilter(this);
                QTimer::singleShot(0, qApp, _done);
            } else if (!std::exchange(_asked, true)) {
                // Ready without a change on screen: the next frame shows it all the same.
                for (QWidget *top : QApplication::topLevelWidgets())
                    top->update();
            }
        });
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && _ready())
            _painted = true;
        return false;
    }

private:
    std::function<bool()> _ready;
    std::function<void()> _done;
    bool _painted = false;
    bool _asked = false;
    bool _finished = false;
};

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

QStringList rowTexts(int n)
{
    QStringList rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i)
        rows.append(QStringLiteral("任务 %1").arg(i));
    return rows;
}

struct Run {
    QElapsedTimer clock;
    GapMeter gaps;
    std::unique_ptr<Settle> settle;

    void stage(const char *name, std::function<bool()> ready, std::function<void()> next)
    {
        settle = std::make_unique<Settle>(std::move(ready), [this, name, next = std::move(next)] {
            std::printf("%s_ms=%.1f %s_gap_ms=%.1f %s_rss_mb=%.1f ", name, clock.nsecsElapsed() / 1e6, name,
                        gaps.longestMs(), name, residentMb());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [this, next] {
                clock.restart();
                gaps.reset();
                next();
            });
        });
    }
};

template <typename T>
T *findNamed(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *found = top->findChild<T *>(name))
            return found;
    }
    return nullptr;
}

void finish()
{
    std::printf("\n");
    QCoreApplication::quit();
}

int runBare(int n, Run &run)
{
    QWidget window;
    window.resize(1280, 800);
    auto *layout = new QVBoxLayout(&window);
    QStringListModel model(rowTexts(n));
    auto *view = new QListView;
    view->setUniformItemSizes(true);
    view->setModel(&model);
    layout->addWidget(view);
    QStringListModel second;
    run.stage("start", [] { return true; }, [&] {
        second.setStringList(rowTexts(n));
        auto *opened = new QListView;
        opened->setUniformItemSizes(true);
        opened->setModel(&second);
        layout->addWidget(opened);
        run.stage("open", [] { return true; }, finish);
    });
    window.show();
    return qApp->exec();
}

int runApp(int n, Run &run)
{
    applyAppTheme(*qApp);
    auto secrets = std::make_unique<MemorySecretStore>();
    secrets->write(AuthProvider::tokenKey, QStringLiteral("probe-token"));
    Platform::setSecretStore(std::move(secrets));
    StartUp startUp(Preferences::defaultPath(), LocalDatabase::defaultPath());
    const auto stores = [&startUp] { return startUp.stores(); };
    const auto tasksIn = [stores, n] {
        AppStores *s = stores();
        return s && s->auth().isSignedIn() && !s->tasks().isLoading() && s->tasks().tasks().size() >= n;
    };
    const auto peopleIn = [stores, n] {
        AppStores *s = stores();
        return s && !s->persons().isLoading() && s->persons().persons().size() >= n;
    };
    run.stage("start", [=] { return tasksIn() && peopleIn(); }, [&run, tasksIn, peopleIn] {
        auto *all = findNamed<QAbstractButton>(QStringLiteral("today.allTasks"));
        if (!all) {
            std::printf("no task list button\n");
            QCoreApplication::exit(1);
            return;
        }
        all->click();
        run.stage("tasks", [=] { return findNamed<QWidget>(QStringLiteral("TaskScreen")) && tasksIn(); },
                  [&run, peopleIn] {
            // Back to the shell, and its people tab.
            if (auto *shell = findNamed<MainScreen>(QStringLiteral("MainScreen"))) {
                if (Navigator *nav = Navigator::of(shell))
                    nav->pop();
                if (auto *tab = shell->findChild<QAbstractButton *>(QStringLiteral("railItem1")))
                    tab->click();
            }
            run.stage("people", [=] { return peopleIn(); }, finish);
        });
    });
    auto running = startUp.run();
    return qApp->exec();
}

// With QUILLMOSS_PROBE_STALLS set, names each event that held the loop over
// 30 ms (its receiver's class and the event's type) on stderr.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!_report || _depth > 0)
            return QApplication::notify(receiver, event);
        ++_depth;
        QElapsedTimer took;
        took.start();
        QByteArray name = receiver->metaObject()->className();
        if (receiver->parent())
            name += QByteArray(" in ") + receiver->parent()->metaObject()->className();
        if (!receiver->objectName().isEmpty())
            name += " " + receiver->objectName().toUtf8();
        const int type = event->type();
        const bool handled = QApplication::notify(receiver, event);
        --_depth;
        if (took.elapsed() > 30)
            std::fprintf(stderr, "STALL %lld ms: %s event %d\n", took.elapsed(), name.constData(), type);
        return handled;
    }

private:
    const bool _report = qEnvironmentVariableIsSet("QUILLMOSS_PROBE_STALLS");
    int _depth = 0;
};

}  // namespace

int main(int argc, char **argv)
{
    TimedApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("QuillMoss"));
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("bare");
    const int n = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 1000;
    if (mode == QLatin1String("fill")) {
        fill(n);
        return 0;
    }
    Run run;
    run.clock.start();
    return mode == QLatin1String("bare") ? runBare(n, run) : runApp(n, run);
}
