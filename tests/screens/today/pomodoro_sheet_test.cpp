/*
 * Tests the pomodoro countdown sheet, the picker that chooses a task for it and the dialog that
 * holds either one. Countdown tests advance a sheet through direct ticks or through the fake timer
 * source, then read the ring, labels and buttons. Picker tests build quadrants from JSON, group
 * them and compare the rows offered. Opening a sheet over the window returns a task that finishes
 * when the dialog closes, so those tests find the dialog, act on it and then await the task.
 * Settling afterwards lets the closed dialog be deleted before another is opened.
 */
#include "app/app_theme.h"
#include "models/task_quadrants.h"
#include "screens/today/pomodoro_dialog.h"
#include "screens/today/pomodoro_sheet.h"
#include "screens/today/pomodoro_task_picker.h"
#include "utils/colors/palette.h"
#include "widgets/cover_modality.h"
#include "widgets/snack_bar_view.h"
#include "widgets/theme/theme.h"
#include "widgets/toast_host.h"

#include "support/app_look.h"
#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/fake_timer_source.h"
#include "support/screen_fixture.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

QString labelText(const QWidget *root, const char *name)
{
    auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    // The marker tells a label that does not exist from one whose text is empty.
    return label ? label->text() : QStringLiteral("<missing>");
}

// Saves a picture of a widget when QUILLMOSS_GRAB_DIR names a folder (for looking at the look).
void grabTo(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUILLMOSS_GRAB_DIR");
    if (dir.isEmpty())
        return;
    EXPECT_TRUE(test::settle());  // let pending layouts settle
    widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The main button's fill as painted: mid-width, above its text.
QColor mainFill(const PomodoroSheet &sheet)
{
    // Grabbing renders the button, so the colour is the one really painted and not a stored
    // property.
    const QImage image = sheet.mainButton()->grab().toImage();
    return image.pixelColor(image.width() / 2, 4);
}

// Calls tick() directly, so the countdown moves by n seconds without the timer source.
void ticks(PomodoroSheet &sheet, int n)
{
    for (int i = 0; i < n; ++i)
        sheet.tick();
}

// Without a status argument the key is left out altogether, which lets the tests cover tasks that
// carry no status.
QJsonObject task(const char *id, const char *title, const QJsonValue &status = QJsonValue::Undefined)
{
    QJsonObject t{{"id", id}, {"title", QString::fromUtf8(title)}};
    if (!status.isUndefined())
        t.insert("status", status);
    return t;
}

// Shared setup for the tests that need a window or a controlled clock. The tests of formatting,
// grouping and picker rows do without it.
class PomodoroTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsEmpty("QUILLMOSS_GRAB_DIR"))
            applyAppTheme(*qApp);
        // Must be installed before a sheet is made or started, so that its countdown runs on fake
        // time and moves only when a test advances it.
        timers = &FakeTimerSource::install();
        window = &showNavigator(800, 640);
    }

    template <typename D>
    D *openDialog() const
    {
        return test::openDialog<D>(window);
    }

    // The window the sheets open over: the fixture's navigator.
    QWidget *window = nullptr;
    // Borrowed from the installed source, not owned here.
    FakeTimerSource *timers = nullptr;
};

}  // namespace

