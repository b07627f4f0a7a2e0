/*
 * Drives the screen that looks up how two people know each other, from choosing a target to
 * showing the chain or a message. The fixture serves the people list, opens the screen for p1 and
 * works the chooser dialog by clicks, as a user would. A test registers its path reply first, then
 * calls open() and search(), and reads the widget the screen's body currently shows. Replies come
 * from the context's server, whose request log is also used to check what was sent. The work is
 * asynchronous, so steps wait on a condition before the next one relies on it.
 */
#include "models/relation_types.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "screens/people/path_target_chooser.h"
#include "screens/people/person_path_screen.h"
#include "services/local_database.h"
#include "services/person_service.h"
#include "widgets/app_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/navigator.h"
#include "widgets/tinted_box.h"

#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/fake_timer_source.h"
#include "support/person_page_fixture.h"
#include "support/qt_printers.h"
#include "support/settle.h"
#include "support/shown_text.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace {

// One record shape serves the people list, the search results and the nodes of a chain.
QJsonObject person(const QString &id, const QString &name, bool active = true)
{
    return QJsonObject{{"id", id}, {"user_id", "u1"}, {"name", name}, {"is_active", active}};
}

// Wraps a chain the way the path reply carries it. Edge i joins node i and node i + 1, so n nodes
// go with n - 1 edges.
QJsonObject chain(const QJsonArray &nodes, const QJsonArray &edges)
{
    return QJsonObject{{"path", QJsonObject{{"nodes", nodes}, {"edges", edges}}}};
}

// Holds the screen under test and the steps the tests share. open() has to come before chooser()
// and search(), which use the screen it creates.
class PersonPathScreenTest : public PersonPageFixture {
protected:
    // Of these four, p1 is the start and p3 is inactive, which leaves p2 and p4 to choose from. A
    // test that needs other people registers its own reply before open().
    PersonPathScreenTest()
    {
        ctx.server.onJson("GET", "/persons/", 200,
                          QJsonObject{{"items",
                                       QJsonArray{person("p1", "张三"), person("p2", "李四"),
                                                  person("p3", "王五", false), person("p4", "赵六")}}});
    }

    // Replaces the editor with a recorder that finishes at once, then waits for the list to load.
    // The people reply must hold at least one person, or the wait has nothing to end it but its
    // own limit.
    void open()
    {
        screen = new PersonPathScreen(*stores, QStringLiteral("p1"), QStringLiteral("张三"));
        screen->openEditor = [this](QWidget *, Person p) -> QCoro::Task<void> {
            opened << p.toJson();
            co_return;
        };
        nav->push(screen);
        test::spinUntil([&] { return !screen->persons().isEmpty(); });
    }

    // Clicks the target button and polls until the dialog is there; the result is null if none
    // turns up in time. A test that only looks at the dialog closes it with reject().
    AppDialog *chooser()
    {
        screen->targetButton()->click();
        AppDialog *dialog = nullptr;
        test::spinUntil([&] { return (dialog = test::openDialog<AppDialog>(nav->window())) != nullptr; });
        return dialog;
    }

    // The text each relation badge shows, in chain order.
    static QStringList badgeTexts(QWidget *shown)
    {
        QStringList out;
        for (QWidget *badge : shown->findChildren<QWidget *>("edgeBadge")) {
            // A badge's labels are joined with |, so a badge that showed a second label would fail
            // the comparison instead of passing unnoticed.
            QStringList texts;
            for (QLabel *label : badge->findChildren<QLabel *>())
                texts << test::shownText(label);
            out << texts.join(QLatin1Char('|'));
        }
        return out;
    }

    // Runs one whole lookup: opens the chooser, clicks the target's row, presses the find button
    // and waits for the reply to be shown. The target must be among the rows offered without
    // typing a search.
    void search(const QString &target)
    {
        AppDialog *dialog = chooser();
        for (QWidget *row : dialog->findChildren<QWidget *>("candidateRow")) {
            if (row->property("personId") == target) {
                QTest::mouseClick(row, Qt::LeftButton);
                break;
            }
        }
        test::spinUntil([&] { return dialog->findChild<QPushButton *>("findPathButton")->isEnabled(); });
        // Counted just before the click, so that requests made earlier do not end the wait.
        // Checking isLoading() alone could also succeed before the lookup had begun.
        const int before = ctx.server.requests().size();
        dialog->findChild<QPushButton *>("findPathButton")->click();
        test::spinUntil([&] { return ctx.server.requests().size() > before && !screen->isLoading(); });
        EXPECT_TRUE(test::settle());
    }

