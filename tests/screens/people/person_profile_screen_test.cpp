/*
 * Opens the person dossier against scripted answers and checks what it shows: money figures,
 * relations, tasks, the one-line insight and the pages it leads to. The fixture gives default
 * answers for the six paths a load reads; a test replaces some, calls open(), which pushes the
 * page and waits for its load, and then reads the widgets by object name. Answers therefore have
 * to be in place before open() or load(). Pages opened in one test share the stores and the local
 * cache, which the tests with an unreachable server depend on.
 */
#include "providers/person_provider.h"
#include "providers/transaction_provider.h"
#include "screens/money/account_statement_screen.h"
#include "screens/people/person_detail_screen.h"
#include "screens/people/person_profile_screen.h"
#include "screens/people/phone_dialer.h"
#include "widgets/info_row.h"
#include "widgets/onboarding_targets.h"
#include "widgets/page_app_bar.h"
#include "widgets/section_card.h"
#include "widgets/stat_box.h"
#include "widgets/text_form_field.h"

#include "support/async_test.h"
#include "support/person_page_fixture.h"
#include "support/qt_printers.h"
#include "support/shown_text.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Only the people list comes in this envelope; the other lists are served as bare arrays. The
// total equals the items given, so one page of 500 holds them all.
QJsonObject pageOf(const QJsonArray &items)
{
    return QJsonObject{{"items", items}, {"total", items.size()}, {"page", 1}, {"page_size", 500}};
}

// The contacts are untidy on purpose: a phone with spaces and a dash, an upper-case type and a
// blank e-mail. Three go in and two rows are expected. The introducer is only an id, whose name
// has to come from the people list.
const QJsonObject kPerson{
    {"id", "p1"},
    {"user_id", "u1"},
    {"name", "张三"},
    {"company", "Moss"},
    {"title", "工程师"},
    {"my_relation_type", "朋友"},
    {"introduced_by", "p2"},
    {"created_at", "2024-03-05T10:00:00"},
    {"contacts",
     QJsonArray{QJsonObject{{"type", "phone"}, {"value", " 138-0000 1111 "}},
                QJsonObject{{"type", "QQ"}, {"value", "7788"}}, QJsonObject{{"type", "email"}, {"value", "  "}}}},
};

// The amount is a raw JSON value so that text and null can be passed too. An undefined direction
// leaves the key out altogether, which is how a row without a direction is made.
QJsonObject transaction(const QJsonValue &amount, const QJsonValue &direction, const QString &description = {})
{
    // The counter lives as long as the process, so no two rows made here share an id, not even
    // across tests.
    static int serial = 0;
    QJsonObject t{{"id", QStringLiteral("t%1").arg(++serial)}, {"amount", amount}, {"description", description}};
    if (!direction.isUndefined())
        t.insert("direction", direction);
    return t;
}

class PersonProfileScreenTest : public PersonPageFixture {
protected:
    PersonProfileScreenTest()
    {
        ctx.server.onJson("GET", "/persons/", 200,
                          pageOf({kPerson, QJsonObject{{"id", "p2"}, {"user_id", "u1"}, {"name", "李四"}},
                                  QJsonObject{{"id", "p3"}, {"user_id", "u1"}, {"name", "王五"}}}));
        // The wildcard answers for whatever id is asked, so a test that opens another person has
        // to replace it or that page would show 张三.
        ctx.server.onJson("GET", "/persons/*", 200, kPerson);
        ctx.server.onJson("GET", "/person-relations/", 200, QJsonArray{});
        ctx.server.onJson("GET", "/tasks/", 200, QJsonArray{});
        ctx.server.onJson("GET", "/transactions/", 200, QJsonArray{});
        ctx.server.onJson("GET", "/accounts/", 200, QJsonArray{});
    }

    PersonProfileScreen *open(const QJsonObject &person = kPerson)
    {
        // The record passed in is only the opener's copy, shown until the load replaces it. screen
        // always means the page opened last; insight() and statValue() read from it, so they need
        // an open() first.
        screen = new PersonProfileScreen(*stores, Person(person));
        nav->push(screen);
        settle(screen);
        return screen;
    }

