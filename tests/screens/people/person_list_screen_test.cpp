/*
 * Drives the people list page against a scripted server and checks what the user gets: groups,
 * rows, empty pages, the offline banner, dialogs and the floating add button. open() signs in or
 * restores a session, pushes the page and waits; the tests then type, scroll, swipe or change the
 * store, and read the outcome from the list model, the widgets and the requests the server
 * recorded. The scripted pages are cut from serverPeople when a request arrives, so it has to be
 * filled before the load that should show it. Checks that nothing was sent mostly let the event
 * loop settle first, so that a stray request would have been counted.
 */
#include "providers/relation_type_store.h"
#include "screens/people/person_detail_screen.h"
#include "screens/people/person_list_screen.h"
#include "screens/people/person_profile_screen.h"

#include "models/relation_types.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "screens/people/person_list_model.h"
#include "screens/shell/main_screen.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/person_service.h"
#include "widgets/app_toast.h"
#include "widgets/confirm_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/floating_action_button.h"
#include "widgets/navigator.h"
#include "widgets/notice_dialog.h"
#include "widgets/offline_banner.h"
#include "widgets/onboarding_targets.h"
#include "widgets/swipe_list_view.h"
#include "widgets/toast_host.h"

#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/list_end.h"
#include "support/model_signals.h"
#include "support/offline_writes.h"
#include "support/person_page_fixture.h"
#include "support/person_records.h"
#include "support/settle.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

namespace {

// Undefined leaves the relation key out, while null and empty text are stored as given, so a test
// can tell a missing relation from a blank one.
QJsonObject person(const QString &id, const QString &name, const QJsonValue &relation = QJsonValue::Undefined)
{
    QJsonObject record{{"id", id}, {"name", name}, {"user_id", "u1"}, {"is_active", true}};
    if (!relation.isUndefined())
        record.insert("my_relation_type", relation);
    return record;
}

// Both ends are included: numbered(1, 60) gives p1 to p60, all in 朋友, so they share one header.
QJsonArray numbered(int from, int to)
{
    QJsonArray people;
    for (int i = from; i <= to; ++i)
        people.append(person(QStringLiteral("p%1").arg(i), QStringLiteral("人%1").arg(i), "朋友"));
    return people;
}

RestReply jsonReply(const QJsonValue &body, int delayMs = 0)
{
    RestReply reply = RestReply::json(200, toJsonBytes(body));
    reply.delayMs = delayMs;
    return reply;
}

// One "label:size" text per group, in group order, so a single comparison covers order, labels and
// sizes. Who is in a group is not part of it.
QStringList labelsOf(const QList<PersonListScreen::Group> &groups)
{
    QStringList labels;
    for (const auto &group : groups)
        labels << QStringLiteral("%1:%2").arg(group.label).arg(group.people.size());
    return labels;
}

class PersonListScreenTest : public PersonPageFixture {
protected:
    // The list is the first page of its navigator, signed in or not.
    PersonListScreenTest() : PersonPageFixture(Start::bare) {}

    // This is the default answer for the list. A test that scripts the same path again, as the
    // offline ones do, puts its own answer in its place.
    void SetUp() override
    {
        // Pages of the scripted people, as the server cuts them.
        ctx.server.onHandler("GET", "/persons/", [this](const RestRequest &request) {
            // Pages count from 1. With 60 people and a size of 50, page 1 takes indexes 0 to 49
            // and page 2 takes 50 to 59; a page past the end comes back with no items.
            const int page = request.queryValue("page").toInt();
            const int size = request.queryValue("page_size").toInt();
            QJsonArray items;
            for (int i = (page - 1) * size; i < serverPeople.size() && i < page * size; ++i)
                items.append(serverPeople[i]);
            // Only pages after the first are held back, so a test can watch a next-page load under
            // way without slowing down open().
            return jsonReply(QJsonObject{{"items", items}}, page > 1 ? nextPageDelayMs : 0);
        });
    }

    // With signedIn false a session is restored instead: a test without a saved one stays signed
    // out, while after startAgain() the user can be back. That path only settles, so a caller who
    // expects a load has to wait for it.
    void open(bool signedIn = true, int width = 1000, int height = 700)
    {
        if (signedIn)
            signIn();
        else
            restore();
        screen = new PersonListScreen(*stores);
        showNavigator([](const QString &) { return new QWidget; }, width, height).push(screen);
        if (signedIn)
            waitForLoads(1);
        else
            EXPECT_TRUE(test::settle());
    }