    // Collects every non-empty label below root, hidden ones included, since findChildren does not
    // look at visibility.
    QStringList labels(QWidget *root) const
    {
        QStringList out;
        for (QLabel *l : root->findChildren<QLabel *>())
            if (!l->text().isEmpty())
                out << l->text();
        return out;
    }

    PersonPathScreen *screen = nullptr;
    // One entry for each time the screen asked for the editor, holding the person it passed as
    // JSON.
    QList<QJsonObject> opened;
};

}  // namespace

TEST_F(PersonPathScreenTest, StartsWithTheHintAndOffersActiveOthersOnly)
{
    open();
    const RestRequest people = ctx.server.requestsTo("GET", "/persons/").first();
    EXPECT_EQ(people.queryValue("page"), "1");
    EXPECT_EQ(people.queryValue("page_size"), "50");
    QWidget *shown = screen->body()->currentWidget();
    EXPECT_EQ(shown->objectName(), "pathStartView");
    EXPECT_TRUE(labels(shown).contains("张三"));
    EXPECT_TRUE(labels(shown).contains("点击右上角选择目标联系人，查找认识链路"));
    EXPECT_EQ(screen->targetButton()->toolTip(), "选择目标联系人");

    AppDialog *dialog = chooser();
    QStringList ids;
    for (QWidget *row : dialog->findChildren<QWidget *>("candidateRow"))
        ids << row->property("personId").toString();
    // p1 is missing as the start of the chain and p3 as inactive.
    EXPECT_EQ(ids, (QStringList{"p2", "p4"}));
    // No row has been clicked yet, so there is no target to look up.
    EXPECT_FALSE(dialog->findChild<QPushButton *>("findPathButton")->isEnabled());
    dialog->reject();
}

TEST_F(PersonPathScreenTest, AChainOfFourShowsItsPeopleTagsAndLinks)
{
    // The three edges cover a null label, which falls back to the type; a label of its own, which
    // wins over the type; and an edge with neither. p5 has no name and is not in the people list,
    // so what is shown for it has to come from the chain.
    ctx.server.onJson("GET", "/person-relations/path/p1/p4", 200,
                      chain({person("p1", "张三"), person("p2", "李四"), person("p5", ""), person("p4", "赵六")},
                            {QJsonObject{{"type", "friend"}, {"label", QJsonValue::Null}},
                             QJsonObject{{"type", "colleague"}, {"label", "同组"}}, QJsonObject{}}));
    open();
    search("p4");
    ASSERT_TRUE(screen->path());
    QWidget *shown = screen->body()->currentWidget();
    EXPECT_EQ(shown->objectName(), "pathResult");
    // The count is of links, not people: four nodes give 3.
    EXPECT_EQ(shown->findChild<QLabel *>("pathCount")->text(), "发现 3 层关系链路");
    QStringList tags;
    for (QLabel *tag : shown->findChildren<QLabel *>("pathTag"))
        tags << tag->text();
    // The ends are tagged by role and those between by position counted from 1, so the second node
    // is #2.
    EXPECT_EQ(tags, (QStringList{"发起人", "#2", "#3", "目标人"}));
    QStringList discs;
    for (LetterDisc *disc : shown->findChildren<LetterDisc *>("pathDisc"))
        discs << disc->text();
    // A disc shows the first character of the name, or ? when the name is empty, as for p5.
    EXPECT_EQ(discs, (QStringList{"张", "李", "?", "赵"}));
    EXPECT_EQ(badgeTexts(shown), (QStringList{"朋友", "同组", "其他"}));

    // A tap opens the person's editor with the chain's record.
    QWidget *second = shown->findChildren<QWidget *>("pathNode")[1];
    QTest::mouseClick(second, Qt::LeftButton);
    // The recorder set in open() fills this list when the screen calls openEditor.
    test::spinUntil([&] { return !opened.isEmpty(); });
    EXPECT_EQ(opened[0]["id"], "p2");
}

