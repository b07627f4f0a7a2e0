/*
 * Drives the task screen against a fake server, a local cache and a clock set to kNow, and checks
 * its list, cards, counts, banner and dialogs. The fixture answers GET /tasks/ from serverTasks; a
 * test changes that array or replaces the handler, starts a load, and waits until the request
 * count has risen and the store is idle before it looks. Mouse clicks go to the list's viewport at
 * rectangles the view reports for a row. Several tests record the model's row signals or compare
 * the open screen with a new one over the same stores, so that step-by-step updates must end where
 * a full build does.
 */
#include "screens/tasks/task_screen.h"

#include "providers/app_stores.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "screens/tasks/task_card_painter.h"
#include "screens/tasks/task_list_model.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/person_service.h"
#include "services/sync_manager.h"
#include "services/task_service.h"
#include "services/task_values.h"
#include "utils/colors/palette.h"
#include "utils/detached_task.h"
#include "widgets/confirm_dialog.h"
#include "widgets/floating_action_button.h"
#include "widgets/navigator.h"
#include "widgets/offline_banner.h"
#include "widgets/plain_tool_tip.h"
#include "widgets/segmented_choice.h"
#include "widgets/stat_chip.h"
#include "widgets/swipe_list_view.h"

#include "support/async_test.h"
#include "support/held_reply.h"
#include "support/list_end.h"
#include "support/offline_writes.h"
#include "support/pushed.h"
#include "support/qt_printers.h"
#include "support/screen_fixture.h"
#include "support/server_records.h"
#include "support/settle.h"
#include "support/table_dump.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <functional>
#include <string>

namespace {

// The fixture starts from this moment and day() counts from it, so a due date keeps its distance
// from today on whatever date the tests run: day(-3) is 2026-03-07.
const QDateTime kNow(QDate(2026, 3, 10), QTime(10, 0));
// Parameters without a value are still sent, as bare names. Tests compare the whole string, so a
// change in the order or number of parameters fails them too.
const QString kAllTasksQuery = QStringLiteral("status&priority&person_id&start_date&end_date&skip=0&limit=200");

// Gives a date without a time, as in "2026-03-13" for day(3); tests append a time such as
// "T18:00:00" where the hour matters.
QString day(int offset)
{
    return kNow.date().addDays(offset).toString(Qt::ISODate);
}

QStringList titlesOf(const QList<Task> &tasks)
{
    QStringList titles;
    for (const Task &t : tasks)
        titles << t.title();
    return titles;
}

// The model's signals as lines ("remove 0-0") while the connections stand.
QList<QMetaObject::Connection> noteModelSignals(QAbstractItemModel *model, QStringList &seen)
{
    // The lambdas hold a reference to the caller's list, so the returned connections must be cut
    // before that list goes out of scope. Row numbers are inclusive: "insert 4-4" is one row. A
    // reset is noted as well, which lets an exact comparison rule out a full rebuild.
    return {QObject::connect(model, &QAbstractItemModel::modelReset, [&seen] { seen << QStringLiteral("reset"); }),
            QObject::connect(
                model, &QAbstractItemModel::rowsRemoved,
                [&seen](const QModelIndex &, int a, int b) { seen << QStringLiteral("remove %1-%2").arg(a).arg(b); }),
            QObject::connect(
                model, &QAbstractItemModel::rowsInserted,
                [&seen](const QModelIndex &, int a, int b) { seen << QStringLiteral("insert %1-%2").arg(a).arg(b); }),
            QObject::connect(model, &QAbstractItemModel::dataChanged,
                             [&seen](const QModelIndex &a, const QModelIndex &b) {
        seen << QStringLiteral("changed %1-%2").arg(a.row()).arg(b.row());
            })};
}

class TaskScreenTest : public ScreenFixture {
protected:
    TaskScreenTest() : ScreenFixture(kNow)
    {
        // This is the only person the server lists by default; tests that need a linked name use
        // p1 and expect 张三.
        ctx.server.onJson(
            "GET", "/persons/", 200,
            QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "p1"}, {"user_id", "u1"}, {"name", "张三"}}}}});
        // The task list answers by the asked status, as the server filters.
        ctx.server.onHandler("GET", "/tasks/", [this](const RestRequest &request) {
            // The status is absent or empty when no filter is set, and then every task is
            // returned. The array is read when a request arrives, so a change to serverTasks shows
            // from the next load on. Skip and limit are ignored here; tests about paging install
            // their own handler.
            const QString status = request.queryValue(QStringLiteral("status"));
            QJsonArray list;
            for (const QJsonValue &t : serverTasks)
                if (status.isEmpty() || t.toObject().value("status").toString() == status)
                    list.append(t);
            return RestReply::json(200, toJsonBytes(list));
        });
    }
    // The session has to be ready before the screen is built, because the screen starts loading
    // from the stores by itself. With signedIn false the session is whatever restore() finds: none
    // in the signed-out test, the earlier user after a restart. In that case nothing is waited
    // for, and the caller must do it.
    void open(bool signedIn = true, int width = 1280)
    {
        if (signedIn)
            signIn();
        else
            restore();
        showNavigator(width, 800);
        screen = new TaskScreen(*stores);
        nav->push(screen);
        if (signedIn)
            waitForLoads(1);
    }

    // Counts requests that arrived, including those whose connection is then dropped, so it also
    // serves to wait for failed loads. It starts again from 0 after clearRequests().
    int taskLoads() const { return ctx.server.count("GET", "/tasks/"); }
    // Waits until `n` task lists have been asked for and the store is idle.
    void waitForLoads(int n)
    {
        // Both conditions are needed: the store is also idle before a load begins, and the count
        // rises while the reply is still on its way. The count is a minimum, so callers pass the
        // old count plus the loads they expect. A failed ASSERT leaves only this helper, and the
        // test itself runs on.
        ASSERT_TRUE(test::spinUntil([&] { return taskLoads() >= n && !stores->tasks().isLoading(); }))
            << taskLoads() << " loads";
        ASSERT_TRUE(test::settle());
    }
    // The server's list becomes `tasks` and the screen loads it.
    void reloadWith(const QList<QJsonObject> &tasks)
    {
        serverTasks = {};
        for (const QJsonObject &t : tasks)
            serverTasks.append(t);
        // Taken before the load starts, or the new request could already be in the number and the
        // wait would be for one that never comes.
        const int loads = taskLoads();
        screen->_loadTasks();
        waitForLoads(loads + 1);
    }
    // Needs at least one task request on record, since last() on an empty list is not allowed.
    QString lastTaskQuery() const
    {
        return ctx.server.requestsTo("GET", "/tasks/").last().query.toString(QUrl::FullyEncoded);
    }
    // The segments stand in the order all, pending, in progress, completed, so index 0 removes the
    // filter.
    QAbstractButton *segment(int index)
    {
        return screen->findChild<SegmentedChoice *>(QStringLiteral("statusSegments"))->buttons().at(index);
    }
    // Looks once and does not wait. Callers rely on the dialog being up as soon as the click or
    // call that asks for it returns, and the signed-out test relies on null meaning that no dialog
    // is visible.
    ConfirmDialog *openConfirm()
    {
        for (ConfirmDialog *dialog : nav->findChildren<ConfirmDialog *>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }
    SwipeListView *list() const { return screen->listView(); }
    // Opens the row's pane and waits until it stands fully open.
    void openRow(const QString &id)
    {
        // The pane slides, so the wait lasts until the row's offset equals the pane's full width;
        // a button clicked earlier would still be on the move. An id that is not in the list fails
        // here with its name.
        const QModelIndex index = screen->indexFor(id);
        ASSERT_TRUE(index.isValid()) << id.toStdString();
        list()->openRow(index);
        ASSERT_TRUE(test::spinUntil([&] { return list()->offsetOf(index) == list()->paneWidth(); }));
    }
    // A click on the pane's button of `key` of an open row.
    void clickAction(const QString &id, const QString &key)
    {
        // The rectangle is in viewport coordinates, the same that the click uses. An empty one
        // would put the click at a meaningless point, so it fails the helper first, as it does for
        // the tick box and the row below.
        const QRect button = list()->actionRect(screen->indexFor(id), key);
        ASSERT_FALSE(button.isEmpty()) << key.toStdString();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, button.center());
    }
    void clickTick(const QString &id)
    {
        const QRect tick = screen->tickRectFor(id);
        ASSERT_FALSE(tick.isEmpty()) << id.toStdString();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, tick.center());
    }
    void clickRow(const QString &id)
    {
        const QRect row = list()->rowRect(screen->indexFor(id));
        ASSERT_FALSE(row.isEmpty()) << id.toStdString();
        // A press here counts as one on the card itself and opens the editor, unlike one inside
        // the tick rectangle, which changes the status.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, QPoint(row.center().x(), row.top() + 8));
    }
    // A hidden label reads as an empty string, so one comparison covers both its text and whether
    // it shows.
    QString emptyText() const
    {
        auto *label = screen->findChild<QLabel *>(QStringLiteral("emptyText"));
        return label->isVisible() ? label->text() : QString();
    }
    OfflineBanner *banner() const { return screen->findChild<OfflineBanner *>(QStringLiteral("offlineBanner")); }
    // A cache whose task table is gone, so every offline write fails.
    void breakTheCache() { test::dropTable(ctx.database().path(), QStringLiteral("tasks")); }

    // The handler reads this at each request, so assigning to it changes nothing on screen until
    // the next load.
    QJsonArray serverTasks;
    // Set by open(). A test that deletes the screen or restarts the app sets it to null, so that
    // no helper follows an old pointer.
    TaskScreen *screen = nullptr;
};

}  // namespace

