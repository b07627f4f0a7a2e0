// Memory with 10,000 people and 10,000 tasks on screen: the resident size of
// the process before the stores are filled, once they hold the records, and
// once the people list and the task list are shown and painted side by side.
#include "bench_support.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "screens/people/person_list_screen.h"
#include "screens/tasks/task_screen.h"
#include "services/app_services.h"
#include "services/preferences.h"
#include "services/session.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace {

using bench::residentMegabytes;
using bench::run;

constexpr int kRecords = 10000;
const QString kUser = QStringLiteral("u1");

QJsonObject person(int i)
{
    QJsonObject r{{"id", QStringLiteral("p%1").arg(i)},
                  {"name", QStringLiteral("联系人%1").arg(i)},
                  {"user_id", kUser},
                  {"is_active", true},
                  {"my_relation_type", i % 2 ? QStringLiteral("朋友") : QStringLiteral("同事")}};
    if (i % 3)
        r.insert("company", QStringLiteral("某某科技有限公司"));
    return r;
}

QJsonObject task(int i)
{
    static const char *const priorities[] = {"high", "medium", "low"};
    static const char *const statuses[] = {"pending", "pending", "in_progress", "completed"};
    QJsonObject t{{"id", QStringLiteral("t%1").arg(i)},
                  {"user_id", kUser},
                  {"title", QStringLiteral("任务 %1：整理季度报告并发给团队").arg(i)},
                  {"priority", priorities[i % 3]},
                  {"status", statuses[i % 4]},
                  {"is_all_day", true},
                  {"is_active", 1}};
    if (i % 2 == 0)
        t.insert("end_date", QDate(2026, 3, 10).addDays(i % 60 - 30).toString(Qt::ISODate));
    if (i % 5 == 0)
        t.insert("person_ids", QJsonArray{QStringLiteral("p%1").arg(i % 100)});
    return t;
}

void BM_TwoListsOnScreen(benchmark::State &state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        const double start = residentMegabytes();
        Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
        AppServices services(dir.filePath(QStringLiteral("quillmoss.db")));
        {
            QList<QJsonObject> tasks;
            for (int i = 0; i < kRecords; ++i)
                tasks << task(i);
            services.database().cacheTasks(tasks);
        }
        AppStores stores(services, preferences, std::make_unique<AuthProvider>(preferences));
        QList<QJsonObject> people;
        for (int i = 0; i < kRecords; ++i)
            people << person(i);
        stores.persons().setAll(people);
        people.clear();
        // Signed out, the task store reads the user's cached tasks: all of them.
        {
            const Session cacheReader(std::nullopt, kUser);
            run(stores.tasks().loadTasks());
        }
        const double filled = residentMegabytes();

        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *peopleScreen = new PersonListScreen(stores, &window);
        auto *taskScreen = new TaskScreen(stores, &window);
        row->addWidget(peopleScreen);
        row->addWidget(taskScreen);
        window.resize(1280, 800);
        window.show();
        QCoreApplication::processEvents();
        QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
        window.render(&frame);
        benchmark::DoNotOptimize(frame.bits());
        const double shown = residentMegabytes();

        if (stores.tasks().tasks().size() != kRecords || stores.persons().persons().size() != kRecords)
            state.SkipWithError("the stores do not hold every record");
        state.counters["rss_start_mb"] = start;
        state.counters["rss_filled_mb"] = filled;
        state.counters["rss_shown_mb"] = shown;
        state.counters["growth_mb"] = shown - start;
        state.counters["screens_mb"] = shown - filled;
    }
}
BENCHMARK(BM_TwoListsOnScreen)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8() + "/data");
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8() + "/config");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