TEST(PomodoroFormat, MinutesAndSecondsWithTwoDigits)
{
    // Minutes are not turned into hours, so 6000 seconds read 100:00. Both parts are padded to two
    // digits: 65 seconds are 1 minute and 5 seconds, shown as 01:05.
    const std::pair<int, const char *> cases[] = {{1500, "25:00"}, {65, "01:05"}, {300, "05:00"},
                                                  {59, "00:59"},   {0, "00:00"},  {6000, "100:00"}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(PomodoroSheet::fmt(seconds), QString::fromLatin1(text)) << seconds;
}

TEST_F(PomodoroTest, StartsAsAPausedFullFocusPhase)
{
    PomodoroSheet sheet(QStringLiteral("写周报"));
    EXPECT_EQ(labelText(&sheet, "pomodoroTitle"), QStringLiteral("专注番茄钟"));
    EXPECT_EQ(labelText(&sheet, "pomodoroTask"), QStringLiteral("当前任务：写周报"));
    EXPECT_EQ(labelText(&sheet, "pomodoroCount"), QStringLiteral("本轮完成 0 个番茄钟"));
    EXPECT_EQ(sheet.ringTime(), QStringLiteral("25:00"));
    EXPECT_EQ(sheet.ringCaption(), QStringLiteral("专注"));
    // Progress is the share of the phase already spent, so a full phase starts at 0 and not at 1.
    EXPECT_DOUBLE_EQ(sheet.ringProgress(), 0.0);
    EXPECT_EQ(sheet.ringColor(), palette::primary.color());
    EXPECT_EQ(sheet.mainButton()->text(), QStringLiteral("开始"));
    EXPECT_EQ(sheet.resetButton()->toolTip(), QStringLiteral("重置"));
    EXPECT_EQ(sheet.finishButton()->toolTip(), QStringLiteral("结束本轮"));
    EXPECT_FALSE(sheet.isRunning());
}

TEST_F(PomodoroTest, AFinishedFocusPhaseCountsAndWaitsAtAPausedBreak)
{
    // Stays in scope for the whole test, because mainFill() reads painted colours that depend on
    // the look in force.
    const test::AppLook look;
    PomodoroSheet sheet(QStringLiteral("写周报"));
    EXPECT_EQ(mainFill(sheet), palette::primary.color());
    QStringList messages;
    QObject::connect(&sheet, &PomodoroSheet::phaseMessage, [&](const QString &m) { messages << m; });
    sheet.mainButton()->click();
    EXPECT_EQ(sheet.mainButton()->text(), QStringLiteral("暂停"));
    // 750 of the 1500 seconds leave 12:30 and put the ring at 0.5.
    ticks(sheet, 750);
    EXPECT_EQ(sheet.ringTime(), QStringLiteral("12:30"));
    EXPECT_DOUBLE_EQ(sheet.ringProgress(), 0.5);
    // The 1500th tick ends the focus phase: the count rises, the message is sent and the break is
    // set up, all within that tick.
    ticks(sheet, 750);

    EXPECT_EQ(messages, QStringList{QStringLiteral("恭喜完成 1 个番茄钟，休息一下吧")});
    EXPECT_EQ(labelText(&sheet, "pomodoroCount"), QStringLiteral("本轮完成 1 个番茄钟"));
    EXPECT_EQ(labelText(&sheet, "pomodoroTitle"), QStringLiteral("休息时间"));
    EXPECT_EQ(sheet.ringTime(), QStringLiteral("05:00"));
    EXPECT_EQ(sheet.ringCaption(), QStringLiteral("休息"));
    EXPECT_DOUBLE_EQ(sheet.ringProgress(), 0.0);
    EXPECT_EQ(sheet.ringColor(), palette::success.color());
    EXPECT_EQ(mainFill(sheet), palette::success.color()) << "the main button takes the phase's colour";
    EXPECT_EQ(sheet.mainButton()->text(), QStringLiteral("开始"));
    EXPECT_FALSE(sheet.isRunning());

    // The break runs only after 开始, and its end returns to a paused focus phase.
    sheet.mainButton()->click();
    // 60 of the 300 break seconds leave 04:00, and 60 / 300 gives a progress of 0.2.
    ticks(sheet, 60);
    EXPECT_EQ(sheet.ringTime(), QStringLiteral("04:00"));
    EXPECT_DOUBLE_EQ(sheet.ringProgress(), 0.2);
    // 60 + 240 makes the full 300, so the last of these ticks ends the break.
    ticks(sheet, 240);
    EXPECT_EQ(messages.last(), QStringLiteral("休息结束，开始新的一轮专注！"));
    EXPECT_EQ(sheet.ringTime(), QStringLiteral("25:00"));
    EXPECT_FALSE(sheet.isBreak());
    EXPECT_FALSE(sheet.isRunning());
    EXPECT_EQ(sheet.ringColor(), palette::primary.color());
    EXPECT_EQ(mainFill(sheet), palette::primary.color());
    // The count rises at the end of a focus phase only, so finishing the break leaves it at 1.
    EXPECT_EQ(labelText(&sheet, "pomodoroCount"), QStringLiteral("本轮完成 1 个番茄钟"));
}

TEST_F(PomodoroTest, PausingKeepsTheTimeLeft)
{
    PomodoroSheet sheet(QStringLiteral("读书"));
    sheet.toggle();
    // 50 seconds off 1500 leave 1450, which is 24:10.
    timers->advance(50 * PomodoroSheet::tickIntervalMs);
    sheet.mainButton()->click();  // 暂停 at 24:10
    EXPECT_EQ(sheet.mainButton()->text(), QStringLiteral("开始"));
    timers->advance(30 * PomodoroSheet::tickIntervalMs);
    EXPECT_EQ(sheet.ringTime(), QStringLiteral("24:10")) << "no tick while paused";
    sheet.mainButton()->click();
    timers->advance(PomodoroSheet::tickIntervalMs);
    // 1450 - 1: the 30 intervals that passed during the pause cost nothing, and the countdown goes
    // on from where it stopped.
    EXPECT_EQ(sheet.remainingSeconds(), 1449);
    EXPECT_TRUE(sheet.isRunning());
}

TEST_F(PomodoroTest, TheTimerDrivesAWholePhase)
{
    PomodoroSheet sheet(QStringLiteral("读书"));
    sheet.toggle();
    // 1499 intervals leave one second, so the phase must still be focus. The next interval ends
    // it, which pins the length to exactly 1500 ticks.
    timers->advance((PomodoroSheet::focusSeconds - 1) * PomodoroSheet::tickIntervalMs);
    EXPECT_FALSE(sheet.isBreak());
    timers->advance(PomodoroSheet::tickIntervalMs);
    ASSERT_TRUE(sheet.isBreak());
    EXPECT_EQ(sheet.completedCount(), 1);
    // Time goes on for 30 more intervals, yet the break keeps its full 300 seconds because a new
    // phase starts paused.
    timers->advance(30 * PomodoroSheet::tickIntervalMs);
    EXPECT_EQ(sheet.remainingSeconds(), 300) << "the break waits for 开始";
}

TEST_F(PomodoroTest, ResetDuringTheBreakReturnsToAFullFocusPhase)
{
    // The braces matter: with parentheses around QString() this line would declare a function
    // instead of a sheet.
    PomodoroSheet sheet{QString()};
    sheet.toggle();
    ticks(sheet, 1500);
    // Starts the break, since it waits paused after the focus phase. The reset below therefore
    // hits a running break with 270 seconds left.
    sheet.toggle();
    ticks(sheet, 30);
    sheet.resetButton()->click();
    EXPECT_FALSE(sheet.isBreak());
    EXPECT_FALSE(sheet.isRunning());
    EXPECT_EQ(sheet.ringTime(), QStringLiteral("25:00"));
    EXPECT_EQ(sheet.mainButton()->text(), QStringLiteral("开始"));
    // Reset goes back to the start of a focus phase but keeps the pomodoros already counted in
    // this round.
    EXPECT_EQ(labelText(&sheet, "pomodoroCount"), QStringLiteral("本轮完成 1 个番茄钟"));
    EXPECT_EQ(labelText(&sheet, "pomodoroTask"), QStringLiteral("当前任务："));
}

TEST_F(PomodoroTest, TheSheetOpensOverTheWindowAndShowsPhaseMessagesOnItself)
{
    // The returned task stays unfinished while the sheet is open, so it is kept here and awaited
    // after closing.
    auto task = openPomodoro(window, QStringLiteral("写周报"));
    auto *dialog = openDialog<PomodoroDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(CoverModality::isOpenOver(dialog));
    auto *sheet = qobject_cast<PomodoroSheet *>(dialog->content());
    ASSERT_NE(sheet, nullptr);
    // Maps the bottom edge of the sheet into the dialog. It equals the dialog's height only when
    // no gap is left below.
    EXPECT_EQ(sheet->mapTo(dialog, QPoint(0, sheet->height())).y(), dialog->height())
        << "the sheet stands on the bottom edge";
    grabTo(dialog, QStringLiteral("pomodoro_focus"));

    ToastHost *host = ToastHost::of(sheet);
    ASSERT_NE(host, ToastHost::of(window)) << "bars of the sheet show on the sheet";
    // Recorded on the sheet and not on the window, because the two have different toast hosts.
    recordBars(sheet);
    sheet->toggle();
    ticks(*sheet, 1500);
    ASSERT_EQ(bars, QStringList{QStringLiteral("恭喜完成 1 个番茄钟，休息一下吧")});
    // The bar is still on show here, so its colour and parent can be read from the live view.
    auto *view = qobject_cast<SnackBarView *>(host->currentView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->background(), palette::primary.color());
    EXPECT_EQ(view->parentWidget(), dialog);
    grabTo(dialog, QStringLiteral("pomodoro_break"));

    // Starts the break before closing. On a paused sheet the last check would hold without the
    // close having stopped anything.
    sheet->toggle();
    sheet->closeButton()->click();
    test::await(std::move(task));
    // Read before any settling, which would let the closed dialog be deleted together with its
    // sheet.
    EXPECT_FALSE(sheet->isRunning()) << "closing cancels the countdown";
}

TEST_F(PomodoroTest, EveryWayOfClosingEndsTheSessionAndANewOneStartsAfresh)
{
    // The close button, the finish button, Escape and a click on the dialog near its top left
    // corner, away from the sheet at the bottom.
    const std::function<void(PomodoroDialog *, PomodoroSheet *)> closers[] = {
        [](PomodoroDialog *, PomodoroSheet *s) { s->closeButton()->click(); },
        [](PomodoroDialog *, PomodoroSheet *s) { s->finishButton()->click(); },
        [](PomodoroDialog *d, PomodoroSheet *) { QTest::keyClick(d, Qt::Key_Escape); },
        [](PomodoroDialog *d, PomodoroSheet *) { QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(5, 5)); },
    };
    for (const auto &close : closers) {
        auto task = openPomodoro(window, QStringLiteral("写周报"));
        auto *dialog = openDialog<PomodoroDialog>();
        ASSERT_NE(dialog, nullptr);
        auto *sheet = qobject_cast<PomodoroSheet *>(dialog->content());
        // From the second round on, these two checks show that nothing was carried over from the
        // session before.
        EXPECT_EQ(sheet->ringTime(), QStringLiteral("25:00"));
        EXPECT_EQ(sheet->completedCount(), 0);
        sheet->toggle();
        // 1510 ticks go past the end of the focus phase, so each session closes with a count of 1.
        // The next round would show that count if it were kept.
        ticks(*sheet, 1510);
        close(dialog, sheet);
        test::await(std::move(task));
        // Without this wait the search in the next round could still find the old dialog.
        EXPECT_TRUE(test::settle());  // the closed dialog is deleted
    }
}