    // Counts every page of the list, next pages as well as reloads and dropped answers. Searches
    // go to a path of their own and are not in it.
    int loads() const { return ctx.server.count("GET", "/persons/"); }
    QStringList searches() const
    {
        QStringList queries;
        for (const RestRequest &r : ctx.server.requestsTo("GET", "/persons/search"))
            queries << r.queryValue("q");
        return queries;
    }
    // The store's flags come first, then the event loop, because an answer may leave work queued
    // after the flags have dropped. An ASSERT in a helper like this returns from the helper only:
    // the failure is recorded, but the calling test goes on.
    void waitIdle()
    {
        ASSERT_TRUE(
            test::spinUntil([&] { return !stores->persons().isLoading() && !stores->persons().isLoadingMore(); }));
        ASSERT_TRUE(test::settle());
    }
    // n is the total the server has seen, not the number of further loads. A test that waits for a
    // reload takes loads() first and asks for that plus one.
    void waitForLoads(int n)
    {
        ASSERT_TRUE(test::spinUntil([&] { return loads() >= n; })) << loads() << " loads";
        waitIdle();
    }
    // The page the body shows now. Its object name tells which one it is: personList, noPeople or
    // noResults.
    QWidget *bodyPage() const { return screen->findChild<QStackedWidget *>("personListBody")->currentWidget(); }
    // The counts are read from the header rows, not worked out from the rows beneath them, so a
    // header left with an old count is noticed.
    QStringList sectionTexts() const
    {
        QStringList texts;
        for (const PersonListRow &row : screen->listModel().rows()) {
            if (row.kind == PersonListRow::Kind::Section)
                texts << row.label + ":" + QString::number(row.count);
        }
        return texts;
    }
    // The row shown for the person; null when none.
    const PersonListRow *tile(const QString &id) const
    {
        // The pointer leads into the model's own rows, so ask for it again after a change of the
        // store instead of keeping it.
        const QModelIndex index = screen->rowFor(id);
        return index.isValid() ? &screen->listModel().rowAt(index.row()) : nullptr;
    }
    SwipeListView *list() const { return screen->listArea(); }
    // Takes the page as an argument because some tests click on a second page, built by the shell,
    // and not on `screen`.
    static void clickRow(PersonListScreen *on, const QString &id)
    {
        QTest::mouseClick(on->listArea()->viewport(), Qt::LeftButton, {},
                          on->listArea()->rowRect(on->rowFor(id)).center());
    }
    // As the pointer does it: the row swiped open, then a click on the button.
    void pressAction(const QString &id, const QString &label)
    {
        const QModelIndex index = screen->rowFor(id);
        ASSERT_TRUE(index.isValid()) << id.toStdString();
        list()->openRow(index);
        // The row slides open over time. The button has reached its final place only when the
        // offset equals the pane's width, and a click before that could miss it.
        ASSERT_TRUE(test::spinUntil([&] { return list()->offsetOf(index) == list()->paneWidth(); }));
        QString key;
        // Tests name a button by the text on it, while actionRect() wants the key. A label the row
        // does not offer leaves the key empty and ends the helper below.
        for (const SwipeAction &action : list()->actionsOf(index))
            if (action.label == label)
                key = action.key;
        ASSERT_FALSE(key.isEmpty()) << label.toStdString();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->actionRect(index, key).center());
    }
    // fromEnd is in pixels, 0 being the very end. The maximum is read on each call because it
    // grows when a page is added.
    void scrollTo(int fromEnd)
    {
        QScrollBar *bar = screen->listArea()->verticalScrollBar();
        bar->setValue(bar->maximum() - fromEnd);
    }
    void layoutList()
    {
        // The bar's range means something only once the rows are laid out. The wait needs a list
        // that is long enough: with a handful of people the range stays under 400 and the helper
        // fails.
        test::runPostedEvents();
        ASSERT_TRUE(test::spinUntil([&] { return screen->listArea()->verticalScrollBar()->maximum() > 400; }));
    }

    QJsonArray serverPeople;
    int nextPageDelayMs = 0;
    // Null until open() has run; the restart test sets it back to null between its two runs.
    PersonListScreen *screen = nullptr;
};

}  // namespace

// The grouping is called as a plain function here, with no page open, so only the people and the
// list of types passed in decide the result.
TEST_F(PersonListScreenTest, GroupsFollowTheRelationTypesWithOthersLast)
{
    RelationTypeStore types(*ctx.preferences);
    const struct {
        const char *name;
        QList<QJsonObject> people;
        QStringList groups;
    } cases[] = {
        {"blank, missing and spaces are my contacts",
         {person("a", "A", ""), person("b", "B"), person("c", "C", "   "), person("d", "D", QJsonValue::Null)},
         {"我的联系人:4"}},
        {"presets in their order, a made-up label after them",
         {person("a", "A", "客户"), person("b", "B", "自定义"), person("c", "C", "朋友"), person("d", "D", "客户")},
         {"朋友:1", "客户:2", "自定义:1"}},
        {"labels are trimmed; unlisted labels keep the order first met",
         {person("a", "A", " 乙 "), person("b", "B", "甲"), person("c", "C", "同事 "), person("d", "D", "乙")},
         {"同事:1", "乙:2", "甲:1"}},
    };
    // The third case, traced: " 乙 " and "乙" trim to one label and make a group of two. "同事 " trims
    // to a listed type and so goes ahead of both unlisted labels, and 乙 stands before 甲 because
    // person a comes before person b.
    for (const auto &c : cases) {
        QList<Person> people;
        for (const QJsonObject &p : c.people)
            people << Person(p);
        EXPECT_EQ(labelsOf(PersonListScreen::groupPersons(people, types.all())), c.groups) << c.name;
    }

    // People keep the store's order within a group; colours come from the relation vocabulary.
    const auto groups = PersonListScreen::groupPersons(
        {Person(person("x", "X", "客户")), Person(person("y", "Y", "朋友")), Person(person("z", "Z", "客户"))},
        types.all());
    // Group 0 is 朋友 and group 1 is 客户, in the order of the types, although a person of 客户 was
    // given first.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[1].people[0].id(), "x");
    EXPECT_EQ(groups[1].people[1].id(), "z");
    EXPECT_EQ(groups[0].color, 0xFF4CAF50u);
    EXPECT_EQ(groups[1].color, 0xFFF44336u);

    // A renamed list of types decides the order.
    types.save({"客户", "朋友"});
    // The 朋友 person is given first, so 客户 can come out on top only through the order just saved.
    const QList<Person> two{Person(person("y", "Y", "朋友")), Person(person("x", "X", "客户"))};
    EXPECT_EQ(labelsOf(PersonListScreen::groupPersons(two, types.all())), (QStringList{"客户:1", "朋友:1"}));
}