TEST_F(TaskScreenTest, StatusSegmentsReloadTheStoreWithTheirStatus)
{
    serverTasks = {test::taskRecord("a", "Pending one"), test::taskRecord("b", "Busy", {{"status", "in_progress"}}),
                   test::taskRecord("c", "Done", {{"status", "completed"}})};
    open();
    EXPECT_EQ(lastTaskQuery(), kAllTasksQuery);
    EXPECT_EQ(ctx.server.count("GET", "/persons/"), 1);  // the people were not loaded yet
    EXPECT_EQ(titlesOf(screen->shownTasks()), (QStringList{"Pending one", "Busy", "Done"}));

    // The order matters: the first case starts from the unfiltered list, and the last returns to
    // it and must bring all three tasks back.
    const struct {
        int segment;
        std::optional<QString> filter;
        const char *query;
        QStringList shown;
    } cases[] = {
        {3,
         QStringLiteral("completed"),
         "status=completed&priority&person_id&start_date&end_date&skip=0&limit=200",
         {"Done"}},
        {1,
         QStringLiteral("pending"),
         "status=pending&priority&person_id&start_date&end_date&skip=0&limit=200",
         {"Pending one"}},
        {2,
         QStringLiteral("in_progress"),
         "status=in_progress&priority&person_id&start_date&end_date&skip=0&limit=200",
         {"Busy"}},
        {0,
         std::nullopt,
         "status&priority&person_id&start_date&end_date&skip=0&limit=200",
         {"Pending one", "Busy", "Done"}},
    };
    // One load has happened so far, which is why the check for the unfiltered start inside the
    // loop compares with 1 and runs for the first case only.
    int loads = taskLoads();
    for (const auto &c : cases) {
        segment(c.segment)->click();
        EXPECT_EQ(screen->statusFilter(), c.filter);
        // From the full list, the shown tasks narrow at once, before the store has reloaded.
        if (loads == 1) {
            // All three tasks are still in the store at this point, so the filter can be applied
            // without the server. In later cases the store holds only the tasks of the previous
            // status and has nothing of the new one to show yet.
            EXPECT_EQ(titlesOf(screen->shownTasks()), c.shown) << c.query;
        }
        waitForLoads(++loads);
        EXPECT_EQ(lastTaskQuery(), QString::fromLatin1(c.query));
        EXPECT_EQ(titlesOf(screen->shownTasks()), c.shown) << c.query;
    }
    // The store keeps the list of the last load: with a filter, the other counts read 0.
    segment(3)->click();
    waitForLoads(++loads);
    // The rate is worked out from the store's list, not from everything the server has: one
    // completed task out of one gives 100%, where the full list would give one out of three.
    EXPECT_EQ(stores->tasks().tasks().size(), 1);
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("rateText"))->text(), QStringLiteral("完成率 100%"));
    EXPECT_EQ(ctx.server.count("GET", "/persons/"), 1);  // people already there
}

TEST_F(TaskScreenTest, RowsStandInOrderOfUrgency)
{
    // Given out of order; each title names its score.
    serverTasks = {
        test::taskRecord("s50", "50", {{"priority", "medium"}}),
        test::taskRecord("s1024", "1024", {{"priority", "low"}, {"end_date", day(3)}}),
        test::taskRecord("sdone", "-1000", {{"priority", "high"}, {"status", "completed"}, {"end_date", day(-1)}}),
        test::taskRecord("s2099", "2099", {{"priority", "high"}, {"end_date", day(-1)}}),
        test::taskRecord("s600", "600", {{"priority", "high"}, {"end_date", day(30)}}),
        test::taskRecord("s1420", "1420", {{"priority", "low"}, {"end_date", day(-600)}}),
        test::taskRecord("s1100", "1100", {{"priority", "high"}, {"end_date", day(7)}}),
        test::taskRecord("s1550", "1550", {{"priority", "medium"}, {"end_date", day(0)}}),
        test::taskRecord("scancel", "-1000", {{"priority", "low"}, {"status", "cancelled"}}),
    };
    open();
    // Priority can outweigh lateness: a medium task due today (1550) stands above a low one 600
    // days overdue (1420), and a high one due in 7 days (1100) above a low one due in 3 (1024).
    // Completed and cancelled tasks score -1000 whatever their priority or date.
    const QStringList expected{"2099", "1550", "1420", "1100", "1024", "600", "50", "-1000", "-1000"};
    EXPECT_EQ(titlesOf(screen->shownTasks()), expected);

    // The rows stand on screen in that order.
    QList<QPair<int, QString>> byPosition;
    // Reads the painted positions as well, because a right order in shownTasks() does not prove
    // that the view lays its rows out the same way.
    for (const Task &task : screen->shownTasks()) {
        const QModelIndex index = screen->indexFor(task.id());
        ASSERT_TRUE(index.isValid());
        byPosition.append({list()->rowRect(index).y(), screen->cardFor(task.id())->title});
    }
    // Pairs compare by their first member, so this sorts by the row's y; no two rows share one,
    // and the title never decides.
    std::sort(byPosition.begin(), byPosition.end());
    QStringList onScreen;
    for (const auto &p : byPosition)
        onScreen << p.second;
    EXPECT_EQ(onScreen, expected);
}

TEST_F(TaskScreenTest, DueLinesColoursAndOverduePills)
{
    // The dates are picked around the edge of a day. "Yesterday evening" is due 16 hours before
    // kNow, less than one whole day, so it is expected to look like a task due today: amber and
    // without a pill, although its text is yesterday's date. The ones from day(-3) lie 3 days and
    // 10 hours back and count as 3.
    serverTasks = {
        test::taskRecord("over", "Overdue", {{"end_date", day(-3)}, {"is_all_day", true}}),
        test::taskRecord("overDone", "Overdue done",
                         {{"end_date", day(-3)}, {"status", "completed"}, {"is_all_day", true}}),
        test::taskRecord("overCancelled", "Overdue cancelled",
                         {{"end_date", day(-3)}, {"status", "cancelled"}, {"is_all_day", true}}),
        test::taskRecord("today", "Today", {{"end_date", day(0)}, {"is_all_day", true}}),
        test::taskRecord("lastEvening", "Yesterday evening",
                         {{"end_date", day(-1) + "T18:00:00"}, {"is_all_day", true}}),
        test::taskRecord("timed", "Timed", {{"end_date", day(2)}, {"is_all_day", false}, {"end_time", "18:30"}}),
        test::taskRecord("start", "Start only", {{"start_date", day(5)}, {"is_all_day", true}}),
        test::taskRecord("none", "No date", {{"is_all_day", true}}),
    };
    open();
    const QColor grey = palette::textHint.color();
    // Colour and pill follow different rules. A completed task keeps the red date but loses the
    // pill, while a cancelled one keeps both. A task with only a start date shows that date, in
    // grey.
    const struct {
        const char *id;
        QString due;
        QColor colour;
        QString pill;
    } cases[] = {
        {"over", day(-3), palette::error.color(), QStringLiteral("逾期 3 天")},
        {"overDone", day(-3), palette::error.color(), QString()},
        {"overCancelled", day(-3), palette::error.color(), QStringLiteral("逾期 3 天")},
        {"today", day(0), palette::amber.color(), QString()},
        {"lastEvening", day(-1), palette::amber.color(), QString()},
        {"timed", day(2) + " 18:30", grey, QString()},
        {"start", day(5), grey, QString()},
        {"none", QString(), grey, QString()},
    };
    for (const auto &c : cases) {
        const std::optional<TaskCardData> card = screen->cardFor(QString::fromLatin1(c.id));
        ASSERT_TRUE(card.has_value()) << c.id;
        const auto *model = static_cast<const TaskListModel *>(list()->model());
        // The layout takes a row's shape from the model, while painting uses the card. If the two
        // differed, a row would get room for lines it does not have, or too little for those it
        // has.
        EXPECT_EQ(model->shapeAt(screen->indexFor(QString::fromLatin1(c.id)).row()), card->shape()) << c.id;
        EXPECT_EQ(card->dueText, c.due) << c.id;
        EXPECT_EQ(card->showsDueLine(), !c.due.isEmpty()) << c.id;
        if (!c.due.isEmpty()) {
            // A date that is not pressing carries no colour of its own, so grey stands in for the
            // missing value.
            EXPECT_EQ(card->dueColor.value_or(grey), c.colour) << c.id;
        }
        EXPECT_EQ(card->showsOverduePill(), !c.pill.isEmpty()) << c.id;
        if (!c.pill.isEmpty()) {
            EXPECT_EQ(card->overdueLabel, c.pill) << c.id;
        }
    }
    // The argument is the number of days left. No date and a date still ahead both give no colour,
    // 0 gives amber and anything below gives the error colour.
    EXPECT_EQ(TaskListModel::dueColor(std::nullopt), std::nullopt);
    EXPECT_EQ(TaskListModel::dueColor(1), std::nullopt);
    EXPECT_EQ(TaskListModel::dueColor(0), palette::amber.color());
    EXPECT_EQ(TaskListModel::dueColor(-1), palette::error.color());
}