TEST(PomodoroTasksOf, ReadsBothEntryFormsAndNothingElse)
{
    // An entry may be a plain array or an object with a tasks array. The others have no tasks, a
    // tasks value that is not an array, or text in place of both.
    const TaskQuadrants quadrants(QJsonObject{
        {"list", QJsonArray{task("a", "甲"), 7}},
        {"object", QJsonObject{{"tasks", QJsonArray{task("b", "乙")}}}},
        {"objectWithoutTasks", QJsonObject{{"count", 0}}},
        {"objectWithOtherTasks", QJsonObject{{"tasks", "b"}}},
        {"text", "important"},
    });
    // The empty id in the list case stands for the number 7, which is kept as a task without
    // fields instead of being skipped. Everything unusable, and a missing key, gives no tasks.
    const struct {
        const char *key;
        QStringList ids;
    } cases[] = {
        {"list", {"a", ""}},  // a non-map element is an empty task
        {"object", {"b"}},   {"objectWithoutTasks", {}}, {"objectWithOtherTasks", {}}, {"text", {}}, {"missing", {}},
    };
    for (const auto &c : cases) {
        QStringList ids;
        for (const Task &t : PomodoroTaskPicker::tasksOf(quadrants, QString::fromLatin1(c.key)))
            ids << t.id();
        EXPECT_EQ(ids, c.ids) << c.key;
    }
    EXPECT_TRUE(PomodoroTaskPicker::tasksOf(std::nullopt, QStringLiteral("list")).isEmpty());
}