TEST_F(PersonListScreenTest, FirstPageShowsSectionsAndTiles)
{
    // The four people cover the kinds of row: company and title with a count of 3, company alone
    // with a count of 0, a blank name, and a name with no relation.
    QJsonObject full = person("p1", "张三", "朋友");
    full.insert("company", "星河科技");
    full.insert("title", "经理");
    full.insert("relation_count", 3);
    QJsonObject companyOnly = person("p2", "李四", "朋友");
    companyOnly.insert("company", "蓝海");
    companyOnly.insert("relation_count", 0);
    serverPeople = {full, companyOnly, person("p3", "", "客户"), person("p4", "王五")};
    open();

    const RestRequest first = ctx.server.requestsTo("GET", "/persons/").first();
    EXPECT_EQ(first.queryValue("page"), "1");
    EXPECT_EQ(first.queryValue("page_size"), "50");
    EXPECT_EQ(bodyPage()->objectName(), "personList");
    // p4 comes last from the server and has no relation, yet its group stands first.
    EXPECT_EQ(sectionTexts(), (QStringList{"我的联系人:1", "朋友:2", "客户:1"}));

    const struct {
        const char *id;
        const char *name;
        const char *subtitle;  // null: no second line
        const char *count;  // null: no relation count
    } rows[] = {
        {"p1", "张三", "星河科技 · 经理", "3"},
        {"p2", "李四", "蓝海", nullptr},
        {"p3", "", nullptr, nullptr},
        {"p4", "王五", nullptr, nullptr},
    };
    for (const auto &r : rows) {
        const PersonListRow *t = tile(r.id);
        ASSERT_NE(t, nullptr) << r.id;
        EXPECT_EQ(t->name(), QString::fromUtf8(r.name)) << r.id;
        EXPECT_EQ(t->subtitle(), QString::fromUtf8(r.subtitle ? r.subtitle : "")) << r.id;
        // A count of 0 and no count at all read the same: p2 sends 0, p3 and p4 send nothing, and
        // 0 is expected for all three.
        EXPECT_EQ(t->relationCount(), r.count ? QString::fromUtf8(r.count).toInt() : 0) << r.id;
    }
    // A second line makes a taller row; headers take no clicks.
    const int withSubtitle = list()->rowRect(screen->rowFor("p1")).height();
    const int nameOnly = list()->rowRect(screen->rowFor("p4")).height();
    EXPECT_GT(withSubtitle, nameOnly);
    EXPECT_GE(nameOnly, 34 + 24);
    EXPECT_EQ(screen->listModel().flags(screen->listModel().index(0)), Qt::NoItemFlags);
    // A blank name: "?" in the colour of blank names.
    EXPECT_EQ(tile("p3")->initials(), "?");
    EXPECT_EQ(tile("p3")->avatarColor(), 0xFF5C6BC0u);
    EXPECT_EQ(tile("p1")->initials(), "张");

    // The footer exists only while the store reports more pages.
    EXPECT_FALSE(stores->persons().hasMore());
    // Four people do not fill a page of 50, so the store takes the list as ended and the footer
    // stays hidden.
    EXPECT_FALSE(screen->findChild<QWidget *>("listFooter")->isVisible());

    EXPECT_EQ(OnboardingTargets::find(screen, "person.add"), screen->addButton());
    EXPECT_EQ(OnboardingTargets::find(screen, "person.network"), screen->networkButton());
    EXPECT_EQ(OnboardingTargets::find(screen, "person.import"), screen->importButton());
    EXPECT_EQ(screen->networkButton()->toolTip(), "我的人脉网络");
    EXPECT_EQ(screen->importButton()->toolTip(), "导入通讯录");
    EXPECT_EQ(screen->searchField()->placeholderText(), "搜索姓名、公司、电话...");
}

TEST_F(PersonListScreenTest, AStoreEmptiedForTheNextUserEmptiesTheList)
{
    serverPeople = {person("p1", "张三", "朋友"), person("p2", "李四")};
    open();
    ASSERT_NE(tile("p1"), nullptr);
    // Only the store is cleared and the page is told nothing directly, so the rows can go only
    // because the page follows the store.
    stores->persons().clear();
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(tile("p1"), nullptr);
    EXPECT_EQ(tile("p2"), nullptr);
    EXPECT_EQ(bodyPage()->objectName(), "noPeople");
}

TEST_F(PersonListScreenTest, EmptyStatesAndTheirAction)
{
    // Nobody is in serverPeople and the search finds nobody either, so the test can reach both
    // empty pages, noPeople and noResults.
    ctx.server.on("GET", "/persons/search", jsonReply(QJsonArray()));
    open();
    EXPECT_EQ(bodyPage()->objectName(), "noPeople");
    auto *empty = screen->findChild<EmptyState *>("noPeople");
    ASSERT_NE(empty->actionButton(), nullptr);
    EXPECT_EQ(empty->actionButton()->text(), "添加联系人");

    QList<std::optional<Person>> asked;
    screen->setOpenEditor([&](std::optional<Person> p) {
        asked << p;
        return new QLabel("editor");
    });
    empty->actionButton()->click();
    ASSERT_EQ(asked.size(), 1);
    // An empty optional is how the page asks for an editor for a new person; editing hands over
    // the person instead.
    EXPECT_FALSE(asked[0].has_value());
    EXPECT_EQ(nav->depth(), 2);
    nav->pop();
    waitForLoads(2);  // the editor closed: a reset load

    QTest::keyClicks(screen->searchField(), "zz");
    // Each key searches: "z" first and then "zz", which makes two requests.
    ASSERT_TRUE(test::spinUntil([&] { return searches().size() == 2; }));
    waitIdle();
    EXPECT_EQ(bodyPage()->objectName(), "noResults");
    QStringList texts;
    for (QLabel *label : bodyPage()->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("未找到联系人"));
    EXPECT_TRUE(texts.contains("换个关键词试试"));

    // Blanks only count as no search text.
    screen->searchField()->setText("   ");
    waitIdle();
    EXPECT_EQ(bodyPage()->objectName(), "noPeople");
}