TEST_F(TaskScreenTest, ACardNamesLinkedPeopleFromEveryPersonTheUserHas)
{
    // 王五 is in the cache from an earlier sync, not on the people's first page;
    // 赵六 comes with a later pull.
    ctx.database().cachePersons({QJsonObject{{"id", "p9"}, {"user_id", "u1"}, {"name", "王五"}, {"is_active", 1}}});
    // p10 is known only to the pull, so until that runs its name can come neither from the cache
    // nor from the people list.
    test::servePulledPeople(ctx.server, {{"p10", "赵六"}});
    serverTasks = {test::taskRecord("x", "Lunch", {{"person_ids", QJsonArray{"p9", "p1"}}}),
                   test::taskRecord("y", "Call", {{"person_ids", QJsonArray{"p10"}}})};
    open();
    // People load apart from the tasks that open() waits for, and the names are not final before
    // both have ended.
    ASSERT_TRUE(test::spinUntil([&] { return !stores->persons().isLoading(); }));
    ASSERT_TRUE(test::settle());
    // Returns a marker instead of an empty string, so a missing card or a card without people
    // shows up in the failure text.
    const auto namesOn = [&](const char *id) {
        const std::optional<TaskCardData> card = screen->cardFor(QString::fromLatin1(id));
        return card && card->personNames ? *card->personNames : QStringLiteral("<none>");
    };
    EXPECT_EQ(namesOn("x"), "王五、张三");
    // An id that matches nobody gets the text for a deleted contact. The names of the other card
    // keep the order of person_ids, p9 before p1, not the order in which the people were loaded.
    EXPECT_EQ(namesOn("y"), "已删除联系人");

    // The test asks for no new task list here: the card has to pick up the new name from the
    // change in the people alone.
    test::await(ctx.services().sync().pullFromCloud());
    EXPECT_TRUE(test::spinUntil([&] { return namesOn("y") == "赵六"; })) << namesOn("y").toStdString();
    EXPECT_EQ(namesOn("x"), "王五、张三");
}

TEST_F(TaskScreenTest, TheListAndItsCountsCoverEveryTaskPageByPage)
{
    // The first `open` tasks are pending and the rest completed, so the completed ones come last
    // and are missed if a later page is not read.
    const auto tasks = [](int open, int done) {
        QJsonArray list;
        for (int i = 0; i < open + done; ++i)
            list.append(test::taskRecord(QStringLiteral("t%1").arg(i), QStringLiteral("任务%1").arg(i),
                                         {{"status", i < open ? "pending" : "completed"}}));
        return list;
    };
    // Reading goes on while a page comes back full. 506 tasks take pages of 200, 200 and 106, and
    // the short third one ends it. Exactly 200 need a second, empty page, because a full page
    // cannot tell that it was the last. The server that ignores skip sends all 250 both times, and
    // they must neither be doubled nor asked for without end.
    const struct {
        const char *name;
        QJsonArray tasks;
        bool pages;  // the server honours skip and limit
        QStringList skips;
        QList<int> counts;  // 待办, 进行中, 已完成
    } cases[] = {
        {"505 open and 1 done", tasks(505, 1), true, {"0", "200", "400"}, {505, 0, 1}},
        {"one full page", tasks(199, 1), true, {"0", "200"}, {199, 0, 1}},
        {"a short page", tasks(3, 0), true, {"0"}, {3, 0, 0}},
        {"a server that does not page", tasks(250, 0), false, {"0", "200"}, {250, 0, 0}},
    };
    open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ctx.server.onHandler("GET", "/tasks/", [&c](const RestRequest &request) {
            // The answer is cut by the case's own rules. A server that does not page starts at 0
            // and takes the whole list as its limit, whatever was asked.
            const int skip = c.pages ? request.queryValue("skip").toInt() : 0;
            const int limit = c.pages ? request.queryValue("limit").toInt() : int(c.tasks.size());
            QJsonArray page;
            for (qsizetype i = skip; i < c.tasks.size() && i < skip + limit; ++i)
                page.append(c.tasks[i]);
            return RestReply::json(200, toJsonBytes(page));
        });
        // Clears the requests of open() and of the case before, so the skips collected below
        // belong to this load alone. The count starts from 0 again, hence the wait for a single
        // load and then for the store to be idle after its last page.
        ctx.server.clearRequests();
        screen->_loadTasks();
        ASSERT_TRUE(test::spinUntil([&] { return taskLoads() >= 1 && !stores->tasks().isLoading(); }));
        ASSERT_TRUE(test::settle());
        QStringList skips;
        for (const RestRequest &r : ctx.server.requestsTo("GET", "/tasks/")) {
            skips << r.queryValue("skip");
            EXPECT_EQ(r.queryValue("limit"), "200");
        }
        EXPECT_EQ(skips, c.skips);
        QList<int> counts;
        // findChildren gives the chips in the order they were added to their parent, which has to
        // be the order of the expected counts.
        for (const StatChip *chip : screen->findChildren<StatChip *>())
            counts << chip->count();
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(screen->shownTasks().size(), c.tasks.size());
    }
}

