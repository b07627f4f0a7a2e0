// The people network's pages against the development server, with a person
// holding thirty relations two levels deep. QUILLMOSS_GRAB_DIR saves each page.
#include "config/server_config.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "screens/people/my_network_mind_map_screen.h"
#include "screens/people/person_graph_screen.h"
#include "screens/people/person_path_screen.h"
#include "screens/people/relation_graph_view.h"
#include "services/app_services.h"
#include "services/person_service.h"
#include "widgets/navigator.h"

#include "support/async_test.h"
#include "support/settle.h"
#include "support/test_context.h"

#include "dev_server.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QStackedWidget>

namespace {

// Does nothing unless the folder variable is set, so the test makes its checks with or without
// pictures. The widget is given time to settle before it is grabbed.
void grabTo(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUILLMOSS_GRAB_DIR");
    if (dir.isEmpty())
        return;
    EXPECT_TRUE(test::settle());
    widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

const QStringList kKinds{"friend", "colleague", "relative", "classmate", "client", "partner", "referrer", "other"};
// Thirty people take these eleven labels in turn. The last one is empty, so the people at i = 10
// and i = 21 have no label.
const QStringList kLabels{"我的联系人", "家人", "亲属", "朋友",   "同学", "同事",
                          "合作伙伴",   "客户", "其他", "供应商", ""};

// Not a ScreenFixture: it runs against the development server, not the scripted one.
class PeopleNetworkDevServerTest : public testing::Test {
protected:
    // The order matters here: the server must run before its address is known, the address must be
    // set before the login goes out, and the stores take over a provider that is already signed
    // in.
    void SetUp() override
    {
        ASSERT_NE(server.start(), 0);
        ASSERT_TRUE(ServerConfig::setBaseUrl(server.baseUrl()));
        userId = server.addUser(QStringLiteral("alice"), QStringLiteral("secret123"));
        auto auth = std::make_unique<AuthProvider>(*ctx.preferences);
        test::await(auth->login(QStringLiteral("alice"), QStringLiteral("secret123")));
        // Checked before the move below, which leaves auth null.
        ASSERT_TRUE(auth->token());
        stores = std::make_unique<AppStores>(ctx.services(), *ctx.preferences, std::move(auth));

        // The centre, twelve direct relations, eighteen more one step further.
        const auto add = [&](const QString &name, const QString &label, const QString &company) {
            // The phone ends in the number of ids stored so far, which keeps the numbers distinct:
            // the centre gets 0 and the first relation 1.
            return server
                .addRecord(userId, "persons",
                           QJsonObject{{"name", name},
                                       {"my_relation_type", label},
                                       {"company", company},
                                       {"phone", "138 0000 " + QString::number(ids.size())},
                                       {"value_score", 60}})["id"]
                .toString();
        };
        centre = add("张三", "朋友", "青苔科技");
        // The centre takes index 0, so the thirty people made below sit at 1 to 30 and the loops
        // that relate them can count from 1.
        ids << centre;
        const QStringList surnames{"李", "王", "赵", "钱",   "孙",   "周",   "吴",   "郑",   "冯",   "陈",
                                   "褚", "卫", "蒋", "沈",   "韩",   "杨",   "朱",   "秦",   "尤",   "许",
                                   "何", "吕", "施", "欧阳", "上官", "司马", "诸葛", "东方", "令狐", "慕容"};
        for (int i = 0; i < 30; ++i) {
            // The given names rotate by three, which yields 李小明, 王伟, 赵芳, 钱小明 and so on.
            const QString name = surnames[i] + (i % 3 == 0 ? "小明" : i % 3 == 1 ? "伟" : "芳");
            ids << add(name, kLabels[i % kLabels.size()], i % 2 ? "Moss 公司" : QString());
        }
        // People 1 to 12 hang directly on the centre. Numbers 4, 8 and 12 get a one-way relation,
        // the others a mutual one.
        for (int i = 1; i <= 12; ++i)
            relate(centre, ids[i], kKinds[i % kKinds.size()], i % 4 == 0);
        // People 13 to 30 are dealt out to the twelve in turn: 13 goes to person 1, 24 to person
        // 12, 25 to person 1 again and 30 to person 6. Persons 1 to 6 thus have two further
        // relations and 7 to 12 have one.
        for (int i = 13; i <= 30; ++i)
            relate(ids[1 + (i - 13) % 12], ids[i], kKinds[(i + 3) % kKinds.size()], i % 5 == 0);
        // Links two direct relations with each other, which closes a loop in the graph without
        // adding a person.
        relate(ids[2], ids[3], "friend", false);
        nav = new Navigator([](const QString &) { return new QWidget; });
        // A blank page at the bottom leaves something on the navigator once a test pops its own
        // page.
        nav->push(new QWidget);
    }
    void TearDown() override
    {
        // The pages hold references to the stores, so the navigator goes here, while the stores
        // still exist. Settling afterwards lets leftover work run before the members are
        // destroyed.
        delete nav;
        EXPECT_TRUE(test::settle());
    }

    void relate(const QString &a, const QString &b, const QString &type, bool directed)
    {
        server.addRecord(userId, "person_relation",
                         QJsonObject{{"person_id", a},
                                     {"related_person_id", b},
                                     {"relation_type", type},
                                     {"relation_label", QJsonValue::Null},
                                     {"is_mutual", !directed},
                                     {"importance", 3}});
    }

    TestContext ctx;
    DevServer server;
    QString userId;
    // Declared after the context whose services it uses, so it is destroyed first.
    std::unique_ptr<AppStores> stores;
    Navigator *nav = nullptr;
    QString centre;
    QStringList ids;
};

}  // namespace

TEST_F(PeopleNetworkDevServerTest, GraphChainAndOverviewAtTwoWidths)
{
    for (const QSize size : {QSize(1280, 800), QSize(600, 800)}) {
        const QString tag = QString::number(size.width());
        nav->resize(size);
        nav->show();

        auto *graph = new PersonGraphScreen(*stores, centre, QStringLiteral("张三"));
        nav->push(graph);
        test::spinUntil([&] { return !graph->isLoading(); }, 10000);
        ASSERT_FALSE(graph->error()) << graph->error()->toStdString();
        EXPECT_TRUE(graph->hasRelation());
        // Me, the centre and everyone within two steps.
        EXPECT_EQ(graph->graph().nodes.size(), 32);
        test::spinUntil([&] { return graph->progress() >= 1.0; }, 10000);
        grabTo(nav, "graph_" + tag);
        nav->pop();
        EXPECT_TRUE(test::settle());

        auto *path = new PersonPathScreen(*stores, centre, QStringLiteral("张三"));
        nav->push(path);
        test::spinUntil([&] { return !path->persons().isEmpty(); });
        grabTo(nav, "path_start_" + tag);
        // Person 20 was attached to person 1 + (20 - 13) % 12 = 8, so the chain is the centre,
        // person 8 and person 20: three nodes. Both relations on it are one-way and lead away from
        // the centre.
        test::await(path->findPath(ids[20]));
        ASSERT_TRUE(path->path());
        EXPECT_EQ(path->path()->value("nodes").toArray().size(), 3);
        grabTo(nav, "path_" + tag);
        nav->pop();
        EXPECT_TRUE(test::settle());

        auto *overview = new MyNetworkMindMapScreen(*stores);
        nav->push(overview);
        test::spinUntil([&] { return !overview->isLoading(); });
        ASSERT_FALSE(overview->error());
        // People at i = 0, 11 and 22 carry this label, so the group exists, and as a preset it
        // comes ahead of the others.
        EXPECT_EQ(overview->groups().first().first, "我的联系人");
        grabTo(nav, "overview_" + tag);
        nav->pop();
        EXPECT_TRUE(test::settle());
    }
}