TEST_F(PersonListScreenTest, CachedPeopleShowWithTheOfflineBannerUntilAReload)
{
    // Cached before open(), because the page's first read already falls back on these rows.
    db.cachePersons({person("c1", "缓存甲", "朋友"), person("c2", "缓存乙")});
    // No answer from the server: the list read falls back on the cache.
    RestReply dropped;
    dropped.drop = true;
    ctx.server.on("GET", "/persons/", dropped);
    open();
    EXPECT_EQ(sectionTexts(), (QStringList{"我的联系人:1", "朋友:1"}));

    auto *banner = screen->findChild<OfflineBanner *>("offlineBanner");
    test::await(stores->persons().refreshFromCache());
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->message(), "离线模式 - 显示缓存数据");

    // The banner's refresh starts a reset load; a good answer hides it.
    ctx.server.onJson("GET", "/persons/", 200, QJsonObject{{"items", QJsonArray{person("p1", "在线")}}});
    // Dropped reads count as loads too, so the wait is for one more than there were, not for a
    // fixed total.
    const int before = loads();
    Q_EMIT banner->refreshRequested();
    waitForLoads(before + 1);
    EXPECT_FALSE(banner->isVisible());
    EXPECT_TRUE(screen->rowFor("p1").isValid());
    // The reset load puts the server's people in place of the cached ones; it does not add to
    // them.
    EXPECT_FALSE(screen->rowFor("c1").isValid());
}

TEST_F(PersonListScreenTest, ScrollingNearTheEndAsksForOneNextPage)
{
    // Sixty people make one full page of 50 and a short one of 10. The full page leaves hasMore()
    // true, and the short one ends the list.
    serverPeople = numbered(1, 60);
    nextPageDelayMs = 200;
    open();
    ASSERT_TRUE(stores->persons().hasMore());
    auto *footer = screen->findChild<QWidget *>("listFooter");
    EXPECT_TRUE(footer->isVisible());
    EXPECT_FALSE(screen->findChild<QWidget *>("footerSpinner")->isVisible());
    layoutList();

    // 250 px before the end: too early.
    scrollTo(250);
    // Settled first: a page asked for would have been counted by now.
    ASSERT_TRUE(test::settle());
    // Together with the next step this sets the trigger between 150 and 250 px before the end; the
    // exact distance is left open.
    EXPECT_EQ(loads(), 1);

    // 150 px before the end: one next page, however often the list scrolls meanwhile.
    scrollTo(150);
    ASSERT_TRUE(test::spinUntil([&] { return stores->persons().isLoadingMore(); }));
    EXPECT_TRUE(screen->findChild<QWidget *>("footerSpinner")->isVisible());
    // All three positions are near enough to the end to ask for a page, yet the count below stays
    // at 2, because a page is already on its way. The 200 ms delay set above keeps it there while
    // the list scrolls.
    for (int fromEnd : {120, 60, 0})
        scrollTo(fromEnd);
    waitIdle();
    EXPECT_EQ(loads(), 2);
    EXPECT_EQ(ctx.server.requestsTo("GET", "/persons/").last().queryValue("page"), "2");
    EXPECT_EQ(sectionTexts(), (QStringList{"朋友:60"}));
    EXPECT_TRUE(screen->rowFor("p60").isValid());

    // The short page ended the list: the footer goes and the end asks for nothing.
    EXPECT_FALSE(stores->persons().hasMore());
    EXPECT_FALSE(footer->isVisible());
    // Two different positions, because a scroll bar reports nothing when it is set to the value it
    // already has.
    scrollTo(0);
    scrollTo(10);
    ASSERT_TRUE(test::settle());  // settled: no third page was asked for
    EXPECT_EQ(loads(), 2);
}

TEST_F(PersonListScreenTest, ScrollingDuringASearchOrFirstLoadAsksForNothing)
{
    // Exactly one full page: that is enough for the store to report more, so reaching the end
    // would normally ask for page 2.
    serverPeople = numbered(1, 50);
    open();
    layoutList();
    ASSERT_TRUE(stores->persons().hasMore());
    // A first-page load still on its way.
    ctx.server.enqueue("GET", "/persons/", jsonReply(QJsonObject{{"items", numbered(1, 50)}}, 300));
    // The 300 ms of the answer queued above keep this load under way while the list is scrolled to
    // its end. Once it has finished there are two loads, both of page 1.
    screen->_loadPersons();
    ASSERT_TRUE(stores->persons().isLoading());
    scrollTo(0);
    waitIdle();  // settles: a page asked for by the scroll would be counted
    EXPECT_EQ(loads(), 2);
    EXPECT_EQ(ctx.server.requestsTo("GET", "/persons/").last().queryValue("page"), "1");
}

TEST_F(PersonListScreenTest, EveryChangeOfTheFieldSearchesAndTheLatestAnswerWins)
{
    serverPeople = {person("p1", "甲", "朋友"), person("p2", "乙", "客户")};
    // The answer carries the search text in its id, "s-abc" for "abc", so the row on show tells
    // which request it came from.
    ctx.server.onHandler("GET", "/persons/search", [](const RestRequest &r) {
        const QString q = r.queryValue("q");
        // The first word's answer comes last.
        return jsonReply(QJsonArray{person("s-" + q, "结果" + q, "同事")}, q == "a" ? 300 : 0);
    });
    open();

    QTest::keyClicks(screen->searchField(), "abc");
    ASSERT_TRUE(test::spinUntil([&] { return searches().size() >= 3; }));
    // Each request goes on a connection of its own, so the server may take them in any order.
    QStringList sent = searches();
    sent.sort();
    EXPECT_EQ(sent, (QStringList{"a", "ab", "abc"}));
    waitIdle();  // settles: the late answer for "a" has come and gone
    EXPECT_EQ(sectionTexts(), (QStringList{"同事:1"}));
    EXPECT_TRUE(screen->rowFor("s-abc").isValid());
    // The answer for "a" is held back 300 ms and arrives after the one for "abc". If the page
    // showed whichever answer came last, s-a would be here in place of s-abc.
    EXPECT_FALSE(screen->rowFor("s-a").isValid());

    // Moving the cursor, text unchanged, sends the same search again.
    QTest::keyClick(screen->searchField(), Qt::Key_Home);
    ASSERT_TRUE(test::spinUntil([&] { return searches().size() == 4; }));
    EXPECT_EQ(searches().last(), "abc");
    waitIdle();

    // The clear button empties the field: the search ends and the loaded people are back.
    QAction *clear = screen->searchField()->findChild<QAction *>("clearSearch");
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->isVisible());
    clear->trigger();
    waitIdle();
    EXPECT_FALSE(stores->persons().isSearching());
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(sectionTexts(), (QStringList{"朋友:1", "客户:1"}));
    EXPECT_EQ(searches().size(), 4);  // a blank text asks the server nothing
}

