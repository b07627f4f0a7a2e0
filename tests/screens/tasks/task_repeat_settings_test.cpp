/*
 * Checks the repeat and reminder parts of the task form, first as plain state and then through
 * their widgets. The state tests feed stored task JSON into a TaskRepeatState and read back its
 * labels, calendar fields and encoded reminders, with no window open. The widget tests stand a
 * settings section on the navigator's current page, click its fields and answer the sheet or
 * dialog that opens over it. A section writes each choice into the state object it was given, so
 * the tests wait for the sheet to be destroyed before they read the state or the field's text.
 */
#include "providers/app_stores.h"
#include "providers/task_provider.h"
#include "screens/tasks/task_reminder_settings.h"
#include "screens/tasks/task_repeat_settings.h"
#include "screens/tasks/task_repeat_state.h"
#include "widgets/option_sheet.h"
#include "widgets/select_field.h"
#include "widgets/time_picker_dialog.h"

#include "support/async_test.h"
#include "support/screen_fixture.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

TEST(TaskRepeatState, StoredRepetitionsReadAsTheFormShowsThem)
{
    // Pattern names match in any case, and an interval may be a number or numeric text; "x" falls
    // back to 1. A weekly task reads as seven days even with an interval of 2, and an unknown
    // pattern reads as no repeat although is_recurring is true. 8 and 15 are the lunar defaults:
    // the last row takes month 1 but keeps day 15, because "x" is no day.
    const struct {
        QJsonObject task;
        const char *label;
        const char *calendar;
        int lunarMonth, lunarDay;
        const char *solarDate;
        bool preview;
    } cases[] = {
        {{{"recurrence_pattern", "weekly"}, {"recurrence_interval", 2}}, "每7日", "solar", 8, 15, "", false},
        {{{"recurrence_pattern", "DAILY"}, {"recurrence_interval", "3"}}, "每3日", "solar", 8, 15, "", false},
        {{{"recurrence_pattern", "monthly"}, {"recurrence_interval", "x"}}, "每1月", "solar", 8, 15, "", false},
        {{{"recurrence_pattern", "hourly"}, {"is_recurring", true}}, "不重复", "solar", 8, 15, "", false},
        {{{"recurrence_pattern", "yearly"}}, "纪念日（每年）", "solar", 8, 15, "2025-06-18", false},
        {{{"recurrence_pattern", "yearly"}, {"calendar_type", "LUNAR"}, {"lunar_month", 1}, {"lunar_day", "x"}},
         "纪念日（每年）",
         "lunar",
         1,
         15,
         "",
         true},
    };
    for (const auto &c : cases) {
        TaskRepeatState state;
        // The second argument becomes the memorial date only for the solar yearly row. The lunar
        // row leaves that date empty and is the one row where loadRepeat returns true.
        EXPECT_EQ(state.loadRepeat(Task(c.task), QStringLiteral("2025-06-18")), c.preview) << c.label;
        EXPECT_EQ(state.repeatLabel(), QString::fromUtf8(c.label));
        EXPECT_EQ(state.calendarType, QString::fromUtf8(c.calendar));
        EXPECT_EQ(state.lunarMonth, c.lunarMonth);
        EXPECT_EQ(state.lunarDay, c.lunarDay);
        EXPECT_EQ(state.memorialSolarDate, QString::fromUtf8(c.solarDate));
    }
}

TEST(TaskRepeatState, StoredRemindersAndTheirEncodings)
{
    // A "time" reminder stored without its time keeps the default 09:00, and the due date is
    // supplied only when the reminder is built.
    TaskRepeatState timed;
    timed.loadReminder(Task(QJsonObject{{"reminder", QJsonObject{{"type", "time"}}}}));
    EXPECT_TRUE(timed.reminderEnabled);
    EXPECT_EQ(timed.reminderTime, "09:00");
    EXPECT_EQ(timed.buildReminder("2025-03-05"), TaskReminderSetting::onDueDay("09:00", "2025-03-05"));

    // A "before" reminder belongs to anniversaries. Its 7 days and 20:30 are kept on loading, but
    // buildReminder gives nothing until repeatType is "memorial".
    TaskRepeatState before;
    before.loadReminder(
        Task(QJsonObject{{"reminder", QJsonObject{{"type", "before"}, {"value", "7"}, {"time", "20:30"}}}}));
    EXPECT_FALSE(before.reminderEnabled);
    EXPECT_EQ(before.buildReminder("2025-03-05"), std::nullopt);
    before.repeatType = "memorial";
    EXPECT_EQ(before.buildReminder("2025-03-05"), TaskReminderSetting::before(7, "20:30"));

    // A reminder that is not an object, or is of an unknown type, changes nothing, so the 10:00 in
    // the second one is not taken over.
    TaskRepeatState untouched;
    untouched.loadReminder(Task(QJsonObject{{"reminder", "09:00"}}));
    untouched.loadReminder(Task(QJsonObject{{"reminder", QJsonObject{{"type", "other"}, {"time", "10:00"}}}}));
    EXPECT_FALSE(untouched.reminderEnabled);
    EXPECT_EQ(untouched.reminderTime, "09:00");
}