TEST_F(TaskScreenTest, SearchFiltersLocallyAndAPullClearsIt)
{
    serverTasks = {
        test::taskRecord("a", "Weekly report"),
        test::taskRecord("b", "Call", {{"description", "Ask about the CONTRACT"}}),
        test::taskRecord("c", "Dinner", {{"person_ids", QJsonArray{"p1"}}}),
        test::taskRecord("d", "Gift", {{"person_ids", QJsonArray{"gone"}}}),
    };
    open();
    // Compared again after all searches: filtering works on the loaded tasks, and even one extra
    // request would change the number.
    const int requests = ctx.server.requests().size();
    auto *field = screen->findChild<QLineEdit *>(QStringLiteral("searchField"));
    auto *clear = field->findChild<QAction *>(QStringLiteral("clearSearch"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("搜索标题、描述、关联人脉..."));
    EXPECT_FALSE(clear->isVisible());

    // The search trims its text and ignores case: " contract " finds CONTRACT in a description.
    // People match by the name the card shows, so the task linked to the unknown id "gone" is
    // found by the text for a deleted contact.
    const struct {
        const char *query;
        QStringList shown;
    } cases[] = {
        {" contract ", {"Call"}},
        {"张三", {"Dinner"}},
        {"已删除联系人", {"Gift"}},
        {"WEEKLY", {"Weekly report"}},
    };
    for (const auto &c : cases) {
        field->setText(QString::fromUtf8(c.query));
        EXPECT_EQ(titlesOf(screen->shownTasks()), c.shown) << c.query;
        EXPECT_TRUE(clear->isVisible());
        // The button's own action is used rather than setText, so the test covers the way a user
        // clears the field; all four tasks must be back after it.
        clear->trigger();
        EXPECT_EQ(screen->searchText(), QString());
        EXPECT_EQ(screen->shownTasks().size(), 4);
    }
    screen->setSearchText(QStringLiteral("nothing like it"));
    EXPECT_TRUE(screen->shownTasks().isEmpty());
    EXPECT_EQ(emptyText(), QStringLiteral("没有匹配的任务"));
    EXPECT_EQ(ctx.server.requests().size(), requests);  // nothing was sent

    // A pull past the top of the list reloads and clears the search.
    auto *list = screen->findChild<SwipeListView *>(QStringLiteral("taskList"));
    ASSERT_EQ(list, screen->listView());
    const int loads = taskLoads();
    for (int i = 0; i < 3; ++i) {
        // An angle of 120 is one notch of a common wheel, turned upwards. The list already stands
        // at its top, so the notches scroll nothing and add up to a pull.
        QWheelEvent wheel(QPointF(50, 50), list->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list->viewport(), &wheel);
    }
    // Checked before the wait: the search goes when the pull is made, not when its reply comes.
    EXPECT_EQ(screen->searchText(), QString());
    waitForLoads(loads + 1);
    EXPECT_EQ(screen->shownTasks().size(), 4);
    EXPECT_EQ(emptyText(), QString());
}

TEST_F(TaskScreenTest, EmptyStoreInvitesToCreate)
{
    open();
    // The list was read and is empty, so the text invites the user to add a task. A search without
    // a match has a different text, and a read that succeeded shows no offline banner.
    EXPECT_EQ(emptyText(), QStringLiteral("暂无任务，点击右下角 + 新建"));
    EXPECT_FALSE(banner()->isVisible());
}

TEST_F(TaskScreenTest, AStoreEmptiedForTheNextUserEmptiesTheList)
{
    open();
    reloadWith({test::taskRecord("t1", "One"), test::taskRecord("t2", "Two")});
    ASSERT_EQ(list()->model()->rowCount(), 2);
    // Empties the store without a request, so the rows have to follow its signal and not a reload.
    stores->tasks().clear();
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(list()->model()->rowCount(), 0);
    EXPECT_EQ(emptyText(), QStringLiteral("暂无任务，点击右下角 + 新建"));

    // Emptied again before the rows followed the first (they follow a list
    // laid out anew a turn later): the rows show the store, not the step alone.
    reloadWith({test::taskRecord("t1", "One"), test::taskRecord("t2", "Two")});
    ASSERT_EQ(list()->model()->rowCount(), 2);
    stores->tasks().clear();
    // Delivers the events posted so far and no more, which places the second clear between the
    // first one and the rows' answer to it. A full settle here would let the rows catch up and
    // hide the case.
    QCoreApplication::sendPostedEvents();
    stores->tasks().clear();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(list()->model()->rowCount(), 0);
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(list()->model()->rowCount(), 0);
}

TEST_F(TaskScreenTest, SwipeDeleteAsksAndCancelChangesNothing)
{
    serverTasks = {test::taskRecord("t1", "周报"), test::taskRecord("t2", "Other")};
    // This reply does not take the task out of serverTasks; the test does that itself once the
    // deletion is confirmed.
    ctx.server.on("DELETE", "/tasks/*", RestReply::empty(204));
    open();
    ASSERT_TRUE(screen->indexFor(QStringLiteral("t1")).isValid());

    // Cancel first, then confirm.
    for (const bool confirm : {false, true}) {
        // The second round opens the same row again, which also shows that a cancelled deletion
        // leaves the row in working order.
        openRow(QStringLiteral("t1"));
        EXPECT_FALSE(list()->actionRect(screen->indexFor(QStringLiteral("t1")), QStringLiteral("edit")).isEmpty());
        clickAction(QStringLiteral("t1"), QStringLiteral("delete"));
        EXPECT_FALSE(list()->isOpen(screen->indexFor(QStringLiteral("t1"))));  // pressing a button closes the pane
        ConfirmDialog *dialog = openConfirm();
        ASSERT_NE(dialog, nullptr);
        QStringList texts;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("删除任务")));
        EXPECT_TRUE(texts.contains(QStringLiteral("确定删除「周报」吗？")));
        // Read before the button is clicked, since a confirmed deletion starts a reload that is
        // waited for below.
        const int loads = taskLoads();
        (confirm ? dialog->confirmButton() : dialog->cancelButton())->click();
        if (!confirm) {
            ASSERT_TRUE(test::settle());  // settled: a cancelled delete would have reached the server
            EXPECT_EQ(ctx.server.count("DELETE", "/tasks/t1"), 0);
            EXPECT_EQ(titlesOf(screen->shownTasks()), (QStringList{"周报", "Other"}));
            continue;
        }
        // Set before waitForLoads lets the event loop run, so that the reload after the deletion
        // already finds the server without t1.
        serverTasks = {test::taskRecord("t2", "Other")};
        waitForLoads(loads + 1);
    }
    EXPECT_EQ(ctx.server.count("DELETE", "/tasks/t1"), 1);
    EXPECT_EQ(titlesOf(screen->shownTasks()), (QStringList{"Other"}));
    // One message for two dialogs: cancelling says nothing.
    EXPECT_EQ(bars, (QStringList{"删除成功"}));
}

TEST_F(TaskScreenTest, AFailedDeleteShowsTheStoreTextNotSuccess)
{
    serverTasks = {test::taskRecord("t1", "周报")};
    // The server's refusal alone is not enough for a failure, as a deletion can still be kept in
    // the cache for later. The test also removes the cache's task table, and only then has the
    // store nowhere to put it.
    ctx.server.onJson("DELETE", "/tasks/*", 500, QJsonObject{{"detail", "boom"}});
    open();
    breakTheCache();  // the offline delete cannot be written either

    // The deletion waits for the dialog's answer. Awaiting it here would block the test before it
    // could click the button, so it runs detached and the dialog is answered from outside.
    startDetached([this] { return screen->_deleteTask(stores->tasks().tasks().first()); }, QStringLiteral("test"));
    ConfirmDialog *dialog = openConfirm();
    ASSERT_NE(dialog, nullptr);
    dialog->confirmButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); }));
    // The exact list shows that the store's failure text came and that no success message came
    // with it.
    EXPECT_EQ(bars, (QStringList{TaskProvider::deleteFailedText}));

    // The list reloads all the same; the task is still there.
    waitForLoads(2);
    EXPECT_EQ(titlesOf(screen->shownTasks()), (QStringList{"周报"}));
}

TEST_F(TaskScreenTest, OfflineBannerShowsWhileTheServerCannotBeReached)
{
    serverTasks = {test::taskRecord("t1", "周报")};
    ctx.server.onJson("PUT", "/tasks/*", 500, QJsonObject{});
    open();
    // A list that cannot be had from the server is the cache's: offline.
    RestReply gone;
    // The connection ends without a reply, which is how an unreachable server looks to the app. An
    // error status such as 500 would mean that the server is there.
    gone.drop = true;
    ctx.server.on("GET", "/tasks/", gone);
    const int reads = taskLoads();
    screen->_loadTasks();
    waitForLoads(reads + 1);
    ASSERT_TRUE(stores->tasks().isOffline());
    ASSERT_TRUE(test::spinUntil([&] { return banner()->isVisible(); }));
    EXPECT_EQ(banner()->message(), QStringLiteral("离线模式 - 显示缓存数据"));
    // The row comes from the cache. Both heights are mapped to the screen, because the banner and
    // the viewport each have coordinates of their own.
    const QRect row = list()->rowRect(screen->indexFor(QStringLiteral("t1")));
    EXPECT_LT(banner()->mapTo(screen, QPoint(0, 0)).y(), list()->viewport()->mapTo(screen, row.topLeft()).y());

    ctx.server.onJson("GET", "/tasks/", 200, QJsonArray{test::taskRecord("t1", "周报")});
    const int loads = taskLoads();
    // The banner's button has to start a read by itself; the reply installed just before it makes
    // that read succeed and hides the banner.
    banner()->refreshButton()->click();
    waitForLoads(loads + 1);
    EXPECT_FALSE(banner()->isVisible());

    // A write the server refuses and the cache cannot keep fails, but the server is there.
    breakTheCache();
    // The update fails on both sides, with a 500 from the server and no table in the cache. A 500
    // is still an answer, so the failed write must not set the offline state.
    EXPECT_FALSE(test::await(stores->tasks().updateTask(QStringLiteral("t1"), QStringLiteral("completed"))));
    EXPECT_FALSE(stores->tasks().isOffline());
    ASSERT_TRUE(test::settle());
    EXPECT_FALSE(banner()->isVisible());
}

TEST_F(TaskScreenTest, TickingARecurringTaskAsksForItsNextOccurrence)
{
    serverTasks = {test::taskRecord("r1", "Water plants", {{"is_recurring", true}}), test::taskRecord("t2", "Report"),
                   test::taskRecord("t3", "Done", {{"status", "completed"}})};
    // Echoes the sent fields and adds the id from the path: "/tasks/r1" split at its slashes is
    // "", "tasks", "r1", so section 2 is the id.
    ctx.server.onHandler("PUT", "/tasks/*", [](const RestRequest &r) {
        QJsonObject reply = FakeServer::jsonBody(r);
        reply.insert("id", r.path.section('/', 2, 2));
        return RestReply::json(200, toJsonBytes(reply));
    });
    ctx.server.onJson("POST", "/tasks/r1/repeat", 200, QJsonObject{{"id", "r2"}});
    open();

    int loads = taskLoads();
    clickTick(QStringLiteral("r1"));
    waitForLoads(++loads);
    // For a recurring task the repeat request replaces the status change: when it succeeds, no PUT
    // follows.
    EXPECT_EQ(ctx.server.count("POST", "/tasks/r1/repeat"), 1);
    EXPECT_EQ(ctx.server.requestsTo("POST", "/tasks/r1/repeat").first().header("Authorization"), "Bearer tok");
    EXPECT_EQ(ctx.server.count("PUT", "/tasks/r1"), 0);

    // When the repeat fails, the status flips like any other task's.
    ctx.server.onJson("POST", "/tasks/r1/repeat", 500, QJsonObject{{"detail", "no"}});
    clickTick(QStringLiteral("r1"));
    // The server's list was never changed, so r1 is pending again after the first reload and its
    // second tick is a completion too.
    waitForLoads(++loads);
    ASSERT_EQ(ctx.server.count("PUT", "/tasks/r1"), 1);
    // The body holds the status and nothing else, so a tick cannot overwrite other fields of the
    // task on the server.
    EXPECT_EQ(FakeServer::jsonBody(ctx.server.requestsTo("PUT", "/tasks/r1").first()),
              (QJsonObject{{"status", "completed"}}));

    // A finished task goes back to pending; an ordinary one is completed.
    clickTick(QStringLiteral("t3"));
    // Each tick is waited for before the next. Its reload lays the rows out again, and a rectangle
    // taken earlier might no longer belong to the same task.
    waitForLoads(++loads);
    clickTick(QStringLiteral("t2"));
    waitForLoads(++loads);
    EXPECT_EQ(FakeServer::jsonBody(ctx.server.requestsTo("PUT", "/tasks/t3").first()),
              (QJsonObject{{"status", "pending"}}));
    EXPECT_EQ(FakeServer::jsonBody(ctx.server.requestsTo("PUT", "/tasks/t2").first()),
              (QJsonObject{{"status", "completed"}}));
    EXPECT_EQ(ctx.server.count("POST", "/tasks/t2/repeat"), 0);
    EXPECT_TRUE(bars.isEmpty());  // no message for a completion
}