TEST_F(PersonListScreenTest, PullToRefreshReloadsPageOneAndEndsTheSearch)
{
    serverPeople = {person("p1", "甲")};
    ctx.server.on("GET", "/persons/search", jsonReply(QJsonArray{person("s1", "搜")}));
    open();
    QTest::keyClicks(screen->searchField(), "x");
    ASSERT_TRUE(test::spinUntil([&] { return searches().size() == 1; }));
    waitIdle();
    ASSERT_TRUE(stores->persons().isSearching());

    const struct {
        const char *how;
        std::function<void()> pull;
    } pulls[] = {
        {"pulled list", [&] { Q_EMIT screen->listArea()->refreshRequested(); }},
        {"refresh key", [&] { screen->findChild<QAction *>("personList.refresh")->trigger(); }},
    };
    int expected = loads();
    for (const auto &p : pulls) {
        // The pull before this one ended the search and emptied the field, so each round has to
        // start a search again for the checks below to mean anything.
        screen->searchField()->setText("x");
        waitIdle();
        p.pull();
        waitForLoads(++expected);
        EXPECT_EQ(ctx.server.requestsTo("GET", "/persons/").last().queryValue("page"), "1") << p.how;
        EXPECT_TRUE(screen->searchField()->text().isEmpty()) << p.how;
        EXPECT_FALSE(stores->persons().isSearching()) << p.how;
        EXPECT_TRUE(screen->rowFor("p1").isValid()) << p.how;
    }
}

TEST_F(PersonListScreenTest, SignedOutNothingLoadsSearchesOrPages)
{
    // The cached record belongs to u1. With nobody signed in it must not show, neither after
    // open() nor after the pull further down.
    db.cachePersons({person("c1", "缓存")});
    open(false);
    EXPECT_EQ(loads(), 0);
    QTest::keyClicks(screen->searchField(), "ab");
    ASSERT_TRUE(test::settle());  // settled: a search would have reached the server
    EXPECT_TRUE(searches().isEmpty());

    // The import button does nothing; the network button still answers.
    screen->importButton()->click();
    test::runPostedEvents();
    EXPECT_EQ(test::openDialog<NoticeDialog>(nav.get()), nullptr);

    // A pull reads the cache (no user: nobody's rows) and asks the server nothing.
    Q_EMIT screen->listArea()->refreshRequested();
    ASSERT_TRUE(test::settle());
    EXPECT_TRUE(stores->persons().persons().isEmpty());
    EXPECT_TRUE(ctx.server.requests().isEmpty());
    // Called directly, since there is no row to swipe. It has to finish by itself: if it waited on
    // a confirm dialog, nobody would answer it.
    test::await(screen->_deletePerson(Person(person("c1", "缓存"))));
    EXPECT_EQ(test::openDialog<ConfirmDialog>(nav.get()), nullptr);
}

TEST_F(PersonListScreenTest, NetworkButtonOpensTheOverviewOnlyWithPeopleShown)
{
    ctx.server.on("GET", "/persons/search", jsonReply(QJsonArray()));
    open();
    int opened = 0;
    screen->setOpenNetwork([&] {
        ++opened;
        return new QLabel("network");
    });

    // The store is still empty, so the click gives a short message, collected in `bars`, and
    // leaves `opened` at 0.
    screen->networkButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars, (QStringList{"暂无联系人"}));
    EXPECT_EQ(opened, 0);

    serverPeople = {person("p1", "甲")};
    // Nothing tells the page that serverPeople has changed, so the reload is asked for here; it is
    // the second load.
    screen->_loadPersons();
    waitForLoads(2);
    // A search without results shows nobody either.
    QTest::keyClicks(screen->searchField(), "q");
    ASSERT_TRUE(test::spinUntil([&] { return searches().size() == 1; }));
    waitIdle();
    screen->networkButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return bars.size() == 2; }));
    EXPECT_EQ(opened, 0);

    // Emptying the field ends the search and brings back the person already loaded, without a
    // request. That is why the total is still 2 at the end of the test.
    screen->searchField()->clear();
    waitIdle();
    screen->networkButton()->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(nav->depth(), 2);
    nav->pop();
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(loads(), 2);  // settled: closing the overview reloads nothing
}

TEST_F(PersonListScreenTest, ImportShowsHowContactsArriveFromThePhone)
{
    open();
    const auto before = ctx.server.requests().size();
    screen->importButton()->click();
    NoticeDialog *dialog = nullptr;
    // The dialog turns up while the event loop runs, so the lambda looks for it again on each pass
    // and keeps the pointer it finds for the checks below.
    ASSERT_TRUE(test::spinUntil([&] { return (dialog = test::openDialog<NoticeDialog>(nav.get())) != nullptr; }));
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("导入通讯录"));
    EXPECT_EQ(dialog->textLabel()->text(),
              "请使用手机端 App 导入通讯录。\n\n在手机端导入后，登录同一账号即可自动同步到本设备。");
    EXPECT_EQ(dialog->closeButton()->text(), "知道了");
    dialog->closeButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return test::openDialog<NoticeDialog>(nav.get()) == nullptr; }));
    EXPECT_EQ(ctx.server.requests().size(), before);  // nothing is imported here
}