TEST(PomodoroPicker, OffersUnfinishedTasksByQuadrantInTheFixedOrder)
{
    // The entries are written in another order than the one expected, so the headings below prove
    // that the picker uses its own.
    const TaskQuadrants quadrants(QJsonObject{
        {"unimportant_not_urgent", QJsonArray{task("d1", "整理照片", "cancelled")}},
        {"important_urgent",
         QJsonObject{{"tasks",
                      QJsonArray{task("a1", "交报告", "completed"), task("a2", "", "pending"), task("a3", "回电话")}}}},
        {"important_not_urgent", QJsonArray{task("b1", "健身", "completed")}},
        {"unimportant_urgent", QJsonArray{task("c1", "取快递", "someday"), task("c2", "订票", "in_progress")}},
    });
    PomodoroTaskPicker picker(PomodoroTaskPicker::groupsOf(quadrants));
    ASSERT_FALSE(picker.isEmpty());
    QStringList headings;
    for (QLabel *l : picker.findChildren<QLabel *>(QStringLiteral("pomodoroGroupHeading")))
        headings << l->text();
    // Three headings for four quadrants: the only task of important_not_urgent is completed, so
    // that group is left out altogether.
    EXPECT_EQ(headings,
              (QStringList{QStringLiteral("🔴 重要且紧急"), QStringLiteral("🟠 紧急不重要"),
                           QStringLiteral("⚪ 不紧急不重要")}));
    EXPECT_EQ(labelText(&picker, "pomodoroPickerTitle"), QStringLiteral("选择任务开始番茄钟"));

    QStringList rows;
    const auto rowWidgets = picker.findChildren<QAbstractButton *>(QStringLiteral("pomodoroTaskRow"));
    for (QAbstractButton *row : rowWidgets)
        rows << row->text();
    // Only the status completed removes a task. A missing status, cancelled or the unknown someday
    // still counts as unfinished, and an empty title is replaced by a placeholder.
    EXPECT_EQ(rows,
              (QStringList{QStringLiteral("未命名任务"), QStringLiteral("回电话"), QStringLiteral("取快递"),
                           QStringLiteral("订票"), QStringLiteral("整理照片")}));

    std::optional<Task> chosen;
    QObject::connect(&picker, &PomodoroTaskPicker::selected, [&](const Task &t) { chosen = t; });
    // Row indexes run on across the groups: a2, a3, c1, c2, d1. Index 3 is therefore c2, the
    // second task of its quadrant.
    rowWidgets[3]->click();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id(), QStringLiteral("c2"));
}