TEST_F(TaskScreenTest, AFailedCompletionShowsTheStoreText)
{
    serverTasks = {test::taskRecord("t1", "Report")};
    ctx.server.onJson("PUT", "/tasks/*", 500, QJsonObject{});
    open();
    // Done after open(), so the first list is read and cached normally and only the write that
    // follows fails.
    breakTheCache();
    clickTick(QStringLiteral("t1"));
    ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars, (QStringList{TaskProvider::updateFailedText}));
    waitForLoads(2);  // the list reloads all the same
}

TEST_F(TaskScreenTest, TheEditorOpensThroughTheFactoryAndANewTaskReloadsOnClose)
{
    serverTasks = {test::taskRecord("t1", "Report")};
    open();
    auto *fab = screen->findChild<FloatingActionButton *>(QStringLiteral("addTaskButton"));
    ASSERT_NE(fab, nullptr);

    // Without an editor the button does nothing.
    fab->click();
    // Depth 2 is the navigator's base page and the task screen; an editor would make it 3.
    EXPECT_EQ(nav->depth(), 2);

    QList<std::optional<Task>> asked;
    // Records what the screen asks for. An empty optional means a new task, and a set one is the
    // task to edit.
    screen->setEditorFactory([&](std::optional<Task> task) {
        asked << task;
        return new QLabel(QStringLiteral("editor"));
    });
    int loads = taskLoads();
    fab->click();
    ASSERT_EQ(nav->depth(), 3);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_FALSE(asked[0].has_value());
    nav->pop();
    // The editor is only closed here and nothing was saved in it: the reload depends on its having
    // been opened for a new task.
    waitForLoads(++loads);

    // Editing a task: a click on its row; closing reloads nothing.
    clickRow(QStringLiteral("t1"));
    ASSERT_EQ(nav->depth(), 3);
    ASSERT_EQ(asked.size(), 2);
    ASSERT_TRUE(asked[1].has_value());
    EXPECT_EQ(asked[1]->id(), QStringLiteral("t1"));
    nav->pop();
    ASSERT_TRUE(test::settle());  // settled: closing the editor reloads nothing
    EXPECT_EQ(taskLoads(), loads);

    // The pane's 修改 opens it too.
    openRow(QStringLiteral("t1"));
    clickAction(QStringLiteral("t1"), QStringLiteral("edit"));
    // The first edit came from a click on the row, so the third call proves that the pane's button
    // leads to the same factory.
    EXPECT_EQ(asked.size(), 3);
}

TEST_F(TaskScreenTest, SignedOutNothingLoadsAndTheActionsDoNothing)
{
    open(false);
    ASSERT_TRUE(test::settle());  // settled: a load would have reached the server
    EXPECT_EQ(taskLoads(), 0);
    EXPECT_EQ(ctx.server.count("GET", "/persons/"), 0);

    // Built from a record, because a signed-out store has no task to hand over.
    const Task task(test::taskRecord("t1", "Report"));
    test::await(screen->_completeTask(task));
    // Has to end by itself. If it opened its dialog, no one would answer it and the await would
    // not come to its end, so the check for a signed-in user must come before the question.
    test::await(screen->_deleteTask(task));
    EXPECT_EQ(openConfirm(), nullptr);
    // Covers more than the task and people paths above: no request of any kind may leave while
    // nobody is signed in.
    EXPECT_EQ(ctx.server.requests().size(), 0);
}

TEST_F(TaskScreenTest, AStoreChangeUpdatesOnlyTheRowsThatChanged)
{
    // High, medium and low fix the order of the rows, so the row numbers below follow from the
    // data and not from the order of the reply.
    serverTasks = {test::taskRecord("t1", "One", {{"priority", "high"}}),
                   test::taskRecord("t2", "Two", {{"priority", "medium"}}),
                   test::taskRecord("t3", "Three", {{"priority", "low"}})};
    open();
    QAbstractItemModel *model = list()->model();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

    // Two renamed, three gone, four new.
    serverTasks = {test::taskRecord("t1", "One", {{"priority", "high"}}),
                   test::taskRecord("t2", "Two again", {{"priority", "medium"}}),
                   test::taskRecord("t4", "Four", {{"priority", "low"}})};
    const int loads = taskLoads();
    screen->_loadTasks();
    waitForLoads(loads + 1);
    EXPECT_EQ(titlesOf(screen->shownTasks()), (QStringList{"One", "Two again", "Four"}));
    EXPECT_EQ(resets.size(), 0);
    ASSERT_EQ(removed.size(), 1);
    // rowsRemoved and rowsInserted carry the parent, the first row and the last row, so argument 1
    // is the first row. Three leaves row 2 and Four takes its place, while One at row 0 gets no
    // signal at all.
    EXPECT_EQ(removed.first().at(1).toInt(), 2);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 2);
    ASSERT_EQ(changed.size(), 1);
    // dataChanged carries the first and last changed index. Both being row 1 means that only the
    // renamed task is painted anew.
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed.first().at(1).toModelIndex().row(), 1);
    EXPECT_EQ(screen->cardFor(QStringLiteral("t2"))->title, QStringLiteral("Two again"));
}

TEST_F(TaskScreenTest, AChangeToOneTaskTouchesItsRowOnly)
{
    const QList<QJsonObject> five = {test::taskRecord("t1", "One", {{"priority", "high"}}),
                                     test::taskRecord("t2", "Two"), test::taskRecord("t3", "Three"),
                                     test::taskRecord("t4", "Four"), test::taskRecord("t5", "Five")};
    // A completed task falls behind all open ones, so the ticked one moves from row 0 to the end.
    // The insert row is counted after the removal: with four rows left, the end is row 4.
    const struct {
        const char *name;
        QJsonObject changed;  // replaces the task of its id
        QStringList shown;
        QStringList expected;  // the model's signals
    } cases[] = {
        {"renamed in place",
         test::taskRecord("t3", "Three again"),
         {"One", "Two", "Three again", "Four", "Five"},
         {"changed 2-2"}},
        {"ticked to the end",
         test::taskRecord("t1", "One", {{"priority", "high"}, {"status", "completed"}}),
         {"Two", "Three", "Four", "Five", "One"},
         {"remove 0-0", "insert 4-4"}},
    };
    serverTasks = {};
    for (const QJsonObject &t : five)
        serverTasks.append(t);
    open();
    QAbstractItemModel *model = list()->model();
    for (const auto &c : cases) {
        // Rebuilds the server's list with one task exchanged by id and the others untouched, so
        // any signal for another row is one too many.
        serverTasks = {};
        for (const QJsonObject &t : five)
            serverTasks.append(t["id"] == c.changed["id"] ? c.changed : t);
        QStringList seen;
        // Connected only for the load under test and cut before the reset to the first five, whose
        // signals would otherwise be noted as well.
        const QList<QMetaObject::Connection> spies = noteModelSignals(model, seen);
        const int loads = taskLoads();
        screen->_loadTasks();
        waitForLoads(loads + 1);
        for (const QMetaObject::Connection &spy : std::as_const(spies))
            QObject::disconnect(spy);
        EXPECT_EQ(titlesOf(screen->shownTasks()), c.shown) << c.name;
        EXPECT_EQ(seen, c.expected) << c.name;
        // Back as it was for the next case.
        reloadWith(five);
    }
}