TEST_F(PersonListScreenTest, SwipeDeleteAsksFirstAndEditOpensTheEditor)
{
    serverPeople = {person("p1", "张三", "朋友"), person("p2", "李四", "朋友")};
    ctx.server.onJson("DELETE", "/persons/*", 200, QJsonObject{{"ok", true}});
    open();
    ASSERT_TRUE(screen->rowFor("p1").isValid());

    // Cancel comes first and confirm second, on the same row: p1 must survive the first round to
    // be there for the second.
    for (const bool confirm : {false, true}) {
        pressAction("p1", "删除");
        // Pressing the button closes the row at once, before the question is answered either way.
        EXPECT_FALSE(list()->isOpen(screen->rowFor("p1")));
        ConfirmDialog *dialog = nullptr;
        ASSERT_TRUE(test::spinUntil([&] { return (dialog = test::openDialog<ConfirmDialog>(nav.get())) != nullptr; }));
        QStringList texts;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            texts << label->text();
        EXPECT_TRUE(texts.contains("删除联系人"));
        EXPECT_TRUE(texts.contains("确定删除「张三」吗？"));
        (confirm ? dialog->confirmButton() : dialog->cancelButton())->click();
        if (confirm) {
            ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("DELETE", "/persons/p1") == 1; }));
        }
        waitIdle();  // settles: a cancelled delete would have reached the server
        EXPECT_EQ(ctx.server.count("DELETE", "/persons/p1"), confirm ? 1 : 0);
    }
    EXPECT_FALSE(screen->rowFor("p1").isValid());
    EXPECT_EQ(sectionTexts(), (QStringList{"朋友:1"}));
    EXPECT_TRUE(bars.isEmpty());  // no message follows a delete

    // 修改 hands the person to the editor; closing it reloads the list.
    QList<std::optional<Person>> asked;
    screen->setOpenEditor([&](std::optional<Person> p) {
        asked << p;
        return new QLabel("editor");
    });
    pressAction("p2", "修改");
    ASSERT_EQ(asked.size(), 1);
    ASSERT_TRUE(asked[0].has_value());
    EXPECT_EQ(asked[0]->id(), "p2");
    // Taken while the editor is still open, so the wait below is for the load that its closing
    // starts.
    const int before = loads();
    nav->pop();
    waitForLoads(before + 1);
}

TEST_F(PersonListScreenTest, TappingAPersonOpensTheDossierWithACopy)
{
    serverPeople = {person("p1", "张三", "朋友")};
    open();
    // Unset: a tap does nothing.
    clickRow(screen, "p1");
    EXPECT_EQ(nav->depth(), 1);

    QList<Person> asked;
    screen->setOpenPerson([&](const Person &p) {
        asked << p;
        return new QLabel("dossier");
    });
    clickRow(screen, "p1");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].id(), "p1");
    EXPECT_EQ(asked[0].name(), "张三");
    EXPECT_EQ(nav->depth(), 2);
    // Taken with the dossier on top. The editor starts a reload when it closes; the dossier must
    // not, so the count has to be the same afterwards.
    const int before = loads();
    nav->pop();
    ASSERT_TRUE(test::settle());  // settled: closing the dossier reloads nothing
    EXPECT_EQ(loads(), before);
}

TEST_F(PersonListScreenTest, TheAddButtonDragsWithoutBoundsAndATapOpensTheEditor)
{
    open();
    FloatingActionButton *fab = screen->addButton();
    EXPECT_EQ(screen->addButtonOffset(), QPointF(16, 16));
    EXPECT_EQ(fab->rightMargin(), 16);
    int asked = 0;
    screen->setOpenEditor([&](std::optional<Person>) {
        ++asked;
        return new QLabel("editor");
    });

    // A drag far to the right and up: past the page's edge, and no click.
    const QPoint from(fab->width() / 2, fab->height() / 2);
    const QPoint globalFrom = fab->mapToGlobal(from);
    QTest::mousePress(fab, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 5; ++step) {
        const QPoint at = from + QPoint(100 * step, -10 * step);
        // The button moves along with the drag, so the global position is worked out from where
        // the press began and not from where the button is now. The left button is passed as held,
        // which marks the move as a drag.
        QMouseEvent move(QEvent::MouseMove, at, globalFrom + QPoint(100 * step, -10 * step), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(fab, &move);
    }
    QTest::mouseRelease(fab, Qt::LeftButton, {}, from + QPoint(500, -50));
    EXPECT_EQ(asked, 0);
    // The offset is measured from the right and lower edges. Going 500 to the right makes x
    // smaller, 16 - 500 = -484, and going 50 up makes y larger, 16 + 50 = 66.
    EXPECT_EQ(screen->addButtonOffset(), QPointF(16 - 500, 16 + 50));
    EXPECT_GT(fab->x(), screen->width());

    // A tap opens the editor for a new person.
    fab->click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(nav->depth(), 2);
}

TEST_F(PersonListScreenTest, ASnackBarLiftsTheAddButtonAboveItWhileItShows)
{
    open();
    ToastHost *host = ToastHost::of(nav.get());
    FloatingActionButton *fab = screen->addButton();
    const QRect before = fab->geometry();
    // The bar and the button may have different parents, and a geometry is given in the parent's
    // coordinates. Both are therefore brought into the navigator's before they are compared.
    const auto inNavigator = [&](const QWidget *w, const QRect &r) {
        return QRect(nav->mapFromGlobal(w->parentWidget()->mapToGlobal(r.topLeft())), r.size());
    };
    showSnackBar(screen, QStringLiteral("已删除"));
    const QWidget *bar = host->currentView();
    ASSERT_TRUE(bar && bar->isVisible());
    const QRect barRect = inNavigator(bar, bar->geometry());
    // Shows that the bar really covers the old place; without it, the next check would also pass
    // for a bar that came nowhere near the button.
    EXPECT_TRUE(barRect.intersects(inNavigator(fab, before))) << "the bar stands where the button stood";
    EXPECT_FALSE(barRect.intersects(inNavigator(fab, fab->geometry())));
    // The lift goes straight up: x stays as it was.
    EXPECT_EQ(fab->x(), before.x());

    // Gone with the bar, the button is back in its place.
    ASSERT_TRUE(test::spinUntil([&] { return !host->isShowing(); }));
    EXPECT_EQ(fab->geometry(), before);
}

TEST_F(PersonListScreenTest, TheShellBuildsThePeopleTabAnew)
{
    open();
    // The page has no parent here, so the unique_ptr deletes it. The two tests that follow push
    // theirs onto the navigator instead and keep only a plain pointer.
    std::unique_ptr<QWidget> page(MainScreen::defaultPage(*stores, 1));
    auto *people = qobject_cast<PersonListScreen *>(page.get());
    ASSERT_NE(people, nullptr);
    EXPECT_TRUE(people->searchField()->text().isEmpty());
    EXPECT_EQ(people->addButtonOffset(), QPointF(16, 16));
}

TEST_F(PersonListScreenTest, TheTabsAddButtonOpensTheEditor)
{
    open();
    auto *people = qobject_cast<PersonListScreen *>(MainScreen::defaultPage(*stores, 1));
    ASSERT_NE(people, nullptr);
    nav->push(people);
    // No editor is set on this page by the test, so the PersonDetailScreen that opens comes from
    // what defaultPage() itself has connected.
    people->addButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return qobject_cast<PersonDetailScreen *>(nav->currentPage()) != nullptr; }));
    nav->pop();
    ASSERT_TRUE(test::spinUntil([&] { return nav->currentPage() == people; }));
}