    // Settles both before and after the load ends, because the page can go on working then, for
    // instance to fetch names from the cache.
    static void settle(PersonProfileScreen *page)
    {
        EXPECT_TRUE(test::settle());
        test::spinUntil([&] { return !page->isLoading(); });
        EXPECT_TRUE(test::settle());
    }

    QStringList infoRows(QWidget *root) const
    {
        QStringList out;
        // Takes the first label of each row, read through shownText so that expectations can be
        // written as the reader sees them, even for titles that look like markup.
        for (InfoRow *row : root->findChildren<InfoRow *>())
            out << test::shownText(row->findChild<QLabel *>());
        return out;
    }

    QString statValue(const char *name) const
    {
        return screen->findChild<StatBox *>(QString::fromLatin1(name))->value();
    }

    QString insight() const { return test::shownText(screen->findChild<QLabel *>(QStringLiteral("insightText"))); }

    PersonProfileScreen *screen = nullptr;
};

TEST_F(PersonProfileScreenTest, OneLoadAsksSixThingsAndShowsThemTogether)
{
    // One relation with the person on the first side, one with them on the second, and one to an
    // id that no person has.
    ctx.server.onJson(
        "GET", "/person-relations/", 200,
        QJsonArray{
            QJsonObject{{"id", "r1"},
                        {"person_id", "p1"},
                        {"related_person_id", "p2"},
                        {"relation_type", "colleague"},
                        {"relation_label", "前同事"}},
            QJsonObject{{"id", "r2"}, {"person_id", "p3"}, {"related_person_id", "p1"}, {"relation_type", "friend"}},
            QJsonObject{{"id", "r3"}, {"person_id", "p1"}, {"related_person_id", "gone"}, {"relation_type", "other"}}});
    // The first account belongs to someone else and two belong to p1. The page takes the first
    // match, a1, so neither the position in the list nor the last match decides.
    ctx.server.onJson(
        "GET", "/accounts/", 200,
        QJsonArray{QJsonObject{{"id", "a0"}, {"account_type", "iou"}, {"person_id", "p2"}, {"balance", 5}},
                   QJsonObject{{"id", "a1"}, {"account_type", "iou"}, {"person_id", "p1"}, {"balance", -2.675}},
                   QJsonObject{{"id", "a2"}, {"account_type", "iou"}, {"person_id", "p1"}, {"balance", 9}}});
    // Opened with a shorter name than the server has, so the title shows which of the two copies
    // is on display.
    open(QJsonObject{{"id", "p1"}, {"name", "张"}});

    EXPECT_EQ(ctx.server.count("GET", "/persons/p1"), 1);
    const auto people = ctx.server.requestsTo("GET", "/persons/");
    ASSERT_EQ(people.size(), 1);
    EXPECT_EQ(people[0].queryValue("page"), "1");
    EXPECT_EQ(people[0].queryValue("page_size"), "500");
    // value(0) gives a default request when none was made, so this fails as a comparison instead
    // of reading past the end.
    EXPECT_EQ(ctx.server.requestsTo("GET", "/person-relations/").value(0).queryValue("person_id"), "p1");
    const auto tasks = ctx.server.requestsTo("GET", "/tasks/");
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0].queryValue("person_id"), "p1");
    const auto transactions = ctx.server.requestsTo("GET", "/transactions/");
    ASSERT_EQ(transactions.size(), 1);
    EXPECT_EQ(transactions[0].queryValue("person_id"), "p1");
    EXPECT_EQ(transactions[0].queryValue("limit"), "100");
    EXPECT_EQ(ctx.server.count("GET", "/accounts/"), 1);

    // The server's copy replaces the opener's.
    EXPECT_EQ(screen->appBar()->title(), "张三");
    EXPECT_EQ(screen->personNames().value("p2"), "李四");
    EXPECT_EQ(stores->persons().loadedPersons().size(), 3);
    ASSERT_TRUE(screen->iouAccount());
    EXPECT_EQ(screen->iouAccount()->id(), "a1");
    // The negative balance of a1 turns into the wording for money owed to the person, and the
    // amount below is shown without its sign. As a double, 2.675 lies slightly under its written
    // value, so rounding the binary number would give 2.67 and not 2.68.
    EXPECT_EQ(screen->findChild<QLabel *>("iouLabel")->text(), "对 TA 应付");
    // Rounded from the digits written, as every other figure is.
    EXPECT_EQ(screen->findChild<QLabel *>("iouAmount")->text(), "¥2.68");

    // The other side of each relation, whichever side the person is on.
    QStringList chips;
    for (QWidget *chip : screen->findChildren<QWidget *>("networkChip"))
        chips << chip->findChild<QLabel *>("chipName")->text();
    EXPECT_EQ(chips, (QStringList{"李四", "王五", "已删除联系人"}));
    EXPECT_EQ(insight(), "通过 TA 认识 3 位联系人");

    // Tags: the relation label and the introducer.
    QStringList tags;
    for (QWidget *tag : screen->findChildren<QWidget *>("profileTag"))
        tags << tag->findChild<QLabel *>()->text();
    EXPECT_EQ(tags, (QStringList{"朋友", "李四 介绍"}));

    // The contacts: blanks dropped, types lower-cased, a call button for phones only.
    QStringList types;
    for (QWidget *row : screen->findChildren<QWidget *>("contactRow"))
        types << row->property("contactType").toString() + (row->findChild<QToolButton *>("callButton") ? "+call" : "");
    EXPECT_EQ(types, (QStringList{"phone+call", "qq"}));

    QObject *target = OnboardingTargets::find(screen, "person.profile.money");
    EXPECT_EQ(target, screen->moneyCard());
    EXPECT_EQ(screen->findChild<QWidget *>("loadingSpinner"), nullptr);
}