TEST_F(TaskScreenTest, ACardsToolTipsGiveTheFullTitleAndPeopleAsPlainText)
{
    // Contains tags, a link and an ampersand. Qt shows a tool tip that looks like rich text as
    // formatted text, so this title would lose its tags if it were passed on as it is.
    const QString title = QStringLiteral("<b>加急</b> <a href=\"x\">季度报告</a> & 一个很长很长很长很长很长很长的标题");
    serverTasks = {test::taskRecord("m", title, {{"person_ids", QJsonArray{"p1"}}})};
    open();
    const QRect row = list()->rowRect(screen->indexFor(QStringLiteral("m")));
    ASSERT_FALSE(row.isEmpty());
    // Every tip shown anywhere over the card.
    QSet<QString> tips;
    // Asks for a tip every 4 pixels down and 8 across, so the test need not know where the title
    // and the people line stand on the card.
    for (int y = row.top(); y <= row.bottom(); y += 4) {
        for (int x = row.left(); x <= row.right(); x += 8) {
            const QPoint at(x, y);
            QHelpEvent help(QEvent::ToolTip, at, list()->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list()->viewport(), &help);
            // An event that is not accepted put up no tip at this point, and QToolTip::text()
            // could still be that of an earlier one.
            if (help.isAccepted())
                tips.insert(QToolTip::text());
        }
    }
    QToolTip::hideText();
    // Makes sure that the title is one the helper really changes; otherwise the comparison below
    // would pass without any conversion.
    ASSERT_NE(plainToolTip(title), title);
    EXPECT_EQ(tips, (QSet<QString>{plainToolTip(title), QStringLiteral("张三")}));
}

namespace {

// What a task screen shows: its rows with their cards, and its counts, a line each.
std::string shownOn(const TaskScreen &screen)
{
    // Collects everything in one string, so that comparing two screens takes a single check and a
    // failure prints the lines that differ.
    QStringList out;
    const QAbstractItemModel *model = screen.listView()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString id = model->index(row, 0).data(TaskListModel::TaskIdRole).toString();
        // A row without a card is written as "?" with empty fields, so it shows as a difference
        // instead of ending the test.
        const std::optional<TaskCardData> card = screen.cardFor(id);
        // The shape the layout reads, beside the card it should match.
        const TaskCardShape shape = static_cast<const TaskListModel *>(model)->shapeAt(row);
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 shape %7%8%9%10")
                   .arg(id, card ? card->title : QStringLiteral("?"))
                   .arg(card && card->completed)
                   .arg(card ? card->priorityColor.name() : QString(), card ? card->dueText : QString(),
                        card ? card->overdueLabel : QString())
                   .arg(shape.recurring)
                   .arg(shape.dueLine)
                   .arg(shape.peopleLine)
                   .arg(shape.overduePill);
    }
    // The rows above come from the model and this line from shownTasks(), so the two sources are
    // compared between the screens as well.
    out << titlesOf(screen.shownTasks()).join(u',');
    for (const StatChip *chip : screen.findChildren<StatChip *>())
        out << QString::number(chip->count());
    out << screen.findChild<QLabel *>(QStringLiteral("rateText"))->text();
    return out.join(u'\n').toStdString();
}

}  // namespace

TEST_F(TaskScreenTest, AStoreChangeShowsWhatAFreshListShowsAndTouchesOnlyWhatItChanged)
{
    // The first is overdue: ticked, it loses its pill and its card another line.
    const QList<QJsonObject> five = {test::taskRecord("t1", "One", {{"priority", "high"}, {"end_date", day(-2)}}),
                                     test::taskRecord("t2", "Two"), test::taskRecord("t3", "Three"),
                                     test::taskRecord("t4", "Four"), test::taskRecord("t5", "Five")};
    ctx.server.onHandler("PUT", "/tasks/*", [](const RestRequest &r) {
        QJsonObject reply = FakeServer::jsonBody(r);
        reply.insert("id", r.path.section('/', 2, 2));
        return RestReply::json(200, toJsonBytes(reply));
    });
    // The reply has priority high although the new task is sent with a title only, so the row has
    // to be placed by what the server returned.
    ctx.server.onJson("POST", "/tasks/", 201, test::taskRecord("n1", "New", {{"priority", "high"}}));
    ctx.server.on("DELETE", "/tasks/*", RestReply::empty(204));
    // Builds a change to run later, once its case has been set up. Everything is captured by copy,
    // because the callable outlives this call.
    auto update = [](const char *id, std::optional<QString> status, TaskChanges changes = {}) {
        return [=](TaskProvider &s) { test::await(s.updateTask(id, status, changes)); };
    };
    TaskChanges renamed;
    renamed.title = QStringLiteral("Three again");
    TaskChanges urgent;
    urgent.priority = QStringLiteral("high");
    // A row that moves is told as one removal and one insertion. The fifth task, made urgent,
    // lands at row 1, still below the first, which is of high priority and overdue as well. Where
    // no signals are given, only the end result is compared.
    const struct {
        const char *name;
        std::function<void(TaskProvider &)> change;
        std::optional<QStringList> signalsSeen;  // the model's; none: not checked
    } cases[] =
        {
            {"renamed", update("t3", std::nullopt, renamed), QStringList{"changed 2-2"}},
            {"ticked", update("t1", QStringLiteral("completed")), QStringList{"remove 0-0", "insert 4-4"}},
            {"moved up", update("t5", std::nullopt, urgent), QStringList{"remove 4-4", "insert 1-1"}},
            {"added",
             [](TaskProvider &s) {
        NewTask task;
        task.title = QStringLiteral("New");
        test::await(s.addTask(task));
             },
             std::nullopt},
            {"removed", [](TaskProvider &s) { test::await(s.deleteTask(QStringLiteral("t2"))); }, std::nullopt},
    };
    open();
    QAbstractItemModel *model = list()->model();
    for (const auto &c : cases) {
        // Each case starts from the server's five: what the one before saved
        // was pushed by then, or it would stand over the server's list.
        test::markPushed(ctx.database(), QStringLiteral("tasks"));
        reloadWith(five);
        QStringList seen;
        const QList<QMetaObject::Connection> spies = noteModelSignals(model, seen);
        c.change(stores->tasks());
        // No load is asked for after the change: the screen has to follow the store's own signals.
        ASSERT_TRUE(test::settle()) << c.name;
        for (const QMetaObject::Connection &spy : spies)
            QObject::disconnect(spy);

        // Built from the same store after the change, so it has taken no steps and serves as the
        // measure. A wrong step in the open screen shows as a difference in a row, a card, its
        // shape or a count.
        const TaskScreen fresh(*stores);
        EXPECT_EQ(shownOn(*screen), shownOn(fresh)) << c.name;
        if (c.signalsSeen) {
            EXPECT_EQ(seen, *c.signalsSeen) << c.name;
        }
    }
}

TEST_F(TaskScreenTest, TicksOfflineMoveTheirTasksAsTheCacheOrdersThemAndShowWhatAFreshListShows)
{
    // Equal urgencies: where the cache puts a ticked task decides its row among its equals.
    for (int i = 0; i < 9; ++i) {
        // t0, t3 and t6 are high and the other six medium, so every ticked task leaves neighbours
        // of the same urgency behind.
        serverTasks.append(test::taskRecord(QStringLiteral("t%1").arg(i), QStringLiteral("任务%1").arg(i),
                                            {{"priority", i % 3 == 0 ? "high" : "medium"}}));
    }
    open();
    ctx.server.on("GET", "/tasks/", RestReply{.drop = true});
    ctx.server.on("PUT", "/tasks/*", RestReply{.drop = true});
    // The server's list becomes empty, but its reply is dropped, so the rows stay as the cache has
    // them and the store goes offline.
    reloadWith({});
    ASSERT_TRUE(stores->tasks().isOffline());
    // Each move adds two numbers, the old and the new position, so one move per tick means two
    // more entries.
    QList<qsizetype> moves;
    QObject::connect(&stores->tasks(), &TaskProvider::taskMoved, screen,
                     [&](qsizetype from, qsizetype to) { moves << from << to; });
    QAbstractItemModel *model = list()->model();
    // t0 and t4 come twice: their second tick takes them from completed back to pending, so moves
    // in both directions are covered, with other completed tasks around them.
    const char *const ticks[] = {"t0", "t4", "t8", "t0", "t5", "t4"};
    for (const char *id : ticks) {
        SCOPED_TRACE(id);
        QStringList seen;
        const QList<QMetaObject::Connection> spies = noteModelSignals(model, seen);
        // All three notes are taken before the click, since the tick may change the rows, the
        // moves and the request count at once.
        const int loads = taskLoads();
        const qsizetype moved = moves.size();
        clickTick(QString::fromLatin1(id));
        // The tick, then the reload it starts.
        waitForLoads(loads + 1);
        for (const QMetaObject::Connection &spy : spies)
            QObject::disconnect(spy);
        EXPECT_EQ(moves.size(), moved + 2) << "the cache moved the task";
        // Neither the tick nor the offline reload after it may rebuild the whole list.
        EXPECT_FALSE(seen.contains(QStringLiteral("reset")));
        const TaskScreen fresh(*stores);
        EXPECT_EQ(shownOn(*screen), shownOn(fresh));
    }
}