TEST_F(PersonPathScreenTest, AnEmptyLabelReadsLikeNoLabel)
{
    // Each case is one edge and the badge text it should give. A label that is empty or only
    // spaces counts as absent, and then the type decides: a known kind gives its name, a null type
    // 其他, and an unknown type 关系.
    const struct {
        const char *name;
        QJsonObject edge;
        QString shown;
    } cases[] = {
        {"empty label, known kind", {{"type", "friend"}, {"label", ""}}, "朋友"},
        {"blank label, known kind", {{"type", "colleague"}, {"label", "  "}}, "同事"},
        {"empty label, no type", {{"type", QJsonValue::Null}, {"label", ""}}, "其他"},
        {"empty label, no kind", {{"type", "老乡"}, {"label", ""}}, "关系"},
        {"empty label, a kind's label as the type", {{"type", "朋友"}, {"label", ""}}, "朋友"},
        {"a label of its own", {{"type", "老乡"}, {"label", "同村"}}, "同村"},
    };
    // All the cases go into a single chain, so one lookup checks them together. Six edges need
    // seven nodes: the start and one more for each case.
    QJsonArray edges;
    QJsonArray nodes{person("p1", "张三")};
    QStringList expected;
    for (const auto &c : cases) {
        edges.append(c.edge);
        // The size is read before the append, so the first node added is n1, the next n2, and so
        // on.
        nodes.append(person(QStringLiteral("n%1").arg(nodes.size()), QStringLiteral("人%1").arg(nodes.size())));
        expected << c.shown;
    }
    // The chain has to end at the person searched for, so the last filler node gives way to p4.
    // The number of nodes stays the same.
    nodes.last() = person("p4", "赵六");
    ctx.server.onJson("GET", "/person-relations/path/p1/p4", 200, chain(nodes, edges));
    open();
    search("p4");
    ASSERT_TRUE(screen->path());
    EXPECT_EQ(badgeTexts(screen->body()->currentWidget()), expected);
}

TEST_F(PersonPathScreenTest, NoChainAndAFailureAfterASuccessShowTheirMessage)
{
    ctx.server.onJson("GET", "/person-relations/path/p1/p4", 200,
                      chain({person("p1", "张三"), person("p4", "赵六")}, {QJsonObject{{"type", "friend"}}}));
    open();
    search("p4");
    ASSERT_TRUE(screen->path());
    EXPECT_EQ(screen->body()->currentWidget()->findChild<QLabel *>("pathCount")->text(), "发现 1 层关系链路");

    struct Case {
        int status;
        QJsonValue body;
        QString message;
    };
    // A server error, a valid reply without a chain and a reply of the wrong shape each have their
    // own message. The detail text of the 500 reply is not the message expected.
    const QList<Case> cases{
        {500, QJsonObject{{"detail", "boom"}}, "加载失败"},
        {200, QJsonObject{{"path", QJsonValue::Null}}, "两人之间没有关系链路"},
        {200, QJsonArray{}, "服务器返回数据异常，请稍后重试"},
    };
    for (const Case &c : cases) {
        // Each after a chain was shown.
        ctx.server.onJson("GET", "/person-relations/path/p1/p4", 200,
                          chain({person("p1", "张三"), person("p4", "赵六")}, {QJsonObject{{"type", "friend"}}}));
        search("p4");
        ASSERT_TRUE(screen->path());
        // The failure is served for p2, so the target changes from p4 as well as the outcome.
        ctx.server.onJson("GET", "/person-relations/path/p1/p2", c.status, c.body);
        search("p2");
        // The chain found for p4 must be gone, or the screen would still hold a result that does
        // not belong to the current target.
        EXPECT_FALSE(screen->path()) << c.message.toStdString();
        QWidget *shown = screen->body()->currentWidget();
        EXPECT_EQ(shown->objectName(), "pathErrorView");
        EXPECT_TRUE(labels(shown).contains(c.message)) << labels(shown).join(",").toStdString();
        EXPECT_EQ(qobject_cast<EmptyState *>(shown)->actionButton()->text(), "选择联系人");
    }
    // The chosen target stays between openings of the chooser.
    AppDialog *dialog = chooser();
    // No row was clicked in this dialog, so the button can only be enabled by the target kept from
    // the last search. On a first opening it is disabled.
    EXPECT_TRUE(dialog->findChild<QPushButton *>("findPathButton")->isEnabled());
    dialog->reject();
}

TEST_F(PersonPathScreenTest, IdsTravelAsOneEncodedSegmentEach)
{
    // Takes the place of the fixture's list, so it must be registered before open() loads the
    // people. The space in the id is what has to be encoded.
    ctx.server.onJson("GET", "/persons/", 200, QJsonObject{{"items", QJsonArray{person("a b", "空格")}}});
    // The wildcard answers the lookup whatever the ids look like, leaving the encoding to the
    // checks below.
    ctx.server.onJson("GET", "/person-relations/path/*", 200, QJsonObject{{"path", QJsonValue::Null}});
    open();
    search("a b");
    const QList<RestRequest> sent = ctx.server.requestsTo("GET", "/person-relations/path/p1/a b");
    ASSERT_EQ(sent.size(), 1);
    // requestsTo is given the path with a plain space, while rawPath keeps the bytes as sent,
    // where the space must be %20.
    EXPECT_EQ(sent[0].rawPath, QByteArray("/person-relations/path/p1/a%20b"));
}