TEST(TaskRepeatState, IntervalsAndTimesFallBackToTheirDefaults)
{
    // An interval must be a whole number of at least 1 once the spaces around it are trimmed;
    // "2.5" is not rounded but replaced by 1.
    for (const char *text : {"0", "-3", "abc", "", " 2.5"})
        EXPECT_EQ(TaskRepeatState::parseInterval(QString::fromUtf8(text)), 1) << text;
    EXPECT_EQ(TaskRepeatState::parseInterval(" 12 "), 12);

    // Hour and minute fall back separately: "x:30" keeps its 30 and takes hour 9, while "18:xx"
    // keeps its 18 and takes minute 0.
    EXPECT_EQ(TaskRepeatState::parseTime(""), QTime(9, 0));
    EXPECT_EQ(TaskRepeatState::parseTime("7:5"), QTime(7, 5));
    EXPECT_EQ(TaskRepeatState::parseTime("x:30"), QTime(9, 30));
    EXPECT_EQ(TaskRepeatState::parseTime("18"), QTime(18, 0));
    EXPECT_EQ(TaskRepeatState::parseTime("18:xx"), QTime(18, 0));
    EXPECT_EQ(TaskRepeatState::formatTime(QTime(7, 5)), "07:05");
    EXPECT_EQ(TaskRepeatState::remindDaysLabel(0), "当天");
    EXPECT_EQ(TaskRepeatState::remindDaysLabel(3), "提前 3 天");
}

// The sections stand on the navigator's page; their sheets open over the navigator.
class ReminderSettingsTest : public ScreenFixture {
protected:
    // Must run before a test asks for nav->currentPage(), which parents the sections.
    void SetUp() override { showNavigator(480, 800); }
    // Polls the navigator's children, since a sheet may appear some turns after the click. The
    // result is null when none shows in time, so callers assert on it before use.
    template <typename T>
    T *visible()
    {
        T *found = nullptr;
        test::spinUntil([&] {
            for (T *w : nav->findChildren<T *>())
                if (w->isVisible())
                    found = w;
            return found != nullptr;
        });
        return found;
    }
};

TEST_F(ReminderSettingsTest, TheSwitchGatesTheTimePickerOfAnOrdinaryTask)
{
    TaskRepeatState state;
    auto *section = new TaskReminderSettings(state, nav->currentPage());
    section->show();
    EXPECT_EQ(section->reminderField()->value(), QStringLiteral("不提醒"));
    section->reminderField()->click();
    // Settling first gives a dialog that opens late the chance to show up and fail the next check.
    EXPECT_TRUE(test::settle());
    EXPECT_TRUE(nav->findChildren<TimePickerDialog *>().isEmpty());

    section->reminderSwitch()->click();
    EXPECT_TRUE(state.reminderEnabled);
    EXPECT_EQ(section->reminderField()->value(), QStringLiteral("09:00"));
    section->reminderField()->click();
    TimePickerDialog *dialog = visible<TimePickerDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->selectedTime(), QTime(9, 0));
    // The pointer turns null when the dialog is destroyed, which is the sign that its answer has
    // been delivered.
    QPointer<TimePickerDialog> gone(dialog);
    dialog->setSelectedTime(QTime(7, 5));
    dialog->confirmButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return gone.isNull(); }));
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(state.reminderTime, QStringLiteral("07:05"));
    EXPECT_EQ(section->reminderField()->value(), QStringLiteral("07:05"));
}

TEST_F(ReminderSettingsTest, AnAnniversaryOffersThirtyOneDaysAhead)
{
    TaskRepeatState state;
    state.repeatType = "memorial";
    auto *section = new TaskReminderSettings(state, nav->currentPage());
    section->show();
    EXPECT_FALSE(section->reminderField()->isVisible());
    EXPECT_EQ(section->remindDaysField()->value(), QStringLiteral("提前 3 天"));
    section->remindDaysField()->click();
    OptionSheet *sheet = visible<OptionSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("提前提醒天数"));
    // A row's index is its number of days ahead, 0 to 30, so the default of 3 days is row 3 and
    // the same-day choice is row 0.
    ASSERT_EQ(sheet->rows().size(), 31);
    EXPECT_TRUE(sheet->rows().at(3)->isSelected());
    EXPECT_EQ(sheet->rows().at(0)->text(), QStringLiteral("当天"));
    QPointer<OptionSheet> gone(sheet);
    QTest::mouseClick(sheet->rows().at(0), Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return gone.isNull(); }));
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(state.memorialRemindDays, 0);
    EXPECT_EQ(section->remindDaysField()->value(), QStringLiteral("当天"));
}

TEST_F(ReminderSettingsTest, TheRepeatSectionShowsTheIntervalForDaysAndMonths)
{
    TaskProvider &tasks = signIn().tasks();
    TaskRepeatState state;
    auto *section = new TaskRepeatSettings(state, tasks, nav->currentPage());
    section->show();
    EXPECT_FALSE(section->intervalEdit()->isVisible());
    section->repeatField()->click();
    OptionSheet *sheet = visible<OptionSheet>();
    ASSERT_NE(sheet, nullptr);
    QStringList labels;
    for (OptionRow *row : sheet->rows())
        labels << row->text();
    EXPECT_EQ(labels, (QStringList{"不重复", "每 N 日", "每 N 月", "纪念日（每年）"}));
    QPointer<OptionSheet> gone(sheet);
    // Row 2 is the monthly choice, one of the kinds that need a number, so the hidden interval box
    // has to appear.
    QTest::mouseClick(sheet->rows().at(2), Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return gone.isNull(); }));
    EXPECT_TRUE(test::settle());
    EXPECT_TRUE(section->intervalEdit()->isVisible());
    section->intervalEdit()->setText(QStringLiteral("4"));
    // QLineEdit::setText emits no editingFinished, so the typed 4 is saved by a direct call;
    // refresh then rebuilds the label from the state.
    section->saveInterval();
    section->refresh();
    EXPECT_EQ(section->repeatField()->value(), QStringLiteral("每4月"));
}

}  // namespace