TEST_F(TaskScreenTest, AListOpenedAfterAnotherStartsFromWhatThatOneRead)
{
    serverTasks = {test::taskRecord("t1", "One", {{"priority", "high"}}), test::taskRecord("t2", "Two"),
                   test::taskRecord("t3", "Three")};
    ctx.server.onHandler("PUT", "/tasks/*", [](const RestRequest &r) {
        QJsonObject reply = FakeServer::jsonBody(r);
        reply.insert("id", r.path.section('/', 2, 2));
        return RestReply::json(200, toJsonBytes(reply));
    });
    open();
    // Maps each task to the address of its facts object. The same address in two lists means that
    // the second took the object over, which equal contents could not prove.
    auto factsOf = [](const TaskScreen &s) {
        QHash<QString, const TaskListIndex::Facts *> byId;
        for (const TaskListRow &row : static_cast<const TaskListModel *>(s.listView()->model())->rows())
            byId.insert(row.key(), row.facts.get());
        return byId;
    };
    // These are bare addresses that keep nothing alive; they are only compared, never followed.
    const QHash<QString, const TaskListIndex::Facts *> before = factsOf(*screen);
    // The list is really gone before the next one is built, so whatever is reused has to be held
    // outside the screen.
    delete screen;
    screen = nullptr;

    // Nothing changed since: the next list shows what this one showed.
    {
        // Lives only in this block, so that no list is open when the store changes below and the
        // change cannot be noticed by a screen.
        const TaskScreen again(*stores);
        EXPECT_EQ(factsOf(again), before);
        EXPECT_EQ(titlesOf(again.shownTasks()), (QStringList{"One", "Two", "Three"}));
    }

    // Changed while no list is open.
    TaskChanges renamed;
    renamed.title = QStringLiteral("Three again");
    test::await(stores->tasks().updateTask(QStringLiteral("t3"), std::nullopt, renamed));

    const TaskScreen next(*stores);
    const QHash<QString, const TaskListIndex::Facts *> after = factsOf(next);
    EXPECT_EQ(after.value("t1"), before.value("t1"));
    EXPECT_EQ(after.value("t2"), before.value("t2"));
    // value() gives null for a missing key, which would also differ from the old address, so the
    // key is checked first.
    ASSERT_TRUE(after.contains("t3"));
    // Only the renamed task gets a new facts object; the two before it keep theirs, so the cost
    // follows the number of changes and not the length of the list.
    EXPECT_NE(after.value("t3"), before.value("t3"));
    EXPECT_EQ(titlesOf(next.shownTasks()), (QStringList{"One", "Two", "Three again"}));
    EXPECT_EQ(next.cardFor(QStringLiteral("t3"))->title, QStringLiteral("Three again"));
}

TEST_F(TaskScreenTest, LeavingTheListEndsItsReadAndLeavesTheStoreAsItWas)
{
    // A list read that never ends, opened and left six times: each read ends
    // with its screen, so none keeps a connection, and the store shows what it
    // showed, neither loading nor offline.
    serverTasks = {test::taskRecord("t1", "写周报")};
    open();
    const QStringList shown = titlesOf(stores->tasks().tasks());
    HeldReply never;
    // Replaces the handler after the first list has been read, so the store already holds one task
    // and the test can see whether an abandoned read touches it.
    ctx.server.on("GET", "/tasks/", never.reply());
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        const int loads = taskLoads();
        nav->push(new TaskScreen(*stores));
        // Waits until the request has reached the server. Leaving earlier would only test a read
        // that had not begun.
        ASSERT_TRUE(test::spinUntil([&] { return taskLoads() == loads + 1; }));
        EXPECT_TRUE(stores->tasks().isLoading());
        nav->pop();
        // Settled: the read's end has reached the store too (its coroutine resumes from the event loop).
        ASSERT_TRUE(test::settle()) << "the read outlived its screen";
        EXPECT_FALSE(stores->tasks().isLoading());
        // A read given up by its screen is not a failed one: treating it as such would put the
        // offline banner on the next list.
        EXPECT_FALSE(stores->tasks().isOffline());
        EXPECT_EQ(titlesOf(stores->tasks().tasks()), shown);
    }
}

// Saved while the server was down, tasks stay as saved in the list when the
// server answers again with its own list: the new one shows, the edited one
// as edited, the deleted one not. So they stay after a restart over the same
// cache, until a push has them.
TEST_F(TaskScreenTest, TasksSavedWhileTheServerWasDownStayAsSavedWhenItAnswersAgain)
{
    // Kept beside serverTasks, because the same list is served again later as if the server had
    // heard of none of the changes.
    const QList<QJsonObject> served{test::taskRecord("a", "甲"), test::taskRecord("b", "乙"),
                                    test::taskRecord("c", "丙")};
    for (const QJsonObject &t : served)
        serverTasks.append(t);
    open();
    // Only the writes are dropped. Reads still work, so the later reload gets a real answer that
    // contradicts the cache.
    ctx.server.on("POST", "/tasks/", RestReply{.drop = true});
    ctx.server.on("PUT", "/tasks/*", RestReply{.drop = true});
    ctx.server.on("DELETE", "/tasks/*", RestReply{.drop = true});
    NewTask fresh;
    fresh.title = QStringLiteral("离线新建");
    ASSERT_TRUE(test::await(stores->tasks().addTask(fresh)));
    TaskChanges edit;
    edit.title = QStringLiteral("离线修改");
    ASSERT_TRUE(test::await(stores->tasks().updateTask(QStringLiteral("b"), std::nullopt, edit)));
    ASSERT_TRUE(test::await(stores->tasks().deleteTask(QStringLiteral("c"))));
    // Compared as a set, since the order is not in question here. c must be missing, and b must
    // appear under its new title only.
    const QSet<QString> saved{"离线新建", "甲", "离线修改"};
    const auto shown = [this] {
        const QStringList titles = titlesOf(screen->shownTasks());
        return QSet<QString>(titles.begin(), titles.end());
    };
    ASSERT_TRUE(test::settle());
    ASSERT_EQ(shown(), saved);

    reloadWith(served);
    // The server still sends b with its old title and c as if it existed. The local changes have
    // to win over both, which leaves the new task, a and the edited b: three in all.
    EXPECT_EQ(shown(), saved);
    EXPECT_EQ(stores->tasks().tasks().size(), 3);
    EXPECT_FALSE(stores->tasks().isOffline());

    // The restart replaces the navigator and its pages, so the old pointer is dropped first.
    screen = nullptr;
    startAgain();
    const int loads = taskLoads();
    // Signs nobody in anew: the stored session is restored, and the screen loads over the same
    // cache. As open(false) does not wait, the load is awaited on the next line.
    open(false);
    waitForLoads(loads + 1);
    EXPECT_EQ(shown(), saved);
}

TEST_F(TaskScreenTest, LeavingTheListEndsTheReadOfItsLaterPagesToo)
{
    // A list longer than a page: the first page comes, the second never ends;
    // it is read for the screen as the first was, so it ends with it.
    for (int i = 0; i < TaskService::listPageSize; ++i)
        serverTasks.append(test::taskRecord(QStringLiteral("t%1").arg(i), QStringLiteral("任务%1").arg(i)));
    open();
    const QStringList shown = titlesOf(stores->tasks().tasks());
    HeldReply never;
    // A full page of tasks, which makes the reader ask for a second one; with one task fewer it
    // would stop here.
    const QByteArray firstPage = toJsonBytes(serverTasks);
    // The handler has its own copy of `never`, and the test asks the original how many requests
    // wait, so the copies share that count.
    ctx.server.onHandler("GET", "/tasks/", [firstPage, never](const RestRequest &request) {
        return request.queryValue(QStringLiteral("skip")) == QStringLiteral("0") ? RestReply::json(200, firstPage)
                                                                                 : never.reply();
    });
    nav->push(new TaskScreen(*stores));
    // One waiting request means that the first page was answered and the second asked for, which
    // is the moment this test needs.
    ASSERT_TRUE(test::spinUntil([&] { return never.waiting() == 1; }));
    nav->pop();
    // The count falls to 0 only when the read gives up its request, as the server itself never
    // answers it.
    ASSERT_TRUE(test::spinUntil([&] { return never.waiting() == 0; })) << "the second page outlived its screen";
    ASSERT_TRUE(test::settle());
    EXPECT_FALSE(stores->tasks().isLoading());
    EXPECT_FALSE(stores->tasks().isOffline());
    // The first page had arrived in full, yet the store must not be left with a list that was only
    // partly read.
    EXPECT_EQ(titlesOf(stores->tasks().tasks()), shown);
}

