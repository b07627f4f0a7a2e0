/*
 * Drives a PersonGraphScreen through its public widgets and accessors against a scripted server, a
 * hand-moved clock and a repeatable random source, so that layout and animation come out the same
 * on each run. The fixture registers the replies, open() pushes the screen, and settle() waits for
 * the load; only then do the tests read the graph, legend or error. Dialogs are reached through
 * openDialog(), which needs the previous one to be gone. Persons handed to the editor are recorded
 * in a list instead of opening a page.
 */
#include "models/relation_types.h"
#include "screens/people/person_graph_screen.h"
#include "screens/people/relation_graph_view.h"
#include "utils/detached_task.h"
#include "widgets/app_dialog.h"
#include "widgets/chip_style.h"
#include "widgets/empty_state.h"
#include "widgets/input_chip.h"
#include "widgets/page_app_bar.h"

#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/person_page_fixture.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <deque>

namespace {

// Steps through multiples of 37 reduced by the bound: for a bound of 100 the draws are 0, 37, 74,
// 11. The layout is therefore repeatable, while successive draws still differ for most bounds. The
// bound must not be zero.
class ScriptedRandom : public LayoutRandom {
public:
    int bounded(int bound) override { return (next++ * 37) % bound; }
    int next = 0;
};

// Takes extra by value and writes the three fixed keys last, so an id, name or distance inside
// extra would be overwritten.
QJsonObject graphNode(const QString &id, const QString &name, int distance, QJsonObject extra = {})
{
    extra.insert("id", id);
    extra.insert("name", name);
    extra.insert("distance", distance);
    return extra;
}

// The "u1" node stands last on purpose, since the tests expect the screen to move it to index 0.
// Only p2 has company, phone and score, which the node dialog test reads back as rows.
const QJsonObject kNetwork{
    {"nodes",
     QJsonArray{graphNode("p1", "张三", 0),
                graphNode("p2", "李四", 1, {{"company", "Moss"}, {"phone", "138-0000 0000"}, {"value_score", 85}}),
                graphNode("p3", "欧阳小明", 2), graphNode("u1", "我", 0)}},
    {"edges",
     QJsonArray{QJsonObject{{"from", "p1"}, {"to", "p2"}, {"type", "friend"}, {"directed", true}},
                QJsonObject{{"from", "p2"}, {"to", "p3"}, {"type", "colleague"}, {"label", "同组"}},
                QJsonObject{{"from", "u1"}, {"to", "p3"}, {"type", "friend"}}}},
};

class PersonGraphScreenTest : public PersonPageFixture {
protected:
    // Replies are registered before any screen exists, so its first requests find them. A test
    // that needs other data registers the same route again before calling open(). The
    // my_relation_type given here ends up as the label of the graph's first edge.
    PersonGraphScreenTest()
    {
        ctx.server.onJson("GET", "/person-relations/network/*", 200, kNetwork);
        ctx.server.onJson("GET", "/persons/p1", 200,
                          QJsonObject{{"id", "p1"}, {"name", "张三"}, {"my_relation_type", "朋友"}});
    }

    // Random source and editor hook are set before the push, so that nothing the shown screen does
    // can run without them. Calling it again repoints the screen member, so older pointers should
    // not be used afterwards.
    PersonGraphScreen *open()
    {
        screen = new PersonGraphScreen(*stores, QStringLiteral("p1"), QStringLiteral("张三"));
        screen->setRandomSource(std::make_unique<ScriptedRandom>());
        // Records the person and finishes without suspending, so to the screen the editor seems to
        // close at once and the code awaiting it carries on.
        screen->openEditor = [this](QWidget *, Person person) -> QCoro::Task<void> {
            opened << person.toJson();
            co_return;
        };
        nav->push(screen);
        return screen;
    }

    // Waits for the loading flag to fall, then for the remaining work to quieten. If a load has
    // not begun yet the first wait ends at once, so a test whose reload starts late waits for the
    // request first, as the depth test does.
    void settle()
    {
        test::spinUntil([&] { return !screen->isLoading(); });
        EXPECT_TRUE(test::settle());
    }

