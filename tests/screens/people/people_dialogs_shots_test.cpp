// Screenshots of the people network's graph and of the dialogs the people
// pages open: the relation filter and the add-relation dialog with its list.
// Skipped unless QUILLMOSS_SHOTS_DIR names a folder to write them to.
#include "screens/people/person_detail_screen.h"
#include "screens/people/person_graph_screen.h"
#include "screens/people/person_relations_panel.h"
#include "widgets/app_dialog.h"

#include "support/dialog_window.h"
#include "support/settle_for_shot.h"
#include "support/shots_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QJsonObject>
#include <QPushButton>
#include <QToolButton>

namespace {

// Fills a development server with a small network around one person and opens the pages on it, so
// that the pictures show records that came through the real services.
class PeopleDialogsShots : public ShotsFixture {
protected:
    void SetUp() override
    {
        ShotsFixture::SetUp();
        // A skip raised in the base SetUp just returns from that function, so this one has to
        // notice it and stop before it starts a server.
        if (IsSkipped())
            return;
        startDevServer();
        // Adds a friend of the signed-in user and returns the id the server gave the record, which
        // the relations below need.
        const auto add = [&](const QString &name, const QString &company, const QString &phone) {
            return dev
                .addRecord(
                    userId, "persons",
                    QJsonObject{{"name", name}, {"company", company}, {"phone", phone}, {"my_relation_type", "朋友"}})
                .value("id")
                .toString();
        };
        centre = add("王芳", "青苔科技", "138 0000 1111");
        const QString zhang = add("张三", "青苔科技", "138 0000 2222");
        // A second 张三, told apart by the missing company and another phone. No relation points to
        // this one, so the id is not kept.
        add("张三", QString(), "139 0000 3333");
        const QString li = add("李四", "Moss 公司", QString());
        // Both relations start at the centre, which gives the graph two neighbours with different
        // relation types.
        for (const auto &[to, type] : {std::pair(zhang, "friend"), std::pair(li, "colleague")})
            dev.addRecord(userId, "person_relation",
                          QJsonObject{{"person_id", centre},
                                      {"related_person_id", to},
                                      {"relation_type", type},
                                      {"is_mutual", true},
                                      {"importance", 3}});
        makeStores(devServerSignIn());
    }

    // The dialog `open` brings up over the navigator, saved as `name`.
    AppDialog *shootDialog(const QString &name, const std::function<void()> &open)
    {
        // Opens, waits and saves in that order. If no dialog comes up, the wait records a failure
        // and the result is null, so callers assert on it before they touch the dialog.
        open();
        AppDialog *dialog = nullptr;
        EXPECT_TRUE(test::spinUntil([&] { return (dialog = test::openDialog<AppDialog>(nav.get())) != nullptr; }));
        EXPECT_TRUE(test::settleForShot());
        if (dialog)
            save(*dialog->window(), name);
        return dialog;
    }

    QString centre;
};

}  // namespace

TEST_F(PeopleDialogsShots, GraphAndItsFilter)
{
    auto *graph = new PersonGraphScreen(*stores, centre, QStringLiteral("王芳"));
    showInNavigator(graph, 1000);
    // Loading ends before the graph's progress reaches 1.0, so both are awaited; a picture taken
    // earlier would show a half-finished graph.
    ASSERT_TRUE(test::spinUntil([&] { return !graph->isLoading() && graph->progress() >= 1.0; }, 10000));
    ASSERT_TRUE(test::settleForShot());
    saveNavigator(QStringLiteral("person-graph-network"), 1000);
    AppDialog *filter = shootDialog(QStringLiteral("graph-filter"), [&] { graph->filterButton()->click(); });
    ASSERT_NE(filter, nullptr);
    filter->reject();
}

TEST_F(PeopleDialogsShots, AddRelationAndItsList)
{
    // The graph page takes an id and a name, but the detail page wants the whole record, so it is
    // fetched first.
    const std::optional<Person> person = test::await(stores->persons().fetchPerson(centre));
    ASSERT_TRUE(person);
    auto *page = new PersonDetailScreen(*stores, person);
    showInNavigator(page, 1000);
    // The panel is expanded after its relations have arrived, so the pictures do not show it
    // loading.
    ASSERT_TRUE(test::spinUntil([&] { return !page->relationsPanel()->loadingRelations(); }));
    page->relationsPanel()->setExpanded(true);
    ASSERT_TRUE(test::settleForShot());
    AppDialog *dialog = shootDialog(QStringLiteral("add-relation"), [&] {
        page->relationsPanel()->findChild<QPushButton *>(QStringLiteral("addRelationButton"))->click();
    });
    ASSERT_NE(dialog, nullptr);
    auto *who = dialog->findChild<QComboBox *>(QStringLiteral("relatedPersonBox"));
    who->showPopup();
    ASSERT_TRUE(test::settleForShot());
    // A combo box shows its list in a window of its own, which a picture of the dialog would not
    // contain. The window is therefore reached through the list's view.
    save(*who->view()->window(), QStringLiteral("add-relation-list"));
    // The list is closed before the dialog that owns the combo box.
    who->hidePopup();
    dialog->reject();
}