// A task saved here while the server was down, newer than every task of the
// second page and older than every one of the first: it falls between two
// pages, and shows once, where the order puts it.
TEST_F(TaskScreenTest, ATaskSavedHereBetweenTwoPagesShowsOnce)
{
    QJsonArray served;
    // The first 200 are made in 2099 and the last 50 in 2000, each one second older than the one
    // before, so the list is newest first, as the order requires. A task made now falls after the
    // first page and before the second.
    for (int i = 0; i < TaskService::listPageSize + 50; ++i) {
        const bool firstPage = i < TaskService::listPageSize;
        const QString at =
            QDateTime(QDate(firstPage ? 2099 : 2000, 1, 1), QTime(0, 0)).addSecs(-i).toString(Qt::ISODate);
        served.append(
            test::taskRecord(QStringLiteral("t%1").arg(i), QStringLiteral("任务%1").arg(i), {{"created_at", at}}));
    }
    open();
    ctx.server.on("POST", "/tasks/", RestReply{.drop = true});
    NewTask fresh;
    fresh.title = QStringLiteral("离线新建");
    // Saved while the server's list is still empty and its POST is dropped, so this task exists
    // only in the cache when the pages are read.
    ASSERT_TRUE(test::await(stores->tasks().addTask(fresh)));
    ctx.server.onHandler("GET", "/tasks/", [served](const RestRequest &request) {
        const qsizetype skip = request.queryValue(QStringLiteral("skip")).toInt();
        const qsizetype limit = request.queryValue(QStringLiteral("limit")).toInt();
        QJsonArray page;
        for (qsizetype i = skip; i < std::min(served.size(), skip + limit); ++i)
            page.append(served.at(i));
        return RestReply::json(200, toJsonBytes(page));
    });
    const int loads = taskLoads();
    screen->_loadTasks();
    // 250 tasks take two requests, 200 and then 50, and the short second page ends the read.
    waitForLoads(loads + 2);

    const QStringList titles = titlesOf(stores->tasks().tasks());
    // The 250 of the server and the one saved here. If it were added to each page, the size and
    // the count below would both be one too high.
    EXPECT_EQ(titles.size(), TaskService::listPageSize + 51);
    EXPECT_EQ(titles.count(QStringLiteral("离线新建")), 1);
    // Counted from 0, the first page fills 0 to 199, so the saved task stands at 200, directly
    // before the first task of 2000.
    EXPECT_EQ(titles.indexOf(QStringLiteral("离线新建")), TaskService::listPageSize);
}

// Tasks due the same day stand as the server lists them, newest made first,
// whether the list came from the server or, offline, from the cache: a task
// made since the last read is first in both, not last offline.
TEST_F(TaskScreenTest, TasksOfOneDayStandInTheSameOrderOnlineAndOffline)
{
    // Priority and due date are the same for all three, so their urgency is equal and only the
    // time of creation is left to order them.
    const auto sameDay = [](const char *id, const char *title, const char *made) {
        return test::taskRecord(id, title, {{"priority", "medium"}, {"end_date", day(2)}, {"created_at", made}});
    };
    serverTasks = {sameDay("b", "乙", "2026-03-02T08:00:00"), sameDay("a", "甲", "2026-03-01T08:00:00")};
    open();
    // The server gives the new task the latest creation time of the three, and this value also has
    // to reach the cache for the offline order to match.
    ctx.server.onJson("POST", "/tasks/", 201, sameDay("c", "丙", "2026-03-10T09:00:00"));
    NewTask fresh;
    fresh.title = QStringLiteral("丙");
    fresh.priority = QStringLiteral("medium");
    fresh.endDate = QDateTime(kNow.date().addDays(2), QTime(0, 0));
    ASSERT_TRUE(test::await(stores->tasks().addTask(fresh)));
    ASSERT_TRUE(test::settle());
    // The newest first. This is checked online and then reused unchanged for the offline list, so
    // a difference between the two orders cannot pass.
    const QStringList online{"丙", "乙", "甲"};
    ASSERT_EQ(titlesOf(screen->shownTasks()), online);

    // From here the list can come only from the cache, which has the two tasks read earlier and
    // the one added since.
    ctx.server.on("GET", "/tasks/", RestReply{.drop = true});
    const int loads = taskLoads();
    screen->_loadTasks();
    waitForLoads(loads + 1);
    ASSERT_TRUE(stores->tasks().isOffline());
    EXPECT_EQ(titlesOf(screen->shownTasks()), online);
}

// A write the cache takes because the server cannot be reached leaves the
// list offline: the banner stays until a read reaches the server again.
TEST_F(TaskScreenTest, TheOfflineBannerStaysAfterAWriteWhileTheServerIsDown)
{
    serverTasks = {test::taskRecord("t1", "周报"), test::taskRecord("t2", "月报"), test::taskRecord("t3", "年报")};
    open();
    ctx.server.on("GET", "/tasks/", RestReply{.drop = true});
    ctx.server.on("POST", "/tasks/", RestReply{.drop = true});
    ctx.server.on("PUT", "/tasks/*", RestReply{.drop = true});
    ctx.server.on("DELETE", "/tasks/*", RestReply{.drop = true});
    const int reads = taskLoads();
    screen->_loadTasks();
    waitForLoads(reads + 1);
    ASSERT_TRUE(test::spinUntil([&] { return banner()->isVisible(); }));

    // A task that is not found reads as cancelled, a status that no task has in this test, so it
    // cannot be taken for the completed one that is waited for.
    const auto statusOf = [&](const QString &id) {
        for (const Task &t : stores->tasks().tasks())
            if (t.id() == id)
                return t.status();
        return TaskStatus::cancelled;
    };
    // Each write, through the list or the store; true once it has ended.
    // The tick's write and the list read it starts both end before the banner is looked at.
    const auto tick = [&] {
        // The numbers are taken before the click, and all four conditions have to hold: the status
        // has changed, the PUT was tried, the reload has started and the store is idle. Stopping
        // sooner could check the banner while one of the two requests was still under way.
        const qsizetype puts = ctx.server.requestsTo("PUT", "/tasks/*").size();
        const int reads = taskLoads();
        clickTick(QStringLiteral("t1"));
        return test::spinUntil([&] {
            return statusOf(QStringLiteral("t1")) == TaskStatus::completed
                && ctx.server.requestsTo("PUT", "/tasks/*").size() > puts && taskLoads() > reads
                && !stores->tasks().isLoading();
        });
    };
    const auto edit = [&] {
        TaskChanges changes;
        changes.title = QStringLiteral("月报（改）");
        return test::await(stores->tasks().updateTask(QStringLiteral("t2"), std::nullopt, changes));
    };
    const auto remove = [&] { return test::await(stores->tasks().deleteTask(QStringLiteral("t3"))); };
    const auto add = [&] {
        NewTask fresh;
        fresh.title = QStringLiteral("离线新建");
        return test::await(stores->tasks().addTask(fresh));
    };
    // The state is checked after every write and not just at the end, so a single kind of write
    // that ends the offline state is found and named.
    EXPECT_TRUE(test::staysOfflineAfterEach(
        {{"tick", tick}, {"edit", edit}, {"delete", remove}, {"add", add}}, [&] { return stores->tasks().isOffline(); },
        banner()));
    // The server answers again: a read ends the offline state.
    ctx.server.onJson("GET", "/tasks/", 200, QJsonArray{test::taskRecord("t1", "周报")});
    const int loads = taskLoads();
    banner()->refreshButton()->click();
    waitForLoads(loads + 1);
    EXPECT_FALSE(banner()->isVisible());
}

// Scrolled to its end, the list shows its last card whole, its tick box clear
// of the add button that floats over the list's lower edge.
TEST_F(TaskScreenTest, TheLastCardsTickBoxCanBeScrolledClearOfTheAddButton)
{
    // The due dates run from today to 19 days ahead, one per task, so the order is fixed and the
    // last row is known. Twenty cards are more than the window can hold, so the list has to
    // scroll.
    for (int i = 0; i < 20; ++i)
        serverTasks.append(test::taskRecord(QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0')),
                                            QStringLiteral("任务 %1").arg(i), {{"end_date", day(i)}}));
    // A narrow window, in which the cards reach under the add button.
    open(true, 480);
    ASSERT_EQ(screen->shownTasks().size(), 20);
    auto *fab = screen->findChild<FloatingActionButton *>(QStringLiteral("addTaskButton"));
    // Runs before the tick box is measured, because its place depends on the list standing at its
    // end.
    ASSERT_TRUE(test::lastRowEndsClearOf(list(), fab));
    const QRect tick = screen->tickRectFor(screen->shownTasks().last().id());
    ASSERT_FALSE(tick.isEmpty());
    // The tick rectangle is in viewport coordinates and the button's geometry in those of its
    // parent, so the former is mapped to the screen before the two are compared.
    EXPECT_FALSE(QRect(list()->viewport()->mapTo(screen, tick.topLeft()), tick.size()).intersects(fab->geometry()));
}