    QStringList labels(QWidget *root) const
    {
        QStringList out;
        // isVisibleTo(root) asks whether the label would show if root were shown, so labels hidden
        // on their own account are skipped while root's own state does not matter.
        for (QLabel *l : root->findChildren<QLabel *>())
            if (l->isVisibleTo(root) && !l->text().isEmpty())
                out << l->text();
        return out;
    }

    // Runs start, then spins until an AppDialog is open over the nav's window. A dialog left from
    // an earlier step would be picked up immediately, so close it and wait for that first. The
    // result stays null if no dialog was found.
    template <typename F>
    AppDialog *openDialog(F start)
    {
        start();
        AppDialog *dialog = nullptr;
        test::spinUntil([&] { return (dialog = test::openDialog<AppDialog>(nav->window())) != nullptr; });
        return dialog;
    }

    // The screen from the latest open() call.
    PersonGraphScreen *screen = nullptr;
    // JSON of the persons passed to the editor hook, in call order.
    QList<QJsonObject> opened;
};

}  // namespace

TEST_F(PersonGraphScreenTest, ShowsTheSpinnerThenLoadsTheNetworkAtDepthTwo)
{
    open();
    EXPECT_TRUE(screen->isLoading());
    EXPECT_EQ(screen->body()->currentWidget()->findChildren<QWidget *>().size() > 0, true);
    // No event loop has run since the push, so the request cannot have reached the server yet; it
    // is counted after settle().
    EXPECT_EQ(ctx.server.count("GET", "/person-relations/network/p1"), 0);
    settle();

    const QList<RestRequest> sent = ctx.server.requestsTo("GET", "/person-relations/network/p1");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].queryValue("depth"), "2");
    EXPECT_EQ(ctx.server.count("GET", "/persons/p1"), 1);
    EXPECT_EQ(screen->appBar()->title(), "张三 · 人脉图谱");
    EXPECT_EQ(screen->depthButton()->text(), "2度");
    EXPECT_EQ(screen->filterButton()->toolTip(), "关系类型筛选");
    EXPECT_EQ(screen->refreshButton()->toolTip(), "刷新图谱");
    EXPECT_TRUE(screen->hasRelation());
    EXPECT_EQ(screen->body()->currentWidget(), screen->graphView());

    const PersonGraph &g = screen->graph();
    QStringList ids;
    for (const GraphNode &n : g.nodes)
        ids << n.id;
    // "u1" comes first although the reply lists it last. Other tests rely on this order when they
    // use index 0 for "me" and index 2 for p2.
    EXPECT_EQ(ids, (QStringList{"u1", "p1", "p2", "p3"}));
    // The reply has three edges and the screen adds one of its own for my_relation_type, so a
    // total of three means one reply edge is left out.
    ASSERT_EQ(g.edges.size(), 3);
    EXPECT_EQ(g.edges[0].label, "朋友");
    // Every node inside the clamp range of the drawing area.
    const QSizeF area(screen->body()->width(), nav->height() * 0.65);
    // The drawing area is as wide as the body and 65% of the nav's height. With a nav 800 high
    // that is 520, so y must lie between 60 and 460.
    for (const QPointF &p : g.positions) {
        EXPECT_GE(p.x(), 60);
        EXPECT_LE(p.x(), area.width() - 60);
        EXPECT_GE(p.y(), 60);
        EXPECT_LE(p.y(), area.height() - 60);
    }
    // The legend: every kind but "my_relation".
    EXPECT_EQ(screen->legendTypes(),
              (QStringList{"friend", "colleague", "relative", "classmate", "client", "partner", "referrer", "other"}));
}