TEST_F(PersonPathScreenTest, TheChooserSearchFindsEveryoneAndTellsNamesakesApart)
{
    // Installed before the screen and its chooser exist, so that the pause after typing passes
    // only when the test advances it.
    FakeTimerSource &timers = FakeTimerSource::install();
    // Neither 张三 of the search is on the first page; p1, the start, is found too.
    QJsonObject first = person("p20", "张三");
    first.insert("company", "甲公司");
    first.insert("phone", "13800000001");
    // Has no phone, unlike the first, so its detail line should be the company alone, without a
    // separator.
    QJsonObject second = person("p21", "张三");
    second.insert("company", "乙公司");
    // Answers with a bare array, not an object with items as the people list does. It captures the
    // two records by reference, so they have to outlive the requests.
    ctx.server.onHandler("GET", "/persons/search", [&](const RestRequest &request) {
        const QJsonArray found = request.queryValue("q") == QStringLiteral("张三")
            ? QJsonArray{person("p1", "张三"), first, second}
            : QJsonArray{};
        return RestReply::json(200, toJsonBytes(found));
    });
    ctx.server.onJson("GET", "/person-relations/path/p1/p21", 200,
                      chain({person("p1", "张三"), second}, {QJsonObject{{"type", "friend"}}}));
    open();
    AppDialog *dialog = chooser();
    auto *field = dialog->findChild<QLineEdit *>("targetSearch");
    auto *empty = dialog->findChild<QLabel *>("targetEmpty");
    // Lists the visible rows as id|detail, or the id alone where a row has no detail label. It
    // captures dialog by reference and so follows the pointer when a second chooser is opened
    // further down.
    const auto rows = [&] {
        QStringList out;
        for (QWidget *row : dialog->findChildren<QWidget *>("candidateRow")) {
            if (!row->isVisible())
                continue;
            auto *detail = row->findChild<QLabel *>("candidateDetail");
            out << row->property("personId").toString() + (detail ? "|" + test::shownText(detail) : QString());
        }
        return out;
    };

    field->setText(QStringLiteral("张三"));
    EXPECT_EQ(ctx.server.count("GET", "/persons/search"), 0);  // not before a pause in typing
    timers.advance(PathTargetChooser::searchPauseMs);
    // The search returns three people but p1 is left out, which makes two rows. The first page
    // also offers two, p2 and p4, so the count alone does not prove the results have arrived; the
    // settling and the comparison of ids below do.
    ASSERT_TRUE(test::spinUntil([&] { return rows().size() == 2; })) << rows().join(",").toStdString();
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(ctx.server.requestsTo("GET", "/persons/search").last().queryValue("q"), "张三");
    EXPECT_EQ(rows(), (QStringList{"p20|甲公司 · 13800000001", "p21|乙公司"}));
    EXPECT_FALSE(empty->isVisible());

    // The one found is the one looked up, though the first page never had them.
    for (QWidget *row : dialog->findChildren<QWidget *>("candidateRow"))
        if (row->isVisible() && row->property("personId") == "p21")
            QTest::mouseClick(row, Qt::LeftButton);
    auto *find = dialog->findChild<QPushButton *>("findPathButton");
    ASSERT_TRUE(test::spinUntil([&] { return find->isEnabled(); }));
    find->click();
    // The path has a value only once the reply was read as a chain, so this waits for the whole
    // lookup.
    ASSERT_TRUE(test::spinUntil([&] { return screen->path().has_value(); }));
    EXPECT_EQ(ctx.server.count("GET", "/person-relations/path/p1/p21"), 1);

    // Nobody found says so.
    dialog = chooser();
    // These two pointers belong to the first dialog and must be fetched again, while rows()
    // already reads the new one.
    field = dialog->findChild<QLineEdit *>("targetSearch");
    empty = dialog->findChild<QLabel *>("targetEmpty");
    field->setText(QStringLiteral("无此人"));
    // The handler returns an empty array for this name, which should bring up the message and
    // leave no row visible.
    timers.advance(PathTargetChooser::searchPauseMs);
    ASSERT_TRUE(test::spinUntil([&] { return empty->isVisible(); }));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(test::shownText(empty), "无匹配联系人");
    dialog->reject();
}