TEST(PomodoroPicker, SaysSoWhenNothingIsLeftToFocusOn)
{
    const TaskQuadrants allDone(QJsonObject{{"important_urgent", QJsonArray{task("a1", "交报告", "completed")}}});
    // Three ways to have nothing to offer: no quadrants at all, quadrants without entries, and
    // entries whose tasks are all completed. All three must give the same hint and no rows.
    for (const auto &quadrants : {std::optional<TaskQuadrants>(), std::optional<TaskQuadrants>(TaskQuadrants()),
                                  std::optional<TaskQuadrants>(allDone)}) {
        PomodoroTaskPicker picker(PomodoroTaskPicker::groupsOf(quadrants));
        EXPECT_TRUE(picker.isEmpty());
        EXPECT_EQ(labelText(&picker, "pomodoroPickerEmpty"), QStringLiteral("当前没有未完成的任务"));
        EXPECT_TRUE(picker.findChildren<QAbstractButton *>(QStringLiteral("pomodoroTaskRow")).isEmpty());
    }
}

TEST_F(PomodoroTest, ThePickerSheetResolvesWithTheChosenTaskOrNone)
{
    const TaskQuadrants quadrants(
        QJsonObject{{"important_urgent", QJsonArray{task("a1", "交报告"), task("a2", "回电话")}}});

    // Resolves with the chosen task, or with none if the sheet is dismissed, so it is awaited only
    // after the click further down.
    auto chosen = showPomodoroTaskPicker(window, PomodoroTaskPicker::groupsOf(quadrants));
    auto *dialog = openDialog<PomodoroDialog>();
    ASSERT_NE(dialog, nullptr);
    auto *picker = qobject_cast<PomodoroTaskPicker *>(dialog->content());
    ASSERT_NE(picker, nullptr);
    // The picker opens at 0.4 of the dialog's height, rounded to whole pixels.
    EXPECT_EQ(picker->height(), qRound(dialog->height() * 0.4));
    grabTo(dialog, QStringLiteral("pomodoro_picker"));
    // The fraction is clamped to the range 0.2 to 0.7, so 0.95 becomes 0.7 and 0.05 becomes 0.2.
    picker->setHeightFraction(0.95);
    EXPECT_DOUBLE_EQ(picker->heightFraction(), 0.7);
    picker->setHeightFraction(0.05);
    EXPECT_DOUBLE_EQ(picker->heightFraction(), 0.2);
    // Picks the second row, so that a picker which always returned its first task would be
    // noticed.
    picker->findChildren<QAbstractButton *>(QStringLiteral("pomodoroTaskRow"))[1]->click();
    // From here on the name task means this result and hides the helper function that builds JSON
    // tasks.
    const std::optional<Task> task = test::await(std::move(chosen));
    ASSERT_TRUE(task);
    EXPECT_EQ(task->title(), QStringLiteral("回电话"));
    // Lets the first dialog go before the loop below opens and looks up new ones.
    EXPECT_TRUE(test::settle());

    const std::function<void(PomodoroDialog *)> dismissals[] = {
        [](PomodoroDialog *d) { d->findChild<QPushButton *>(QStringLiteral("pomodoroPickerClose"))->click(); },
        [](PomodoroDialog *d) { QTest::keyClick(d, Qt::Key_Escape); },
    };
    for (const auto &dismiss : dismissals) {
        auto none = showPomodoroTaskPicker(window, PomodoroTaskPicker::groupsOf(quadrants));
        auto *d = openDialog<PomodoroDialog>();
        ASSERT_NE(d, nullptr);
        dismiss(d);
        // Both ways of dismissing must still finish the task, with an empty result. If the task
        // never finished, whoever awaits it would stay stuck.
        EXPECT_FALSE(test::await(std::move(none)));
        EXPECT_TRUE(test::settle());
    }
}