TEST_F(PersonGraphScreenTest, TheGraphGrowsOverOneAndAHalfSecondsAndAgainOnReload)
{
    open();
    settle();
    // Progress follows the test clock, not real time, so the time spent spinning in settle()
    // leaves it at zero.
    EXPECT_EQ(screen->progress(), 0.0);
    // 750 ms of the 1500 ms gives 0.5. The later 1000 ms brings the total to 1750, past the end,
    // and progress must stop at 1.0.
    clock->advance(750);
    screen->tick();
    EXPECT_DOUBLE_EQ(screen->progress(), 0.5);
    EXPECT_DOUBLE_EQ(screen->graphView()->progress(), 0.5);
    // Halfway every node is halfway out of the middle.
    const QPointF half = screen->graphView()->animatedPosition(1);
    // Puts only the view back to the start, where a node sits in the middle, to read that point.
    // The halfway position had to be taken before this. With a middle at y 260 and a node at y
    // 100, halfway is 180.
    screen->graphView()->setProgress(0);
    const QPointF c = screen->graphView()->animatedPosition(1);
    EXPECT_DOUBLE_EQ(c.y(), nav->height() * 0.65 / 2);
    EXPECT_NEAR(half.x(), c.x() + (screen->graph().nodePosition(1).x() - c.x()) / 2, 1e-9);
    EXPECT_NEAR(half.y(), c.y() + (screen->graph().nodePosition(1).y() - c.y()) / 2, 1e-9);
    clock->advance(1000);
    screen->tick();
    EXPECT_DOUBLE_EQ(screen->progress(), 1.0);

    screen->refreshButton()->click();
    settle();
    // Zero again after having reached 1.0, which shows that the reload restarted the growth.
    EXPECT_EQ(screen->progress(), 0.0);
    EXPECT_EQ(ctx.server.count("GET", "/person-relations/network/p1"), 2);
}

TEST_F(PersonGraphScreenTest, ViewsForNoRelationFailuresAndABadReply)
{
    struct Case {
        const char *name;
        int status;
        QJsonValue body;
        QJsonValue myRelation;
        QString expected;  // empty: the no-relation view
    };
    // The first case lacks both a relation label and edges, which together lead to the no-relation
    // view. The two failing cases keep the label "朋友", so what they show comes from the failed
    // load. The last reply has status 200 but a node with nothing except an id, so it fails while
    // being read.
    const QList<Case> cases{
        {"no label, no edges", 200,
         QJsonObject{{"nodes", QJsonArray{graphNode("p1", "张三", 0)}}, {"edges", QJsonArray{}}}, QJsonValue::Null,
         QString()},
        {"rejected", 500, QJsonObject{{"detail", "boom"}}, "朋友", "加载失败"},
        {"bad shape", 200, QJsonObject{{"nodes", QJsonArray{QJsonObject{{"id", "p9"}}}}, {"edges", QJsonArray{}}},
         "朋友", "加载图谱失败: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the fixture's replies for this case, and has to happen before open() sends the
        // requests.
        ctx.server.onJson("GET", "/person-relations/network/*", c.status, c.body);
        ctx.server.onJson("GET", "/persons/p1", 200,
                          QJsonObject{{"id", "p1"}, {"name", "张三"}, {"my_relation_type", c.myRelation}});
        open();
        settle();
        QWidget *shown = screen->body()->currentWidget();
        if (c.expected.isEmpty()) {
            EXPECT_EQ(shown->objectName(), "noRelationView");
            EXPECT_TRUE(labels(shown).contains("还没有设置与 TA 的关系"));
            EXPECT_TRUE(labels(shown).contains("设置关系类型后即可在图中展示"));
            // "修改关系" opens the editor with the person and loads again after it.
            auto *edit = qobject_cast<EmptyState *>(shown)->actionButton();
            EXPECT_EQ(edit->text(), "修改关系");
            // The count is taken before the click, so the wait below ends only on a request sent
            // after the editor hook was used.
            const int before = ctx.server.count("GET", "/person-relations/network/p1");
            edit->click();
            test::spinUntil([&] { return ctx.server.count("GET", "/person-relations/network/p1") > before; });
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened[0]["id"], "p1");
            settle();
        } else {
            EXPECT_EQ(shown->objectName(), "graphErrorView");
            ASSERT_TRUE(screen->error());
            // Compared as a prefix, because the bad-shape message goes on with details after the
            // colon.
            EXPECT_TRUE(screen->error()->startsWith(c.expected)) << screen->error()->toStdString();
            EXPECT_TRUE(labels(shown).contains(*screen->error()));
            EXPECT_EQ(qobject_cast<EmptyState *>(shown)->actionButton()->text(), "重试");
        }
        // Each case pushes its own screen, so the old one is popped and its work finished before
        // the records are cleared. Otherwise leftover persons or requests would count towards the
        // next case.
        nav->pop();
        EXPECT_TRUE(test::settle());
        opened.clear();
        ctx.server.clearRequests();
    }
}