TEST_F(PersonListScreenTest, TheTabsRowsOpenTheDossier)
{
    serverPeople = {person("p1", "张三", "朋友")};
    open();
    auto *people = qobject_cast<PersonListScreen *>(MainScreen::defaultPage(*stores, 1));
    ASSERT_NE(people, nullptr);
    nav->push(people);
    // This is a second page beside the one from open(), with rows of its own, so the click waits
    // until p1 has a row here.
    ASSERT_TRUE(test::spinUntil([&] { return people->rowFor("p1").isValid(); }));
    clickRow(people, "p1");
    PersonProfileScreen *dossier = nullptr;
    ASSERT_TRUE(test::spinUntil([&] {
        dossier = qobject_cast<PersonProfileScreen *>(nav->currentPage());
        return dossier != nullptr;
    }));
    EXPECT_EQ(dossier->person().id(), QStringLiteral("p1"));
    // Let the dossier's first load end before the stores go.
    test::spinUntil([&] { return !dossier->isLoading(); });
}

TEST_F(PersonListScreenTest, APersonWhoseRelationChangesMovesToItsGroup)
{
    serverPeople = {person("p1", "张三", "朋友"), person("p2", "李四", "朋友"), person("p3", "王五", "客户")};
    open();
    ASSERT_EQ(sectionTexts(), (QStringList{"朋友:2", "客户:1"}));

    QList<QJsonObject> now{person("p1", "张三", "客户"), person("p2", "李四", "朋友"), person("p3", "王五", "客户")};
    stores->persons().setAll(test::people(now));
    // Checked without any wait: the rows follow the store within the call to setAll().
    EXPECT_EQ(sectionTexts(), (QStringList{"朋友:1", "客户:2"}));
    // The same place, another person; a record with nothing in it is one of my contacts.
    now[1] = person("p4", "赵六", "同事");
    now.append(QJsonObject());
    stores->persons().setAll(test::people(now));
    // 朋友 went with p2, its last person, and 同事 came with p4. The empty record opens 我的联系人 at the
    // front, while p1 and p3 stay in 客户.
    EXPECT_EQ(sectionTexts(), (QStringList{"我的联系人:1", "同事:1", "客户:2"}));
    stores->persons().setAll(test::people({QJsonObject(), person("p1", "张三", " 朋友 ")}));
    EXPECT_EQ(sectionTexts(), (QStringList{"我的联系人:1", "朋友:1"}));
    waitIdle();
}

TEST_F(PersonListScreenTest, AStoreChangeReachesOnlyTheRowsItChanged)
{
    serverPeople = {person("p1", "张三", "朋友"), person("p2", "李四", "朋友"), person("p3", "王五", "客户")};
    open();
    ASSERT_EQ(sectionTexts(), (QStringList{"朋友:2", "客户:1"}));
    test::ModelSignals told(screen->listModel());
    // A reference to the recorder's own list, so clear() in the loop below empties the record
    // between two steps.
    QStringList &seen = told.seen;

    // Rows: 0 朋友, 1 p1, 2 p2, 3 客户, 4 p3.
    QList<QJsonObject> now{person("p1", "张三", "朋友"), person("p2", "李四", "朋友"), person("p3", "王五", "客户")};
    now[1].insert("company", "蓝海");
    const struct {
        const char *name;
        std::function<void()> change;
        QStringList expected;
    } steps[] = {
        {"a second line for one person", [&] { stores->persons().setAll(test::people(now)); }, {"changed 2-2"}},
        {"the same records again", [&] { stores->persons().setAll(test::people(now)); }, {}},
        {"a person added in front: a row and its group's count",
         [&] { stores->persons().upsertPersons(test::people({person("p0", "新人", "朋友")})); },
         {"insert 1-1", "changed 0-0"}},
    };
    // The steps build on each other. In the last one p0 goes in at row 1, above p1, and the header
    // at row 0 goes from 2 to 3; the step before it hands over equal records and must cause no
    // signal at all.
    for (const auto &step : steps) {
        seen.clear();
        step.change();
        EXPECT_EQ(seen, step.expected) << step.name;
    }
    EXPECT_EQ(sectionTexts(), (QStringList{"朋友:3", "客户:1"}));
    EXPECT_EQ(tile("p2")->subtitle(), "蓝海");
    EXPECT_EQ(tile("p0")->name(), "新人");

    // An open row stays open while its person is shown, and acts on the record shown now.
    QList<std::optional<Person>> asked;
    screen->setOpenEditor([&](std::optional<Person> p) {
        asked << p;
        return new QLabel("editor");
    });
    list()->openRow(screen->rowFor("p2"));
    now[1].insert("title", "经理");
    // `now` does not hold p0, so this call also takes p0's row out, and p2 moves up from row 3 to
    // row 2 while it is open.
    stores->persons().setAll(test::people(now));
    EXPECT_TRUE(list()->isOpen(screen->rowFor("p2")));
    list()->triggerAction(screen->rowFor("p2"), QStringLiteral("edit"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0]->title(), "经理");
    nav->pop();
    waitIdle();
}