TEST_F(PomodoroTest, DraggingThePickerHeaderResizesTheSheet)
{
    const TaskQuadrants quadrants(QJsonObject{{"important_urgent", QJsonArray{task("a1", "交报告")}}});
    auto chosen = showPomodoroTaskPicker(window, PomodoroTaskPicker::groupsOf(quadrants));
    auto *dialog = openDialog<PomodoroDialog>();
    ASSERT_NE(dialog, nullptr);
    auto *picker = qobject_cast<PomodoroTaskPicker *>(dialog->content());
    auto *header = picker->findChild<QWidget *>(QStringLiteral("pomodoroPickerHeader"));
    ASSERT_NE(header, nullptr);
    // Whole pixels, so the step can fall slightly short of a tenth. The tolerance of 0.01 below
    // covers that.
    const int step = dialog->height() / 10;
    // Positions are relative to the header, and a smaller y lies higher. Moving from 10 to 10 -
    // step drags upwards and makes the sheet taller, from 0.4 to about 0.5.
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(40, 10));
    QTest::mouseMove(header, QPoint(40, 10 - step));
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(40, 10 - step));
    EXPECT_NEAR(picker->heightFraction(), 0.5, 0.01) << "dragged up by a tenth of the height";
    // Closes the picker so that its task can be awaited. The drag itself chose nothing, so the
    // result is empty.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(test::await(std::move(chosen)));
}