TEST_F(PersonGraphScreenTest, TheDepthDialogListsFourDepthsAndReloadsOnAChange)
{
    open();
    settle();
    AppDialog *dialog = openDialog([&] { screen->depthButton()->click(); });
    ASSERT_NE(dialog, nullptr);
    QStringList rows;
    for (QRadioButton *r : dialog->findChildren<QRadioButton *>())
        rows << r->text();
    EXPECT_EQ(rows, (QStringList{"1 度关系", "2 度关系", "3 度关系", "4 度关系"}));
    // The current depth does not reload.
    dialog->findChild<QRadioButton *>("depth2")->click();
    // The dialog must be gone before the count is read, and settling afterwards gives an unwanted
    // reload the chance to show up. The expected 1 is the request from open().
    test::spinUntil([&] { return !test::openDialog<AppDialog>(nav->window()); });
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(ctx.server.count("GET", "/person-relations/network/p1"), 1);

    dialog = openDialog([&] { screen->depthButton()->click(); });
    dialog->findChild<QRadioButton *>("depth3")->click();
    // Waits for the second request before settling, since the screen may not be loading yet just
    // after the click and settle() would then return early.
    test::spinUntil([&] { return ctx.server.count("GET", "/person-relations/network/p1") == 2; });
    settle();
    EXPECT_EQ(ctx.server.requestsTo("GET", "/person-relations/network/p1").last().queryValue("depth"), "3");
    EXPECT_EQ(screen->depthButton()->text(), "3度");
}

TEST_F(PersonGraphScreenTest, TheFilterKeepsTheChosenKindsAndTheLegendShowsThem)
{
    open();
    settle();
    // Opens the filter dialog, sets the chips to exactly the given types, applies, and returns
    // once the screen has taken the choice. Chips outside the list are unchecked too, so an
    // earlier choice does not carry over.
    auto choose = [&](const QStringList &types) {
        AppDialog *dialog = openDialog([&] { screen->filterButton()->click(); });
        for (QAbstractButton *chip : dialog->findChildren<QAbstractButton *>("filterChip"))
            chip->setChecked(types.contains(chip->property("type").toString()));
        dialog->findChild<QPushButton *>("applyFilterButton")->click();
        // The next choice must meet a new dialog, not this one while it closes, and the
        // screen takes the choice only once its dialog has finished.
        test::spinUntil([&] { return !test::openDialog<AppDialog>(nav->window()); });
        // Choosing nothing and choosing all kinds both mean "no filter", which the screen stores
        // as an empty list.
        const bool all = types.isEmpty() || types.size() == kRelationEdgeColors.size();
        const QSet<QString> expected = all ? QSet<QString>() : QSet<QString>(types.begin(), types.end());
        // Compared as sets, because the order in which the screen stores the kinds does not matter
        // here.
        test::spinUntil([&] {
            const QStringList now = screen->relationFilter();
            return QSet<QString>(now.begin(), now.end()) == expected;
        });
        settle();
    };
    choose({"friend"});
    EXPECT_EQ(screen->relationFilter(), QStringList{"friend"});
    EXPECT_EQ(screen->legendTypes(), QStringList{"friend"});
    QStringList types;
    for (const GraphEdge &e : screen->graph().edges)
        types << e.type;
    // The "my_relation" edge survives a filter that does not name it, and the colleague edge is
    // gone.
    EXPECT_EQ(types, (QStringList{"my_relation", "friend"}));
    EXPECT_EQ(screen->graph().nodes.size(), 4) << "nodes are never filtered";

    choose({"friend", "colleague"});
    EXPECT_EQ(screen->legendTypes(), (QStringList{"friend", "colleague"}));
    EXPECT_EQ(screen->graph().edges.size(), 3);

    // Goes from two kinds to the full list, then to none; both have to end with an empty filter
    // and the complete legend of eight.
    choose(kRelationEdgeColors.keys());
    EXPECT_TRUE(screen->relationFilter().isEmpty());
    choose({});
    EXPECT_TRUE(screen->relationFilter().isEmpty());
    EXPECT_EQ(screen->legendTypes().size(), 8);
}