// Saved while the server was down, people stay as saved in 人脉 when the
// server answers again with its own pages: the new one shows (once, on the
// first page), the edited one as edited, the deleted one not, and the next
// page still loads. So they stay after a restart over the same cache, until a
// push has them.
TEST_F(PersonListScreenTest, PeopleSavedWhileTheServerWasDownStayAsSavedWhenItAnswersAgain)
{
    serverPeople = numbered(1, 60);
    open();
    // Only the writes are dropped. Reads are still answered from serverPeople, which knows nothing
    // of them, so every later page disagrees with what was saved here.
    ctx.server.on("POST", "/persons/", RestReply{.drop = true});
    ctx.server.on("PUT", "/persons/*", RestReply{.drop = true});
    ctx.server.on("DELETE", "/persons/*", RestReply{.drop = true});
    NewPerson fresh;
    fresh.name = QStringLiteral("离线新建");
    const std::optional<Person> made = test::await(stores->persons().addPerson(fresh));
    ASSERT_TRUE(made && !made->isEmpty());
    // The id the person got without the server, by which the checks below find it, also after the
    // restart.
    const QString id = made->id();
    PersonChanges rename;
    rename.name = QStringLiteral("离线改名");
    ASSERT_TRUE(test::await(stores->persons().updatePerson(QStringLiteral("p2"), std::nullopt, rename)));
    // Two gone here: the first page shows fewer than the server's 50, and more still follow.
    ASSERT_TRUE(test::await(stores->persons().deletePerson(QStringLiteral("p3"))));
    ASSERT_TRUE(test::await(stores->persons().deletePerson(QStringLiteral("p4"))));

    const auto check = [&](const char *when) {
        // Both rounds run the same lines, so the trace tells which of them failed. An ASSERT in
        // here leaves only the lambda.
        SCOPED_TRACE(when);
        ASSERT_NE(tile(id), nullptr);
        EXPECT_EQ(tile(id)->name(), "离线新建");
        ASSERT_NE(tile("p2"), nullptr);
        EXPECT_EQ(tile("p2")->name(), "离线改名");
        EXPECT_EQ(tile("p3"), nullptr);
        EXPECT_EQ(tile("p4"), nullptr);
        // p50 is the last person of the server's first page, so it must be there before any
        // scrolling.
        EXPECT_NE(tile("p50"), nullptr);
        EXPECT_TRUE(stores->persons().hasMore());
        // The next page comes, and the new person is not on it again.
        layoutList();
        scrollTo(0);
        ASSERT_TRUE(test::spinUntil([&] { return tile("p60") != nullptr; }));
        waitIdle();
        int shown = 0;
        for (const Person &p : stores->persons().persons())
            shown += p.id() == id ? 1 : 0;
        EXPECT_EQ(shown, 1);
        // 60 on the server, less the deleted p3 and p4, plus the one added here: 59.
        EXPECT_EQ(stores->persons().persons().size(), 59);
    };
    const int before = loads();
    screen->_loadPersons();
    waitForLoads(before + 1);
    check("the server answers again");

    screen = nullptr;
    startAgain();
    // Counted after the restart and before the page opens, so the wait below is for the new page's
    // own first load.
    const int loaded = loads();
    open(false);
    waitForLoads(loaded + 1);
    check("after a restart");
}

// A write the cache takes because the server cannot be reached leaves the
// list offline: the banner stays after each.
TEST_F(PersonListScreenTest, TheOfflineBannerStaysAfterAWriteWhileTheServerIsDown)
{
    // c2 is renamed and c3 deleted below, while c1 stays untouched.
    db.cachePersons({person("c1", "缓存甲", "朋友"), person("c2", "缓存乙"), person("c3", "缓存丙")});
    RestReply dropped;
    dropped.drop = true;
    ctx.server.on("GET", "/persons/", dropped);
    ctx.server.on("POST", "/persons/", dropped);
    ctx.server.on("PUT", "/persons/*", dropped);
    ctx.server.on("DELETE", "/persons/*", dropped);
    open();
    auto *banner = screen->findChild<OfflineBanner *>("offlineBanner");
    // The banner has to be up before the first write; otherwise the checks after each write would
    // not show that it stayed.
    ASSERT_TRUE(test::spinUntil([&] { return banner->isVisible(); }));

    // Each step returns whether the store took the write although the server dropped it. For an
    // add that means a person came back; the other two hand on the store's own answer.
    const auto add = [&] {
        NewPerson fresh;
        fresh.name = QStringLiteral("离线新建");
        return test::await(stores->persons().addPerson(fresh)).has_value();
    };
    const auto rename = [&] {
        PersonChanges changes;
        changes.name = QStringLiteral("离线改名");
        return test::await(stores->persons().updatePerson(QStringLiteral("c2"), std::nullopt, changes));
    };
    const auto remove = [&] { return test::await(stores->persons().deletePerson(QStringLiteral("c3"))); };
    EXPECT_TRUE(test::staysOfflineAfterEach(
        {{"add", add}, {"edit", rename}, {"delete", remove}}, [&] { return stores->persons().isOffline(); }, banner));
}

// Scrolled to its end, the list shows its last row whole, clear of the add
// button that floats over its lower edge.
TEST_F(PersonListScreenTest, TheLastRowCanBeScrolledClearOfTheAddButton)
{
    // Thirty rows of at least 58 px, the lower bound checked for a row with only a name, come to
    // 1740 px. In a window 700 px high the list therefore has to scroll.
    serverPeople = numbered(1, 30);
    open(true, 480, 700);
    waitIdle();
    EXPECT_TRUE(
        test::lastRowEndsClearOf(screen->listArea(), screen->findChild<FloatingActionButton *>("addPersonButton")));
}
