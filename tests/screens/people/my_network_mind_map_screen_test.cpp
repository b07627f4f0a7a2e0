/*
 * Checks how the network overview groups people and what it shows after a filled, an empty and a
 * refused load. Grouping is tested as a plain function, while the screen tests go through open(),
 * which pushes the screen on the navigator and waits for its load to end. The server's reply, or
 * stores without a sign-in, must be in place before open(), because the load is already running
 * once the screen is pushed. The editor and the dialler are replaced by hooks that record what
 * they receive.
 */
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "screens/people/my_network_mind_map_screen.h"
#include "screens/people/phone_dialer.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/person_service.h"
#include "widgets/empty_state.h"
#include "widgets/navigator.h"
#include "widgets/tinted_box.h"

#include "support/async_test.h"
#include "support/person_page_fixture.h"
#include "support/person_records.h"
#include "support/qt_printers.h"
#include "support/settle.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Builds a person record. The type is a QJsonValue so that a test can tell two cases apart:
// Undefined leaves the key out, while Null stores it with a null value. An empty phone or company
// is left out too.
QJsonObject person(const QString &id, const QJsonValue &type, const QString &phone = {}, const QString &company = {})
{
    QJsonObject p{{"id", id}, {"user_id", "u1"}, {"name", "人" + id}};
    if (!type.isUndefined())
        p.insert("my_relation_type", type);
    if (!phone.isEmpty())
        p.insert("phone", phone);
    if (!company.isEmpty())
        p.insert("company", company);
    return p;
}

class MyNetworkMindMapScreenTest : public PersonPageFixture {
protected:
    void open()
    {
        screen = new MyNetworkMindMapScreen(*stores);
        // Stands in for the editor: it notes the person and finishes at once, so a click on a
        // contact can be checked without another page opening.
        screen->openEditor = [this](QWidget *, Person p) -> QCoro::Task<void> {
            opened << p.toJson();
            co_return;
        };
        nav->push(screen);
        // Loading must already be under way right after the push; otherwise the wait below would
        // end at once and the test would look at a screen that has not loaded.
        EXPECT_TRUE(screen->isLoading());
        test::spinUntil([&] { return !screen->isLoading(); });
        EXPECT_TRUE(test::settle());
    }

    MyNetworkMindMapScreen *screen = nullptr;
    QList<QJsonObject> opened;
};

}  // namespace

TEST(MyNetworkGroupingTest, PresetsFirstInTheirFixedOrderThenOthersAsTheyCome)
{
    // 供应商 comes first in the input but is no preset, so it lands behind 我的联系人, 家人 and 朋友. Records
    // 3, 7 and 9 have a missing, an empty and a null type and share 未分类. Record 5 holds a single
    // space, which is not trimmed and so forms a group of its own.
    const QList<QJsonObject> people{
        person("1", "供应商"), person("2", "朋友"),       person("3", QJsonValue::Undefined),
        person("4", "家人"),   person("5", " "),          person("6", "朋友"),
        person("7", ""),       person("8", "我的联系人"), person("9", QJsonValue::Null),
    };
    QStringList order;
    QStringList sizes;
    for (const auto &[name, members] : MyNetworkMindMapScreen::groupPeople(test::people(people))) {
        order << name;
        sizes << QString::number(members.size());
    }
    EXPECT_EQ(order, (QStringList{"我的联系人", "家人", "朋友", "供应商", "未分类", " "}));
    EXPECT_EQ(sizes, (QStringList{"1", "1", "2", "1", "3", "1"}));
}

TEST_F(MyNetworkMindMapScreenTest, ShowsOneCardPerGroupWithItsPeople)
{
    ctx.server.onJson("GET", "/persons/", 200,
                      QJsonObject{{"items",
                                   QJsonArray{person("1", "客户", "138 0000", "Moss"), person("2", "朋友", "139-1"),
                                              person("3", QJsonValue::Null)}}});
    open();
    const RestRequest sent = ctx.server.requestsTo("GET", "/persons/").first();
    EXPECT_EQ(sent.queryValue("page"), "1");
    EXPECT_EQ(sent.queryValue("page_size"), "50");
    QWidget *shown = screen->body()->currentWidget();
    EXPECT_EQ(shown->objectName(), "overviewMap");
    EXPECT_NE(shown->findChild<QWidget *>("meDisc"), nullptr);
    QStringList groups;
    for (QWidget *card : shown->findChildren<QWidget *>("groupCard"))
        groups << card->property("group").toString() + ":" + card->findChild<QLabel *>("groupCount")->text();
    // 朋友 stands before 客户 although the reply lists them the other way round, so the cards follow
    // the group order and not the server's.
    EXPECT_EQ(groups, (QStringList{"朋友:1", "客户:1", "未分类:1"}));
    QStringList second;
    for (QLabel *l : shown->findChildren<QLabel *>("contactSecondLine"))
        second << l->text();
    // The company wins over the phone: person 1 has both and shows Moss, person 2 has just a
    // phone, and person 3 has neither and gets no second line.
    EXPECT_EQ(second, (QStringList{"139-1", "Moss"}));
    for (auto *item : shown->findChildren<TintedBox *>("contactItem")) {
        EXPECT_EQ(item->topRuleWidth(), 0.5);
        // An alpha of 51 out of 255 is 20 percent opacity.
        EXPECT_EQ(item->topRuleColor(), QColor::fromRgba(qRgba(0x9E, 0x9E, 0x9E, 51)));
    }

    QStringList dialled;
    screen->dialLauncher = [&](const QUrl &url) {
        dialled << url.toString();
        return true;
    };
    // The first dial button belongs to person 2, whose card comes first. The hyphen in 139-1 is
    // dropped before the tel: URL is built.
    shown->findChildren<QToolButton *>("dialButton").first()->click();
    EXPECT_EQ(dialled, QStringList{"tel:1391"});

    // The last contact is person 3 in 未分类, so the recorded id shows that the click reached the
    // right record.
    QTest::mouseClick(shown->findChildren<QWidget *>("contactItem").last(), Qt::LeftButton);
    test::spinUntil([&] { return !opened.isEmpty(); });
    EXPECT_EQ(opened[0]["id"], "3");
}

TEST_F(MyNetworkMindMapScreenTest, AnEmptyFirstPageShowsNoData)
{
    ctx.server.onJson("GET", "/persons/", 200, QJsonObject{{"items", QJsonArray{}}});
    open();
    QWidget *shown = screen->body()->currentWidget();
    EXPECT_EQ(shown->objectName(), "overviewEmptyView");
    bool found = false;
    for (QLabel *l : shown->findChildren<QLabel *>())
        found = found || l->text() == "暂无人脉数据";
    EXPECT_TRUE(found);
}

TEST_F(MyNetworkMindMapScreenTest, WithoutASignInTheErrorViewOffersRetry)
{
    // Replaces the fixture's stores with ones whose AuthProvider has not signed in. This has to
    // happen before open(), which hands the stores to the screen's constructor.
    makeStores(std::make_unique<AuthProvider>(*ctx.preferences));
    open();
    ASSERT_TRUE(screen->error());
    EXPECT_EQ(*screen->error(), "未登录");
    QWidget *shown = screen->body()->currentWidget();
    EXPECT_EQ(shown->objectName(), "overviewErrorView");
    EXPECT_EQ(qobject_cast<EmptyState *>(shown)->actionButton()->text(), "重试");
    // The missing sign-in is noticed before a request is made, so the server sees none.
    EXPECT_EQ(ctx.server.count("GET", "/persons/"), 0);
}