TEST_F(PersonGraphScreenTest, SelectedFilterChipsShowACheckMarkInTheirKindsColour)
{
    open();
    settle();
    AppDialog *dialog = openDialog([&] { screen->filterButton()->click(); });
    EXPECT_TRUE(test::settle());
    const QList<InputChip *> chips = dialog->findChildren<InputChip *>("filterChip");
    ASSERT_EQ(chips.size(), kRelationEdgeColors.size());
    // Where a selected filter chip draws its check, before the label.
    const auto checkShown = [](InputChip *chip, const QColor &color) {
        const QImage image = chip->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = st::chip.horizontalPadding; x < st::chip.horizontalPadding + st::chip.iconSize; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - color.red()) <= 24 && std::abs(c.green() - color.green()) <= 24
                    && std::abs(c.blue() - color.blue()) <= 24)
                    return true;
            }
        return false;
    };
    // Selected first, then unselected on the same chips, so the second round also shows that the
    // mark disappears again.
    for (const bool selected : {true, false}) {
        for (InputChip *chip : chips) {
            const QString type = chip->property("type").toString();
            SCOPED_TRACE(type.toStdString() + (selected ? " selected" : " not selected"));
            EXPECT_EQ(chip->kind(), InputChip::Kind::Filter);
            chip->setChecked(selected);
            EXPECT_EQ(checkShown(chip, QColor::fromRgba(*kRelationEdgeColors.value(type))), selected);
        }
    }
    dialog->reject();
}

TEST_F(PersonGraphScreenTest, AKindChosenInTheFilterKeepsItsLabelTypedRelationsToo)
{
    // Relations added in the app carry "朋友" as their type, the server's own "friend".
    QJsonObject network = kNetwork;
    // Mixes Chinese labels and English keys as types. The "同事" edge also has the label "同组", so
    // finding it under "colleague" shows that the type decides, not the label. "家人" is expected
    // under "other".
    network["edges"] = QJsonArray{QJsonObject{{"from", "p1"}, {"to", "p2"}, {"type", "朋友"}},
                                  QJsonObject{{"from", "p2"}, {"to", "p3"}, {"type", "friend"}},
                                  QJsonObject{{"from", "p1"}, {"to", "p3"}, {"type", "同事"}, {"label", "同组"}},
                                  QJsonObject{{"from", "p3"}, {"to", "p2"}, {"type", "家人"}}};
    ctx.server.onJson("GET", "/person-relations/network/*", 200, network);
    open();
    settle();
    // "my_relation" is in each expected list because the filter does not remove it. The width of
    // 600 makes the chips share a narrower dialog, which tests the visibility check below under
    // tighter space.
    const struct {
        QString chip;  // the one chip left selected
        QStringList types;  // of the edges drawn
        int width;  // of the window
    } cases[] = {
        {"friend", {"my_relation", "朋友", "friend"}, 1280},
        {"colleague", {"my_relation", "同事"}, 600},
        {"other", {"my_relation", "家人"}, 1280},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chip.toStdString());
        // Resized before the dialog opens, so that it is laid out for this width from the start.
        nav->resize(c.width, 800);
        AppDialog *dialog = openDialog([&] { screen->filterButton()->click(); });
        EXPECT_TRUE(test::settle());
        const QList<QAbstractButton *> chips = dialog->findChildren<QAbstractButton *>("filterChip");
        ASSERT_EQ(chips.size(), kRelationEdgeColors.size());
        for (QAbstractButton *chip : chips) {
            // Every chip is there to be seen and tapped, not only the first line of them.
            EXPECT_EQ(chip->visibleRegion().boundingRect(), chip->rect()) << chip->text().toStdString();
            chip->setChecked(chip->property("type").toString() == c.chip);
        }
        dialog->findChild<QPushButton *>("applyFilterButton")->click();
        test::spinUntil([&] { return !test::openDialog<AppDialog>(nav->window()); });
        test::spinUntil([&] { return screen->relationFilter() == QStringList{c.chip}; });
        settle();
        QStringList types;
        for (const GraphEdge &e : screen->graph().edges)
            types << e.type;
        EXPECT_EQ(types, c.types);
        QStringList legend;
        // Reads the legend from the labels on screen rather than from legendTypes(), so it covers
        // the text the user sees: just the one label of the chosen kind.
        for (QWidget *entry : screen->findChildren<QWidget *>("legendEntry"))
            for (QLabel *label : entry->findChildren<QLabel *>())
                legend << label->text();
        EXPECT_EQ(legend, QStringList{kRelationEdgeLabels.value(c.chip).value_or(QString())});
    }
}

