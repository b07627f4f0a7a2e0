// Screenshots of the people list: groups, second lines, relation counts, a row
// swiped open and the paging footer. Skipped unless QUILLMOSS_SHOTS_DIR names a
// folder to write them to.
#include "screens/people/person_list_screen.h"

#include "providers/app_stores.h"
#include "providers/person_provider.h"
#include "screens/people/person_picker.h"
#include "services/app_services.h"
#include "widgets/bottom_sheet.h"
#include "widgets/navigator.h"
#include "widgets/swipe_list_view.h"

#include "support/async_test.h"
#include "support/person_records.h"
#include "support/settle_for_shot.h"
#include "support/shots_fixture.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace {

// Makes the sample people for both tests. The list test serves them as a server reply, the picker
// test puts them straight into the store.
class PersonListShots : public ShotsFixture {
protected:
    // The fields repeat at different intervals of i, so neighbouring rows differ. person(0) has
    // the long company name, a title and 朋友; person(1) the short company name and a relation count
    // of 1; person(2) neither company nor title; person(3) an empty relation type.
    static QJsonObject person(int i)
    {
        static const char *const names[] = {
            "张三",  "李四", "王五", "赵六", "孙七", "周八", "吴九", "郑十", "Alexander Hamilton-Washington the Third",
            "钱多多"};
        static const char *const relations[] = {"朋友", "客户", "同事", "", "朋友", "家人", "客户", "自定义"};
        QJsonObject r{{"id", QStringLiteral("p%1").arg(i)},
                      {"name", QString::fromUtf8(names[i % 10])},
                      {"user_id", "u1"},
                      {"is_active", true},
                      {"my_relation_type", QString::fromUtf8(relations[i % 8])}};
        if (i % 3 != 2)
            r.insert("company",
                     i % 4 ? QStringLiteral("星河科技")
                           : QStringLiteral("一家名字非常非常长的上海国际贸易有限责任公司"));
        // A title never comes without a company, because i % 3 == 0 also passes the company test
        // above.
        if (i % 3 == 0)
            r.insert("title", QStringLiteral("经理"));
        if (i % 4 == 1)
            r.insert("relation_count", i);
        return r;
    }
};

}  // namespace

TEST_F(PersonListShots, ListSwipedRowAndFooter)
{
    QJsonArray page;
    for (int i = 0; i < 50; ++i)
        page.append(person(i));
    ctx.server.onJson("GET", "/persons/", 200, QJsonObject{{"items", page}});
    makeStores(ctx.signedIn(QStringLiteral("u1"), QStringLiteral("tok")));
    nav = std::make_unique<Navigator>([](const QString &) { return new QWidget; });
    auto *screen = new PersonListScreen(*stores);
    nav->push(screen);
    nav->resize(420, 760);
    nav->show();
    ASSERT_TRUE(test::spinUntil([&] { return stores->persons().persons().size() == 50; }));
    ASSERT_TRUE(test::settleForShot());
    save(*nav, QStringLiteral("people-list"));

    // Looked up only after the load has finished, since a plain QModelIndex does not survive
    // changes to the model.
    const QModelIndex swiped = screen->rowFor(QStringLiteral("p3"));
    screen->listArea()->openRow(swiped);
    // The row counts as open once its offset has reached the full pane width; a shot taken earlier
    // could catch it halfway.
    ASSERT_TRUE(
        test::spinUntil([&] { return screen->listArea()->offsetOf(swiped) == screen->listArea()->paneWidth(); }));
    ASSERT_TRUE(test::settleForShot());
    save(*nav, QStringLiteral("people-swiped"));

    nav->resize(1000, 700);
    ASSERT_TRUE(test::settleForShot());
    save(*nav, QStringLiteral("people-wide"));
}

TEST_F(PersonListShots, PickerSheets)
{
    QList<QJsonObject> people;
    for (int i = 0; i < 30; ++i)
        people.append(person(i));
    // Built here instead of through makeStores, and filled with setAll, so the pickers have their
    // 30 people without a list reply from the server.
    stores = std::make_unique<AppStores>(ctx.services(), *ctx.preferences,
                                         ctx.signedIn(QStringLiteral("u1"), QStringLiteral("tok")));
    stores->persons().setAll(test::people(people));
    QWidget window;
    window.resize(420, 760);
    window.show();
    // Waits for a visible sheet, saves it and dismisses it. The lambda has to return void because
    // ASSERT_TRUE leaves it with a bare return.
    auto shoot = [&](const QString &name) {
        BottomSheet *sheet = nullptr;
        ASSERT_TRUE(test::spinUntil([&] {
            // Hidden sheets are passed over, so one that was dismissed but is still a child of the
            // window is not picked up.
            for (BottomSheet *s : window.findChildren<BottomSheet *>())
                if (s->isVisible())
                    sheet = s;
            return sheet != nullptr;
        }));
        ASSERT_TRUE(test::settleForShot());
        save(*sheet, name);
        sheet->dismiss();
    };
    // The task is kept and awaited only after shoot has dismissed the sheet. The second picker
    // starts once the first has finished.
    auto multi = PersonPicker::pickMulti(&window, *stores, {QStringLiteral("p1"), QStringLiteral("p4")},
                                         QStringLiteral("选择关联人脉"));
    shoot(QStringLiteral("picker-multi"));
    test::await(std::move(multi));
    auto single = PersonPicker::pickSingle(&window, *stores, QStringLiteral("p2"));
    shoot(QStringLiteral("picker-single"));
    test::await(std::move(single));
}
