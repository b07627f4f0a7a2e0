// The people store against the in-process development server with 10,000
// people: one page (request, decode, cache write, merge into the list), the
// whole list page by page, and one server search.
#include "bench_support.h"
#include "config/server_config.h"
#include "providers/person_provider.h"
#include "services/local_database.h"
#include "services/person_service.h"
#include "services/session.h"

#include "dev_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using bench::run;

constexpr int kPeople = 10000;

struct Fixture {
    QTemporaryDir dir;
    DevServer server;
    QString userId;
    QString token;
    // The signed-in user the services read, as the app's sign-in sets it.
    Session session;
    std::unique_ptr<LocalDatabase> db;
    std::unique_ptr<PersonService> persons;

    Fixture()
    {
        if (!dir.isValid() || server.start() == 0 || !ServerConfig::setBaseUrl(server.baseUrl())) {
            std::fprintf(stderr, "person_provider_bench: cannot start the development server\n");
            std::exit(1);
        }
        userId = server.addUser(QStringLiteral("bench"), QStringLiteral("secret123"));
        token = server.tokenFor(userId);
        session.setToken(token);
        session.setUserId(userId);
        for (int i = 0; i < kPeople; ++i) {
            server.addRecord(userId, QStringLiteral("persons"),
                             QJsonObject{{"name", QStringLiteral("联系人%1").arg(i)},
                                         {"company", QStringLiteral("某某科技有限公司")},
                                         {"phone", QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'))},
                                         {"tags", QJsonArray{"同事", "羽毛球"}},
                                         {"my_relation_type", i % 3 ? "朋友" : "同事"},
                                         {"value_score", i % 10}});
        }
        db = std::make_unique<LocalDatabase>(dir.filePath(QStringLiteral("quillmoss.db")));
        persons = std::make_unique<PersonService>(*db);
    }
};

// Made on first use, gone before the application object.
std::unique_ptr<Fixture> g_fixture;

Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// One page per iteration; the list starts over after the last page. Its
// own store and a fresh first page: nothing is taken from an earlier benchmark.
void BM_PersonPage(benchmark::State &state)
{
    Fixture &f = fixture();
    PersonProvider store(*f.persons);
    run(store.loadPersons(true));
    if (store.loadedPersons().isEmpty()) {
        state.SkipWithError("the first page loaded no one");
        return;
    }
    qsizetype loaded = 0;
    for (auto _ : state) {
        if (store.hasMore())
            run(store.loadMore());
        else
            run(store.loadPersons(true));
        loaded = store.loadedPersons().size();
    }
    state.counters["loaded"] = double(loaded);
}
BENCHMARK(BM_PersonPage)->Unit(benchmark::kMillisecond);

// The same page as a scripted reply: the store's own share of a page
// (request, decode, cache write, list), without the server's paging.
void BM_PersonPageScripted(benchmark::State &state)
{
    Fixture &f = fixture();
    QJsonArray items;
    const QJsonArray all = f.server.records(f.userId, QStringLiteral("persons"));
    for (qsizetype i = 0; i < 50; ++i)
        items.append(all.at(i));
    f.server.script("GET", QStringLiteral("/persons/"),
                    RestReply::json(200, QJsonDocument(QJsonObject{{"items", items}}).toJson(QJsonDocument::Compact)));
    PersonProvider store(*f.persons);
    for (auto _ : state)
        run(store.loadPersons(true));
    f.server.clearScripts();
    state.counters["loaded"] = double(store.loadedPersons().size());
}
BENCHMARK(BM_PersonPageScripted)->Unit(benchmark::kMillisecond);

// All 10,000 people, 200 pages; "per_page" is the time of one page.
void BM_PersonAllPages(benchmark::State &state)
{
    Fixture &f = fixture();
    int pages = 0;
    for (auto _ : state) {
        PersonProvider store(*f.persons);
        run(store.loadPersons(true));
        pages = 1;
        while (store.hasMore()) {
            run(store.loadMore());
            ++pages;
        }
        if (store.loadedPersons().size() != kPeople)
            state.SkipWithError("not every person was loaded");
    }
    state.counters["pages"] = pages;
    state.counters["per_page"] =
        benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PersonAllPages)->Unit(benchmark::kMillisecond)->Iterations(3);

// One server search over the 10,000 people (about 1,100 hits for "联系人1").
void BM_PersonSearch(benchmark::State &state)
{
    Fixture &f = fixture();
    PersonProvider store(*f.persons);
    const QString query = state.range(0) == 0 ? QStringLiteral("联系人1") : QStringLiteral("联系人9999");
    for (auto _ : state)
        run(store.searchPersons(query));
    state.counters["hits"] = double(store.persons().size());
}
BENCHMARK(BM_PersonSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8() + "/data");
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8() + "/config");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