TEST_F(PersonGraphScreenTest, NodeDialogsOfMeAndOfAServerPerson)
{
    open();
    settle();
    // Turns the info rows into "label=value" strings, so that one comparison covers their text,
    // order and number.
    auto rowsOf = [](AppDialog *dialog) {
        QStringList out;
        for (QWidget *row : dialog->findChildren<QWidget *>("nodeInfoRow"))
            out << row->property("label").toString() + "=" + row->property("value").toString();
        return out;
    };
    auto buttonsOf = [](AppDialog *dialog) {
        QStringList out;
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            out << b->text();
        return out;
    };
    // A tap on "me", 33 px right of its centre, through the view.
    const QPointF me = screen->graph().nodePosition(0);
    // 2000 ms is beyond the 1500 ms growth, so the nodes have reached their final positions.
    // Without it the click at the final position of "me" could miss the node, which would still be
    // near the middle.
    clock->advance(2000);
    screen->tick();
    AppDialog *dialog = openDialog(
        [&] { QTest::mouseClick(screen->graphView(), Qt::LeftButton, {}, (me + QPointF(33, 0)).toPoint()); });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(rowsOf(dialog), QStringList{"关系度=我"});
    EXPECT_EQ(buttonsOf(dialog), QStringList{"关闭"});
    dialog->reject();
    // The next openDialog() would otherwise return this dialog while it is closing.
    test::spinUntil([&] { return !test::openDialog<AppDialog>(nav->window()); });

    // showNodeInfo() returns a task, so it is started detached and the test stays free to operate
    // the dialog. Index 2 is p2, as "u1" was moved to the front.
    dialog = openDialog([&] { startDetached([&] { return screen->showNodeInfo(2); }, "test"); });
    // Built from p2's node fields: a value_score of 85 becomes "85/100" and a distance of 1
    // becomes "直接关系". "Me" has none of the optional fields and gets the last row only.
    EXPECT_EQ(rowsOf(dialog), (QStringList{"公司=Moss", "电话=138-0000 0000", "价值分=85/100", "关系度=直接关系"}));
    EXPECT_EQ(buttonsOf(dialog), (QStringList{"关闭", "查看详情"}));
    dialog->findChild<QPushButton *>("detailButton")->click();
    // The detail button leads to the same editor hook, but not necessarily within the click, hence
    // the wait before reading the first entry.
    test::spinUntil([&] { return !opened.isEmpty(); });
    EXPECT_EQ(opened[0]["id"], "p2");
    EXPECT_EQ(opened[0]["company"], "Moss");
}