TEST_F(PersonProfileScreenTest, MoneyTotalsCountExpensesAndIncomesOnly)
{
    // The two box figures are in whole yuan, while the latest row keeps its cents. These rows
    // carry no dates, and the first in the list is the one expected as latest.
    struct Case {
        const char *name;
        QJsonArray transactions;
        QString expense;
        QString income;
        QString latest;
    };
    // Worked figures: in the first case 50 and the 30 without a direction make 80, 20.50 rounds up
    // to 21, and the transfer is in neither box. Unreadable amounts add nothing, so 12.50 alone
    // gives 13. 1.115 becomes 112 cents, shown as 1.12 in the row and as 1 in the box. 5e16 yuan
    // is 5e18 cents, which fits in 64 signed bits (about 9.2e18); two of them make 1e19 and do
    // not, so only the sum loses its figure.
    const QList<Case> cases{
        {"directions",
         {transaction(50.0, "expense", "午饭"), transaction(20.5, "income"), transaction(100.0, "transfer"),
          transaction(30.0, QJsonValue::Undefined)},
         "¥80",
         "¥21",
         "最近：午饭 -¥50.00"},
        {"unknown direction is an expense",
         {transaction(7, "refund"), transaction(3, "income")},
         "¥7",
         "¥3",
         "最近：一笔往来 -¥7.00"},
        {"text and broken amounts",
         {transaction("12.5", "income"), transaction("abc", "income"), transaction(QJsonValue::Null, "expense"),
          QJsonObject{{"id", "x"}, {"direction", "expense"}}},
         "¥0",
         "¥13",
         "最近：一笔往来 +¥12.50"},
        {"signs kept, cents exact",
         {transaction(0.1, "expense"), transaction(0.2, "expense"), transaction(-5, "income")},
         "¥0",
         "¥-5",
         "最近：一笔往来 -¥0.10"},
        {"the latest shown from its cents, as the sums count it",
         {transaction(1.115, "expense")},
         "¥1",
         "¥0",
         "最近：一笔往来 -¥1.12"},
        {"a sum beyond 64 bits shows no figure",
         {transaction(5e16, "income"), transaction(5e16, "income")},
         "¥0",
         "¥--",
         "最近：一笔往来 +¥50000000000000000.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaced before each open(), since a page reads its transactions while loading.
        ctx.server.onJson("GET", "/transactions/", 200, c.transactions);
        open();
        EXPECT_EQ(statValue("expenseBox"), c.expense);
        EXPECT_EQ(statValue("incomeBox"), c.income);
        EXPECT_TRUE(infoRows(screen->moneyCard()).contains(c.latest))
            << infoRows(screen->moneyCard()).join("|").toStdString();
        // The count in the card's heading takes in every row, also transfers and rows whose amount
        // cannot be read.
        EXPECT_EQ(screen->moneyCard()->trailing()->property("text").toString(),
                  QStringLiteral("%1 笔").arg(c.transactions.size()));
        nav->pop();
    }
    ctx.server.onJson("GET", "/transactions/", 200,
                      QJsonArray{transaction(50.0, "expense"), transaction(20.5, "income"),
                                 transaction(100.0, "transfer"), transaction(30.0, QJsonValue::Undefined)});
    open();
    // The sums are held in cents and rounded only for display: 50 + 30 gives 8000 and 20.50 gives
    // 2050. Together that is 100.50, shown as ¥101 in the insight, which still counts all four
    // rows.
    EXPECT_EQ(screen->expenseCents(), 8000);
    EXPECT_EQ(screen->incomeCents(), 2050);
    EXPECT_EQ(insight(), "你们共有 4 笔往来，合计 ¥101");
}

TEST_F(PersonProfileScreenTest, AnAmountBeyondTheCentsRangeShowsNoFigure)
{
    // Here a single amount is already too large: 2e17 yuan is 2e19 cents, over the 64-bit limit of
    // about 9.2e18. The sign in front of the dashes follows the direction, so the negative income
    // also reads "+".
    const struct {
        double amount;
        const char *direction;
        const char *latest;
    } cases[] = {
        {2e17, "income", "最近：一笔往来 +¥--"},
        {-2e17, "income", "最近：一笔往来 +¥--"},
        {1e20, "expense", "最近：一笔往来 -¥--"},
        {1e40, "expense", "最近：一笔往来 -¥--"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        ctx.server.onJson("GET", "/transactions/", 200, QJsonArray{transaction(c.amount, c.direction)});
        open();
        EXPECT_TRUE(infoRows(screen->moneyCard()).contains(QString::fromUtf8(c.latest)))
            << infoRows(screen->moneyCard()).join("|").toStdString();
        // One amount without a figure takes the figure from the whole sum of its direction; the
        // box does not fall back to zero.
        EXPECT_EQ(statValue(QString::fromLatin1(c.direction) == "income" ? "incomeBox" : "expenseBox"), "¥--");
        nav->pop();
    }
}

TEST_F(PersonProfileScreenTest, AnEmptyPersonShowsTheEmptyRows)
{
    // The record has neither contacts nor a relation, and the other lists are empty by default.
    // Most cards then show a single row of explanation, but the contacts card is not built at all.
    ctx.server.onJson("GET", "/persons/*", 200,
                      QJsonObject{{"id", "p1"}, {"name", "张三"}, {"created_at", "2024-03-05"}});
    open();
    EXPECT_EQ(insight(), "补全资料，让这段关系更立体");
    EXPECT_EQ(statValue("expenseBox"), "¥0");
    EXPECT_EQ(statValue("incomeBox"), "¥0");
    EXPECT_TRUE(infoRows(screen->moneyCard()).contains("还没有往来记录"));
    auto *commitments = screen->findChild<SectionCard *>("commitmentsCard");
    EXPECT_EQ(commitments->trailing()->property("text").toString(), "0 项待办");
    EXPECT_EQ(infoRows(commitments), QStringList{"没有未完成的事，很棒"});
    // The joining date is the only day known, so it is the one row of this card.
    EXPECT_EQ(infoRows(screen->findChild<SectionCard *>("daysCard")), QStringList{"加入：2024-03-05"});
    EXPECT_EQ(infoRows(screen->findChild<SectionCard *>("networkCard")), QStringList{"还没有建立人脉关系"});
    EXPECT_EQ(screen->findChild<SectionCard *>("contactsCard"), nullptr);
}

TEST_F(PersonProfileScreenTest, TasksAndLastContactDriveTheInsight)
{
    struct Case {
        const char *name;
        QJsonObject person;
        QJsonArray tasks;
        QString insight;
        QString daysRow;
    };
    // Five open tasks and one completed. The count of 5 in the insight and in the heading shows
    // that the completed one is left out.
    QJsonArray five;
    for (int i = 0; i < 5; ++i)
        five.append(
            QJsonObject{{"id", QString::number(i)}, {"title", QStringLiteral("事%1").arg(i)}, {"status", "pending"}});
    five.append(QJsonObject{{"id", "done"}, {"title", "完成的"}, {"status", "completed"}});
    // The page's today is 2026-12-15, as the third case shows by reading "今天" for that date. From
    // 2026-09-16 that is 14 + 31 + 30 + 15 = 90 days, enough for the reminder to outrank five open
    // tasks; one day less and the tasks take over. A title with "生日" counts even when its task is
    // completed, and the first of two such titles is quoted.
    const QList<Case> cases{
        {"90 days",
         {{"id", "p1"}, {"last_contact_date", "2026-09-16"}},
         five,
         "已经有 90 天没联系了，该打个招呼",
         "上次联系：90 天前"},
        {"89 days then pending",
         {{"id", "p1"}, {"last_contact_date", "2026-09-17"}},
         five,
         "答应 TA 的 5 件事还没完成",
         "上次联系：89 天前"},
        {"birthday first of two",
         {{"id", "p1"}, {"last_contact_date", "2026-12-15T08:00:00"}},
         {QJsonObject{{"id", "a"}, {"title", "妈妈生日"}, {"status", "completed"}, {"start_date", "2027-01-02"}},
          QJsonObject{{"id", "b"}, {"title", "生日会"}}},
         "「妈妈生日」已记在日程里，别错过",
         "上次联系：今天"},
        {"a title that looks like markup",
         {{"id", "p1"}},
         {QJsonObject{{"id", "a"}, {"title", "<b>妈妈</b>生日 &amp; <br>"}}},
         "「<b>妈妈</b>生日 &amp; <br>」已记在日程里，别错过",
         "生日/纪念：<b>妈妈</b>生日 &amp; <br>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ctx.server.onJson("GET", "/persons/*", 200, c.person);
        ctx.server.onJson("GET", "/tasks/", 200, c.tasks);
        open();
        EXPECT_EQ(insight(), c.insight);
        EXPECT_TRUE(infoRows(screen->findChild<SectionCard *>("daysCard")).contains(c.daysRow))
            << infoRows(screen->findChild<SectionCard *>("daysCard")).join("|").toStdString();
        nav->pop();
    }
    // The loop leaves its last answers in place, so both paths are set again before this open().
    ctx.server.onJson("GET", "/tasks/", 200, five);
    ctx.server.onJson("GET", "/persons/*", 200, kPerson);
    open();
    // The card lists three open tasks at most, while its heading still counts all five.
    EXPECT_EQ(screen->findChildren<QWidget *>("pendingTaskRow").size(), 3);
    EXPECT_EQ(screen->findChild<SectionCard *>("commitmentsCard")->trailing()->property("text").toString(), "5 项待办");
}

TEST_F(PersonProfileScreenTest, FailuresKeepWhatThePageShowed)
{
    // No id: nothing is asked for.
    open(QJsonObject{{"name", "无号"}});
    EXPECT_TRUE(ctx.server.requests().isEmpty());
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(screen->appBar()->title(), "无号");
    nav->pop();

    // The person request cannot reach the server: the opener's record stays,
    // the lists stay empty and the people store is not replaced.
    const RestReply unreachable{0, {}, {}, 0, true};
    ctx.server.on("GET", "/persons/*", unreachable);
    // The server does offer a task here. The empty list below shows that nothing of a load is
    // displayed when its person request fails.
    ctx.server.onJson("GET", "/tasks/", 200, QJsonArray{QJsonObject{{"id", "t"}, {"title", "x"}}});
    open(QJsonObject{{"id", "p1"}, {"name", "张"}});
    EXPECT_EQ(screen->appBar()->title(), "张");
    EXPECT_TRUE(screen->tasks().isEmpty());
    EXPECT_TRUE(stores->persons().loadedPersons().isEmpty());
    EXPECT_EQ(screen->findChild<QWidget *>("loadingSpinner"), nullptr);

    // A later failure leaves the earlier load's state.
    ctx.server.onJson("GET", "/persons/*", 200, kPerson);
    test::await(screen->load());
    EXPECT_EQ(screen->appBar()->title(), "张三");
    ASSERT_EQ(screen->tasks().size(), 1);
    ctx.server.on("GET", "/person-relations/", unreachable);
    // The tasks now come back empty. The one still shown proves that a failed relations request
    // holds back the other answers as well, so the page never mixes two loads.
    ctx.server.onJson("GET", "/tasks/", 200, QJsonArray{});
    test::await(screen->load());
    EXPECT_EQ(screen->tasks().size(), 1);
    EXPECT_FALSE(screen->isLoading());
}

TEST_F(PersonProfileScreenTest, ALateLoadDoesNotOverwriteANewerOne)
{
    // Opened before the answers are queued; otherwise this first load would use up the slow one.
    open();
    RestReply slow = RestReply::json(200, toJsonBytes(QJsonArray{QJsonObject{{"id", "old"}, {"title", "旧"}}}));
    slow.delayMs = 300;
    ctx.server.enqueue("GET", "/tasks/", slow);
    ctx.server.enqueueJson("GET", "/tasks/", 200, QJsonArray{QJsonObject{{"id", "new"}, {"title", "新"}}});
    auto first = screen->load();
    ASSERT_TRUE(
        test::spinUntil([&] { return ctx.server.count("GET", "/tasks/") >= 1; }));  // the slow one is asked first
    test::await(screen->load());
    // The older load is awaited last, and with a longer limit, so its answer has really arrived by
    // the time the tasks are checked. Without this the test could end before the late answer had
    // its chance to overwrite the newer one.
    test::await(std::move(first), 3000);
    ASSERT_EQ(screen->tasks().size(), 1);
    EXPECT_EQ(screen->tasks()[0].id(), "new");
}

TEST_F(PersonProfileScreenTest, TheEditorOpensOnThePersonAndTheDossierReloadsAfterIt)
{
    open();
    ASSERT_EQ(ctx.server.count("GET", "/persons/p1"), 1);
    screen->editButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return qobject_cast<PersonDetailScreen *>(nav->currentPage()) != nullptr; }));
    auto *editor = qobject_cast<PersonDetailScreen *>(nav->currentPage());
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->isNew());
    EXPECT_TRUE(test::settle());
    // Counted only once the editor has settled, so requests it may make on opening are not taken
    // for the reload.
    const int before = ctx.server.count("GET", "/persons/p1");
    // Changed while the editor is open: the new name can reach the title only by a fresh load
    // after going back.
    ctx.server.onJson("GET", "/persons/*", 200, QJsonObject{{"id", "p1"}, {"name", "张三丰"}});
    editor->appBar()->backButton()->click();
    test::spinUntil([&] { return ctx.server.count("GET", "/persons/p1") > before; });
    settle(screen);
    EXPECT_EQ(screen->appBar()->title(), "张三丰");
}

TEST_F(PersonProfileScreenTest, AnEditSavedWhileTheServerIsDownShowsOnTheDossier)
{
    open();
    const RestReply unreachable{0, {}, {}, 0, true};
    // Every read of the dossier fails, and so does the saving request. The edited name can then
    // come only from what was kept on this device.
    for (const char *path :
         {"/persons/", "/persons/*", "/person-relations/", "/tasks/", "/transactions/", "/accounts/"})
        ctx.server.on("GET", path, unreachable);
    ctx.server.on("PUT", "/persons/*", unreachable);
    screen->editButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return qobject_cast<PersonDetailScreen *>(nav->currentPage()) != nullptr; }));
    auto *editor = qobject_cast<PersonDetailScreen *>(nav->currentPage());
    EXPECT_TRUE(test::settle());
    editor->nameField()->setText(QStringLiteral("张三丰"));
    test::await(editor->save());
    // save() closes the editor by itself, so the test waits for the dossier to be the current page
    // again and presses no back button.
    ASSERT_TRUE(test::spinUntil([&] { return nav->currentPage() == screen; }));
    settle(screen);
    EXPECT_EQ(screen->appBar()->title(), "张三丰");

    // Back online, the server's record is shown again.
    ctx.server.onJson("GET", "/persons/*", 200, QJsonObject{{"id", "p1"}, {"name", "张三"}});
    // The remaining paths are restored too, as one that still fails could keep the whole load from
    // being shown.
    for (const char *path : {"/person-relations/", "/tasks/", "/transactions/", "/accounts/"})
        ctx.server.onJson("GET", path, 200, QJsonArray{});
    ctx.server.onJson("GET", "/persons/", 200, pageOf({kPerson}));
    test::await(screen->load());
    EXPECT_EQ(screen->appBar()->title(), "张三");
}

TEST_F(PersonProfileScreenTest, ARelatedPersonOpensItsOwnDossier)
{
    ctx.server.onJson(
        "GET", "/person-relations/", 200,
        QJsonArray{
            QJsonObject{{"id", "r1"}, {"person_id", "p1"}, {"related_person_id", "p2"}, {"relation_type", "friend"}}});
    open();
    QStringList graphs;
    // Set on the first page only. The last check finds an entry for p2 as well, so a dossier hands
    // this callback on to the one it opens.
    screen->onOpenGraph = [&](const QString &id, const QString &name) { graphs << id + ":" + name; };
    screen->findChild<QPushButton *>("graphButton")->click();
    EXPECT_EQ(graphs, QStringList{"p1:张三"});

    // Has to be in place before the click, because the new page loads p2 as soon as it opens.
    ctx.server.onJson("GET", "/persons/*", 200, QJsonObject{{"id", "p2"}, {"name", "李四"}});
    QWidget *chip = screen->findChild<QWidget *>("networkChip");
    ASSERT_NE(chip, nullptr);
    QTest::mouseClick(chip, Qt::LeftButton);
    test::spinUntil(
        [&] { return nav->currentPage() != screen && qobject_cast<PersonProfileScreen *>(nav->currentPage()); });
    auto *next = qobject_cast<PersonProfileScreen *>(nav->currentPage());
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next, screen);
    // Only the id and the name are there. The copy of p2 in the people list also has a user_id, so
    // it is not the record this page holds.
    EXPECT_EQ(next->person().toJson(), (QJsonObject{{"id", "p2"}, {"name", "李四"}}));
    settle(next);
    EXPECT_EQ(ctx.server.count("GET", "/persons/p2"), 1);
    next->findChild<QPushButton *>("graphButton")->click();
    EXPECT_EQ(graphs, (QStringList{"p1:张三", "p2:李四"}));
}

TEST_F(PersonProfileScreenTest, CallingDialsTheDigitsQuietly)
{
    QList<QUrl> dialled;
    open();
    // Stands in for the system dialler and records each address. Returning false must not disturb
    // the page.
    screen->dialLauncher = [&](const QUrl &url) {
        dialled << url;
        return false;
    };
    screen->findChild<QToolButton *>("callButton")->click();
    // Text without any digit never reaches the launcher, so one address is expected from two
    // calls. In that one the spaces and the dash of " 138-0000 1111 " are gone.
    screen->dial("无号码");
    EXPECT_EQ(dialled, QList<QUrl>{QUrl("tel:13800001111")});
}

}  // namespace

TEST_F(PersonProfileScreenTest, TheIouLineOpensTheAccountStatement)
{
    // The account has to be an IOU linked to p1, or the page would have no line to click.
    ctx.server.onJson(
        "GET", "/accounts/", 200,
        QJsonArray{QJsonObject{
            {"id", "a1"}, {"name", "张三往来"}, {"account_type", "iou"}, {"person_id", "p1"}, {"balance", 30}}});
    ctx.server.onJson("GET", "/accounts/a1/statement", 200, QJsonObject{{"period_end_balance", 30}});
    open();
    QWidget *line = screen->findChild<QWidget *>("iouLine");
    ASSERT_NE(line, nullptr);
    QTest::mouseClick(line, Qt::LeftButton);
    AccountStatementScreen *statement = nullptr;
    // The assignment inside the condition keeps the page that ended the wait, so it need not be
    // looked up again.
    ASSERT_TRUE(test::spinUntil(
        [&] { return (statement = qobject_cast<AccountStatementScreen *>(nav->currentPage())) != nullptr; }));
    // The leading space is part of the expected title.
    EXPECT_EQ(statement->title(), QStringLiteral(" 张三往来 流水"));
    ASSERT_TRUE(test::spinUntil([&] { return !statement->isLoading(); }));
    EXPECT_EQ(statement->summaryText(QStringLiteral("期末")), "30.00");
}

// A person with more money rows than one page counts every page; offline the
// cache holds the whole ledger, and the dossier counts only the person's rows.
TEST_F(PersonProfileScreenTest, MoneyTotalsCoverEveryPageAndOfflineOnlyThePersonsRows)
{
    QJsonArray linked;
    // One and a half times the 100 rows the page asks for at once, so a load that stopped after
    // its first request would show 100. The dates run backwards to put the newest row first.
    for (int i = 0; i < 150; ++i) {
        QJsonObject t = transaction(1.0, "expense");
        t.insert("person_id", "p1");
        t.insert("date", QDate(2024, 3, 1).addDays(-i).toString(Qt::ISODate));
        linked.append(t);
    }
    // Serves the slice between skip and skip + limit; a request without skip reads as 0 and starts
    // at the beginning. The second page has 50 rows. The list is captured by value, so the handler
    // keeps its own copy.
    ctx.server.onHandler("GET", "/transactions/", [linked](const RestRequest &request) {
        const qsizetype skip = request.queryValue("skip").toInt();
        const qsizetype limit = request.queryValue("limit").toInt();
        QJsonArray page;
        for (qsizetype i = skip; i < std::min(linked.size(), skip + limit); ++i)
            page.append(linked.at(i));
        return RestReply::json(200, toJsonBytes(page));
    });
    open();
    EXPECT_EQ(screen->moneyCard()->trailing()->property("text").toString(), QStringLiteral("150 笔"));
    // 150 rows of 1.00 yuan make 15000 cents.
    EXPECT_EQ(screen->expenseCents(), 15000);
    nav->pop();

    // Someone else's row reaches the cache too; then the server is gone.
    QJsonObject other = transaction(9.0, "expense");
    other.insert("person_id", "p2");
    ctx.server.onJson("GET", "/transactions/", 200, QJsonArray{other});
    // Fetched without a filter, which brings p2's row into the cache. The answer holds that row
    // alone, yet the 150 stored earlier stay, as the count below shows.
    test::await(stores->transactions().fetchAllTransactions({}));
    ctx.server.on("GET", "/transactions/", RestReply{0, {}, {}, 0, true});
    open();
    // Had the foreign row been counted, this would read 151 and the expenses would be 15900 cents.
    EXPECT_EQ(screen->moneyCard()->trailing()->property("text").toString(), QStringLiteral("150 笔"));
    EXPECT_EQ(screen->expenseCents(), 15000);
}

// A related person beyond the people the page reads (500) is named as the
// cache knows them, not as a deleted contact.
TEST_F(PersonProfileScreenTest, ARelatedPersonPastThePagesReadIsNamed)
{
    // Written straight into the local database. The served list has only p1 to p3, so the cache is
    // the one place that knows this name.
    db.cachePersons({QJsonObject{{"id", "p600"}, {"user_id", "u1"}, {"name", "赵六"}}});
    ctx.server.onJson(
        "GET", "/person-relations/", 200,
        QJsonArray{QJsonObject{
            {"id", "r1"}, {"person_id", "p1"}, {"related_person_id", "p600"}, {"relation_type", "friend"}}});
    open();
    // The names may come from the cache after the load: the page shows them when they do.
    ASSERT_TRUE(test::spinUntil([&] {
        const QList<PersonProfileScreen::NetworkEntry> network = screen->network();
        return network.size() == 1 && network.first().name == QStringLiteral("赵六");
    }));
    // The entry and the chip are awaited separately, as the data can be right before the widgets
    // follow. The label is looked up afresh on each try, so no pointer to a replaced chip is kept.
    ASSERT_TRUE(test::spinUntil([&] {
        const QLabel *shown = screen->findChild<QLabel *>(QStringLiteral("chipName"));
        return shown && test::shownText(shown) == QStringLiteral("赵六");
    }));
}
