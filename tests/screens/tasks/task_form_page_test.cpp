/*
 * Drives the task form through its own widgets and checks both what the user sees and the JSON
 * sent to a fake server. A test opens a form with open(), changes it through the picker helpers or
 * the fields, presses the button with save() and reads the request back with lastBody(). The
 * fixture holds one page at a time, and opening another deletes it, so sheet pointers from before
 * are then dead. Pickers open and close asynchronously, so the helpers spin the event loop until a
 * dialog has appeared and again until it is gone.
 */
#include "providers/app_stores.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "screens/tasks/task_form_page.h"
#include "screens/tasks/task_form_sheet.h"
#include "screens/tasks/task_form_styles.h"
#include "screens/tasks/task_memorial_date_inputs.h"
#include "screens/tasks/task_reminder_settings.h"
#include "screens/tasks/task_repeat_settings.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/person_service.h"
#include "services/task_service.h"
#include "widgets/async_submit_button.h"
#include "widgets/chip_row.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/option_sheet.h"
#include "widgets/segmented_choice.h"
#include "widgets/select_field.h"
#include "widgets/text_form_field.h"
#include "widgets/type_field.h"

#include "support/async_test.h"
#include "support/person_records.h"
#include "support/qt_printers.h"
#include "support/screen_fixture.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>

#include <functional>

namespace {

// A day far from the machine's, so a form that read the system's day would show.
const QDateTime kNow(QDate(2031, 5, 20), QTime(10, 0));
// The date part of kNow as the form writes it; change both together. The year 2031 also appears as
// a literal in the check of the lunar request.
const QString kToday = QStringLiteral("2031-05-20");

// Fixture with a signed-in user, a visible window, recorded message bars and default server
// replies. Tests replace a reply when they need a refusal, a delay or a different date.
class TaskFormPageTest : public ScreenFixture {
protected:
    TaskFormPageTest() : ScreenFixture(kNow)
    {
        signIn();
        // The window is shown before a page is put in it, because isVisible() on a child is true
        // only when its ancestors are visible, and visible() relies on that.
        window.resize(480, 900);
        window.show();
        // The messages shown in this window end up in bars, which the tests read to check the text
        // of a success or a refusal.
        recordBars(&window);
        // Default replies, so that a save succeeds unless a test says otherwise. The PUT reply
        // names t1 whichever task was sent, so tests check the request and not the returned
        // record.
        ctx.server.onJson("POST", "/tasks/", 200, QJsonObject{{"id", "new1"}, {"title", "x"}});
        ctx.server.onJson("PUT", "/tasks/*", 200, QJsonObject{{"id", "t1"}, {"user_id", "u1"}, {"title", "x"}});
        ctx.server.onJson("GET", "/tasks/lunar-to-solar*", 200, QJsonObject{{"solar_date", "2026-02-17"}});
    }
    // The destructor body runs before the members and the base class are destroyed, so the page
    // goes while the stores it was built on still exist. Deleting it also takes it out of window's
    // children, so it is not deleted twice.
    ~TaskFormPageTest() override { delete page; }

    // Replaces the current page by a new one and returns its sheet. Without a task the form
    // creates one; with a task it edits that one. The sheet belongs to the page and is valid until
    // the next open().
    TaskFormSheet *open(std::optional<Task> task = std::nullopt, std::optional<QString> importance = std::nullopt,
                        std::optional<QString> priority = std::nullopt, std::optional<QString> urgency = std::nullopt)
    {
        delete page;
        page = new TaskFormPage(*stores, std::move(task), importance, priority, urgency, &window);
        // No layout manages the page, so it gets the window's size by hand.
        page->resize(window.size());
        page->show();
        // Only counts and deletes nothing, so the page can still be inspected after it has asked
        // to be closed. The count is not reset by open() and adds up over a whole test.
        QObject::connect(page, &TaskFormPage::closed, [this] { ++closes; });
        return page->sheet();
    }

    // Searches the whole tree below window and skips hidden widgets of the type. It returns null
    // when there is none, which is what the waiting loops poll for.
    template <typename T>
    T *visible()
    {
        for (T *w : window.findChildren<T *>())
            if (w->isVisible())
                return w;
        return nullptr;
    }

    // Chooses an option by its stored value and not by its label, and returns only when the sheet
    // has been destroyed. A value that is not offered fails the test and leaves the sheet open.
    void pickOption(QAbstractButton *field, const QString &value)
    {
        field->click();
        OptionSheet *sheet = nullptr;
        ASSERT_TRUE(test::spinUntil([&] { return (sheet = visible<OptionSheet>()) != nullptr; }));
        for (OptionRow *row : sheet->rows()) {
            if (row->option().value == value) {
                // QPointer turns null when the sheet is deleted. Waiting for that keeps the next
                // visible<OptionSheet>() from finding this one again.
                QPointer<OptionSheet> gone(sheet);
                QTest::mouseClick(row, Qt::LeftButton);
                ASSERT_TRUE(test::spinUntil([&] { return gone.isNull(); }));
                EXPECT_TRUE(test::settle());
                // The rows went with the sheet, so the loop must not go on to another one.
                return;
            }
        }
        FAIL() << "no option " << value.toStdString();
    }

    // Sets the day on the grid directly, so a date in any month can be chosen without paging
    // there, and then confirms. Like pickOption(), it waits until the dialog is destroyed.
    void pickDate(QAbstractButton *field, QDate date)
    {
        field->click();
        DatePickerDialog *dialog = nullptr;
        ASSERT_TRUE(test::spinUntil([&] { return (dialog = visible<DatePickerDialog>()) != nullptr; }));
        QPointer<DatePickerDialog> gone(dialog);
        dialog->grid()->setSelected(date);
        dialog->confirmButton()->click();
        ASSERT_TRUE(test::spinUntil([&] { return gone.isNull(); }));
        EXPECT_TRUE(test::settle());
    }

    // The type is the option's value: none, daily, monthly or memorial in these tests. Memorial
    // has no pattern of its own in the request and is sent as yearly.
    void setRepeat(TaskFormSheet *sheet, const QString &type)
    {
        pickOption(sheet->repeatSettings()->repeatField(), type);
    }

    // Segment 1 is the lunar calendar. Choosing it also requests a preview, and settling lets that
    // reply arrive; a test that holds the reply back must click the segment itself.
    void setCalendar(TaskFormSheet *sheet, int segment)
    {
        sheet->repeatSettings()->memorialInputs()->calendarChoice()->buttons().at(segment)->click();
        EXPECT_TRUE(test::settle());
    }

    // Presses the button and waits until it no longer loads. If the form refuses its input, the
    // button is not loading and the wait ends at once, so this also serves tests that expect no
    // request.
    void save(TaskFormSheet *sheet)
    {
        sheet->saveButton()->click();
        test::spinUntil([&] { return !page->sheet()->saveButton()->isLoading(); });
        EXPECT_TRUE(test::settle());
    }

    // Returns the body of the latest matching request, or an empty object if there was none. A
    // missing key then reads as undefined, which is not equal to JSON null, so comparing with null
    // also proves that the key was sent.
    QJsonObject lastBody(const QByteArray &method, const QString &path)
    {
        const QList<RestRequest> sent = ctx.server.requestsTo(method, path);
        return sent.isEmpty() ? QJsonObject() : FakeServer::jsonBody(sent.last());
    }

    LocalDatabase &db = ctx.database();
    QWidget window;
    // Null until the first open(). The page is a child of window, but open() and the destructor
    // delete it explicitly.
    TaskFormPage *page = nullptr;
    int closes = 0;
};

TEST_F(TaskFormPageTest, PresetsChooseTheQuadrantOfANewTask)
{
    // The quadrants are 0 important and urgent, 1 important only, 2 urgent only, 3 neither. Medium
    // priority appears with both 1 and 2, so importance and urgency decide when given. With
    // priority alone, high leads to 0, while medium or nothing leads to 3.
    const struct {
        std::optional<QString> importance, priority, urgency;
        int quadrant;
    } cases[] = {
        {"important", "high", "urgent", 0},
        {"important", "medium", "not_urgent", 1},
        {"unimportant", "medium", "urgent", 2},
        {"unimportant", "low", "not_urgent", 3},
        {std::nullopt, "high", std::nullopt, 0},
        {std::nullopt, "medium", std::nullopt, 3},
        {std::nullopt, std::nullopt, std::nullopt, 3},
    };
    for (const auto &c : cases) {
        TaskFormSheet *sheet = open(std::nullopt, c.importance, c.priority, c.urgency);
        EXPECT_EQ(sheet->quadrantIndex(), c.quadrant) << c.priority.value_or("-").toStdString();
        EXPECT_EQ(sheet->quadrantField()->value(), QString::number(c.quadrant));
        EXPECT_EQ(page->title(), QStringLiteral("新建任务"));
        // A new task starts and ends on the day of the fixed clock, whatever quadrant was preset.
        EXPECT_EQ(sheet->startDate(), kToday);
        EXPECT_EQ(sheet->endDate(), kToday);
    }

    // An edited task ignores the presets; missing importance and urgency read as 重要不紧急.
    TaskFormSheet *sheet = open(Task(QJsonObject{{"id", "t1"}, {"title", "a"}, {"status", "IN_PROGRESS"}}),
                                QStringLiteral("important"), QStringLiteral("high"), QStringLiteral("urgent"));
    EXPECT_EQ(page->title(), QStringLiteral("编辑任务"));
    EXPECT_EQ(sheet->quadrantIndex(), 1);
    EXPECT_EQ(sheet->statusField()->value(), QStringLiteral("进行中"));
    save(sheet);
    const QJsonObject body = lastBody("PUT", "/tasks/t1");
    EXPECT_EQ(body["importance"], "important");
    EXPECT_EQ(body["urgency"], "not_urgent");
    // The priority follows from quadrant 1 and is medium; the preset high has left no trace.
    EXPECT_EQ(body["priority"], "medium");
    // The stored IN_PROGRESS is recognised in capitals and goes back in lower case.
    EXPECT_EQ(body["status"], "in_progress");
}

TEST_F(TaskFormPageTest, AnEmptyTitleIsRefusedAndSpacesPass)
{
    TaskFormSheet *sheet = open();
    save(sheet);
    // The refusal shows at the field, and no request is made.
    EXPECT_EQ(sheet->titleField()->errorText(), QStringLiteral("请输入标题"));
    EXPECT_EQ(ctx.server.count("POST", "/tasks/"), 0);

    // The same form is used again after the refusal. The three spaces count as a title and are
    // sent untrimmed.
    sheet->titleField()->setText(QStringLiteral("   "));
    save(sheet);
    EXPECT_EQ(ctx.server.count("POST", "/tasks/"), 1);
    EXPECT_EQ(lastBody("POST", "/tasks/")["title"], "   ");
}

TEST_F(TaskFormPageTest, StartAndDueDatesFollowEachOther)
{
    TaskFormSheet *sheet = open();
    // Both dates begin at 2031-05-20. An end of 2025-03-05 lies before that start and pulls it
    // along; the start of 2025-03-01 chosen next lies before the end and leaves it alone.
    pickDate(sheet->endField(), QDate(2025, 3, 5));
    pickDate(sheet->startField(), QDate(2025, 3, 1));
    EXPECT_EQ(sheet->startDate(), QStringLiteral("2025-03-01"));
    EXPECT_EQ(sheet->endDate(), QStringLiteral("2025-03-05"));

    // The new start is later than the end of 2025-03-05, so the end moves up to 2025-03-10.
    pickDate(sheet->startField(), QDate(2025, 3, 10));
    EXPECT_EQ(sheet->startDate(), QStringLiteral("2025-03-10"));
    EXPECT_EQ(sheet->endDate(), QStringLiteral("2025-03-10"));
    // The other direction: an end before the start of 2025-03-10 moves the start back to the same
    // day.
    pickDate(sheet->endField(), QDate(2025, 3, 1));
    EXPECT_EQ(sheet->startDate(), QStringLiteral("2025-03-01"));
    EXPECT_EQ(sheet->endDate(), QStringLiteral("2025-03-01"));
    // The field must show the moved date too, not just the value held by the sheet.
    EXPECT_EQ(sheet->startField()->value(), QStringLiteral("2025-03-01"));

    // Cancelling changes nothing.
    sheet->endField()->click();
    DatePickerDialog *dialog = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (dialog = visible<DatePickerDialog>()) != nullptr; }));
    dialog->cancelButton()->click();
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(sheet->endDate(), QStringLiteral("2025-03-01"));
}

TEST_F(TaskFormPageTest, EachRepetitionSendsItsRowOfTheSaveTable)
{
    // Null is a value that must be present in the body; a key that was not sent reads as undefined
    // and does not match it.
    const QJsonValue null(QJsonValue::Null);
    // A case names the changes made to the form and the keys to compare. Keys not listed in
    // expected are not looked at.
    struct Case {
        const char *name;
        std::function<void(TaskFormSheet *)> setUp;
        QJsonObject expected;
    };
    const QList<Case> cases{
        {"none",
         [](TaskFormSheet *) {},
         {{"is_recurring", false},
          {"recurrence_pattern", null},
          {"recurrence_interval", 1},
          {"calendar_type", "solar"},
          {"lunar_month", null},
          {"lunar_day", null},
          {"start_date", "2025-03-01"},
          {"end_date", "2025-03-05"},
          {"reminder", null}}},
        {"daily",
         [this](TaskFormSheet *s) {
        setRepeat(s, "daily");
        // The spaces around the number are dropped, so this is sent as 3.
        s->repeatSettings()->intervalEdit()->setText(" 3 ");
         },
         {{"is_recurring", true},
          {"recurrence_pattern", "daily"},
          {"recurrence_interval", 3},
          {"calendar_type", "solar"},
          {"start_date", "2025-03-01"},
          {"end_date", "2025-03-05"}}},
        {"monthly bad interval",
         [this](TaskFormSheet *s) {
        setRepeat(s, "monthly");
        // A negative interval is not sent; the request falls back to 1.
        s->repeatSettings()->intervalEdit()->setText("-2");
         },
         {{"is_recurring", true}, {"recurrence_pattern", "monthly"}, {"recurrence_interval", 1}}},
        {"solar anniversary",
         [this](TaskFormSheet *s) {
        // The anniversary's date replaces both dates set by the loop: 2025-03-01 and 2025-03-05
        // each become 2025-06-18. The reminder was not touched and comes out as the anniversary
        // default, three days before at 09:00.
        setRepeat(s, "memorial");
        pickDate(s->repeatSettings()->memorialInputs()->solarTile(), QDate(2025, 6, 18));
         },
         {{"is_recurring", true},
          {"recurrence_pattern", "yearly"},
          {"recurrence_interval", 1},
          {"calendar_type", "solar"},
          {"lunar_month", null},
          {"lunar_day", null},
          {"start_date", "2025-06-18"},
          {"end_date", "2025-06-18"},
          {"reminder", QJsonObject{{"type", "before"}, {"value", 3}, {"unit", "day"}, {"time", "09:00"}}}}},
        {"lunar anniversary",
         [this](TaskFormSheet *s) {
        // Only the day is chosen here, so the expected month 8 is the form's own preset. A new
        // lunar anniversary sends its two dates as null, whereas an edited one leaves the keys
        // out.
        setRepeat(s, "memorial");
        setCalendar(s, 1);
        QComboBox *day = s->repeatSettings()->memorialInputs()->lunarDayField()->comboBox();
        // The list of days starts at index 0, which is day 1.
        day->setCurrentIndex(0);
        // Qt emits activated only for a choice by the user, not for setCurrentIndex(), so the
        // signal is sent by hand to make the form take the day over.
        Q_EMIT day->activated(0);
         },
         {{"is_recurring", true},
          {"recurrence_pattern", "yearly"},
          {"recurrence_interval", 1},
          {"calendar_type", "lunar"},
          {"lunar_month", 8},
          {"lunar_day", 1},
          {"start_date", null},
          {"end_date", null}}},
        {"reminder on",
         [](TaskFormSheet *s) { s->reminderSettings()->reminderSwitch()->click(); },
         {{"reminder", QJsonObject{{"type", "time"}, {"time", "09:00"}, {"date", "2025-03-05"}}}}},
        };
    for (const Case &c : cases) {
        // Otherwise lastBody() could return the request of the case before when this one sends
        // nothing.
        ctx.server.clearRequests();
        TaskFormSheet *sheet = open();
        sheet->titleField()->setText(QStringLiteral("t"));
        // Gives each case the range 2025-03-01 to 2025-03-05 before its own changes, which is
        // where the expected dates come from.
        pickDate(sheet->endField(), QDate(2025, 3, 5));
        pickDate(sheet->startField(), QDate(2025, 3, 1));
        c.setUp(sheet);
        save(sheet);
        const QJsonObject body = lastBody("POST", "/tasks/");
        // An empty body means that nothing was sent; the bars and the anniversary date in the
        // message tell why the form may have refused.
        ASSERT_FALSE(body.isEmpty()) << c.name << " " << bars.join("|").toStdString() << " "
                                     << sheet->repeatState().memorialSolarDate.toStdString();
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it)
            EXPECT_EQ(body.value(it.key()), it.value()) << c.name << " " << it.key().toStdString();
        // value() returns an empty string for an index outside the list, so a case without any bar
        // fails here and does not crash.
        EXPECT_EQ(bars.value(bars.size() - 1), QStringLiteral("任务创建成功")) << c.name;
    }
}

TEST_F(TaskFormPageTest, ASolarAnniversaryWithoutADateIsNotSent)
{
    TaskFormSheet *sheet = open();
    sheet->titleField()->setText(QStringLiteral("生日"));
    setRepeat(sheet, "memorial");
    // An anniversary brings its own date, so the ordinary start and end are hidden and the field
    // for the days of notice appears in exchange.
    EXPECT_FALSE(sheet->findChild<QWidget *>(QStringLiteral("dateSection"))->isVisible());
    EXPECT_TRUE(sheet->reminderSettings()->remindDaysField()->isVisible());
    save(sheet);
    // The form stops before sending, says what is missing and stays open with its input.
    EXPECT_EQ(ctx.server.count("POST", "/tasks/"), 0);
    EXPECT_TRUE(bars.contains(QStringLiteral("请选择纪念日日期")));
    EXPECT_EQ(closes, 0);
}

TEST_F(TaskFormPageTest, StoredRepetitionsOpenAndSaveAsTheyRead)
{
    // Weekly reads as every 7 days.
    TaskFormSheet *sheet = open(Task(QJsonObject{{"id", "t1"},
                                                 {"title", "周报"},
                                                 {"recurrence_pattern", "WEEKLY"},
                                                 {"recurrence_interval", 2},
                                                 {"end_date", "2025-04-02T00:00:00"}}));
    // The stored interval of 2 is not multiplied in: a weekly task opens as every 7 days, not 14,
    // and is saved as daily with interval 7.
    EXPECT_EQ(sheet->repeatSettings()->repeatField()->value(), QStringLiteral("每7日"));
    // The time part of the stored end date is cut off.
    EXPECT_EQ(sheet->endDate(), QStringLiteral("2025-04-02"));
    save(sheet);
    QJsonObject body = lastBody("PUT", "/tasks/t1");
    EXPECT_EQ(body["recurrence_pattern"], "daily");
    EXPECT_EQ(body["recurrence_interval"], 7);

    // A lunar anniversary asks for this year's solar date and sends no dates.
    ctx.server.clearRequests();
    sheet = open(Task(QJsonObject{{"id", "t1"},
                                  {"title", "春节"},
                                  {"recurrence_pattern", "yearly"},
                                  {"calendar_type", "lunar"},
                                  {"lunar_month", 1},
                                  {"lunar_day", 1},
                                  {"reminder", QJsonObject{{"type", "time"}, {"time", "08:00"}}}}));
    QLabel *preview = sheet->repeatSettings()->memorialInputs()->previewLabel();
    // The date arrives by a request the form makes on opening, so the label has to be waited for.
    // The reply is the fixture's default one.
    ASSERT_TRUE(test::spinUntil([&] { return preview->text().contains("2026-02-17"); }));
    EXPECT_EQ(preview->text(), QStringLiteral("对应公历：2026-02-17（每年农历此日提醒）"));
    // first() is allowed here because the preview above cannot appear without a request.
    const RestRequest asked = ctx.server.requestsTo("GET", "/tasks/lunar-to-solar").first();
    EXPECT_EQ(asked.queryValue("month"), "1");
    EXPECT_EQ(asked.queryValue("day"), "1");
    // The year comes from the fixed clock, not from the date in the reply.
    EXPECT_EQ(asked.queryValue("year"), "2031");
    save(sheet);
    body = lastBody("PUT", "/tasks/t1");
    EXPECT_EQ(body["recurrence_pattern"], "yearly");
    EXPECT_EQ(body["calendar_type"], "lunar");
    EXPECT_EQ(body["lunar_month"], 1);
    EXPECT_EQ(body["lunar_day"], 1);
    // contains() is needed here: the keys must be absent from the edit, which is different from
    // being sent as null.
    EXPECT_FALSE(body.contains("start_date"));
    EXPECT_FALSE(body.contains("end_date"));
    // A "time" reminder on an anniversary gives way to the anniversary defaults.
    EXPECT_EQ(body["reminder"],
              QJsonValue(QJsonObject{{"type", "before"}, {"value", 3}, {"unit", "day"}, {"time", "09:00"}}));

    // A "before" reminder on an ordinary task opens switched off and saves none.
    sheet = open(
        Task(QJsonObject{{"id", "t1"}, {"title", "a"}, {"reminder", QJsonObject{{"type", "before"}, {"value", 5}}}}));
    EXPECT_FALSE(sheet->reminderSettings()->reminderSwitch()->isChecked());
    EXPECT_EQ(sheet->reminderSettings()->reminderField()->value(), QStringLiteral("不提醒"));
    save(sheet);
    // Saving the untouched form removes the stored reminder, because the switch was off.
    EXPECT_EQ(lastBody("PUT", "/tasks/t1")["reminder"], QJsonValue(QJsonValue::Null));
}

TEST_F(TaskFormPageTest, AnEditKeepsEveryDecimalOfTheBudget)
{
    TaskFormSheet *sheet = open(Task(QJsonObject{{"id", "t1"}, {"title", "a"}, {"budget_amount", 2.675}}));
    // The third decimal must survive both showing and saving. Formatting to two places would lose
    // it, and the save would then send a changed amount.
    EXPECT_EQ(sheet->budgetField()->text(), QStringLiteral("2.675"));
    save(sheet);
    EXPECT_EQ(lastBody("PUT", "/tasks/t1")["budget_amount"], QJsonValue(2.675));
}

TEST_F(TaskFormPageTest, AnEditThatClearsValuesSendsThemAsNull)
{
    // The second person has an empty name, so the chip for b is expected to show the id instead.
    stores->persons().setAll(
        test::people({QJsonObject{{"id", "a"}, {"name", "阿甲"}}, QJsonObject{{"id", "b"}, {"name", ""}}}));
    TaskFormSheet *sheet = open(Task(QJsonObject{{"id", "t1"},
                                                 {"title", "a"},
                                                 {"description", "旧描述"},
                                                 {"budget_amount", 12.5},
                                                 {"person_id", "a"},
                                                 {"person_ids", QJsonArray{"a", "b"}},
                                                 {"recurrence_pattern", "yearly"},
                                                 {"calendar_type", "lunar"},
                                                 {"lunar_month", 3},
                                                 {"lunar_day", 4},
                                                 {"reminder", QJsonObject{{"type", "before"}, {"value", 2}}}}));
    // A short amount is filled up to two decimals for display, while the longer 2.675 in the test
    // above is left whole.
    EXPECT_EQ(sheet->budgetField()->text(), QStringLiteral("12.50"));
    QStringList labels;
    for (InputChip *chip : sheet->personChips()->chips())
        labels << chip->text();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("阿甲"), QStringLiteral("b")}));

    // Deleting the primary person makes the next one primary.
    Q_EMIT sheet->personChips()->deleteRequested(QStringLiteral("a"));
    EXPECT_EQ(sheet->personId(), QStringLiteral("b"));
    Q_EMIT sheet->personChips()->deleteRequested(QStringLiteral("b"));
    // With the last person gone there is no primary one, and the label for an empty list takes the
    // place of the chips.
    EXPECT_EQ(sheet->personId(), std::nullopt);
    EXPECT_TRUE(sheet->findChild<QLabel *>(QStringLiteral("noPeopleLabel"))->isVisible());

    sheet->descriptionEdit()->clear();
    sheet->budgetField()->setText(QString());
    // Ending the repetition has to undo the whole lunar anniversary: month and day become null,
    // the calendar goes back to solar, and the reminder counted in days before is dropped.
    setRepeat(sheet, "none");
    save(sheet);
    const QJsonObject body = lastBody("PUT", "/tasks/t1");
    const QJsonValue null(QJsonValue::Null);
    EXPECT_EQ(body["description"], null);
    // The notes are sent along with the description, so clearing the one clears the other.
    EXPECT_EQ(body["notes"], null);
    EXPECT_EQ(body["budget_amount"], null);
    EXPECT_EQ(body["person_id"], null);
    // No people is an empty array, while the single person_id is null.
    EXPECT_EQ(body["person_ids"], QJsonValue(QJsonArray()));
    EXPECT_EQ(body["reminder"], null);
    EXPECT_EQ(body["is_recurring"], false);
    EXPECT_EQ(body["recurrence_pattern"], null);
    EXPECT_EQ(body["lunar_month"], null);
    EXPECT_EQ(body["lunar_day"], null);
    EXPECT_EQ(body["calendar_type"], "solar");
    EXPECT_EQ(body["is_all_day"], true);
    EXPECT_EQ(bars.value(bars.size() - 1), QStringLiteral("已保存"));
    // A successful edit asks to be closed once.
    EXPECT_EQ(closes, 1);
}

// Whole bodies: every field the form holds is sent, a cleared one as null
// (the people as []), and the description travels as the notes too.
TEST_F(TaskFormPageTest, AnEditSendsEveryValueOfTheForm)
{
    const QJsonValue null(QJsonValue::Null);
    // The notes differ from the description on purpose of the check: the expected bodies carry the
    // description in both places, which shows that the stored notes are replaced.
    const QJsonObject stored{{"id", "t1"},
                             {"title", "旧标题"},
                             {"description", "旧描述"},
                             {"status", "in_progress"},
                             {"importance", "important"},
                             {"urgency", "urgent"},
                             {"person_id", "a"},
                             {"person_ids", QJsonArray{"a", "b"}},
                             {"budget_amount", 12.5},
                             {"start_date", "2025-03-01"},
                             {"end_date", "2025-03-05T00:00:00"},
                             {"reminder", QJsonObject{{"type", "time"}, {"time", "07:30"}}},
                             {"notes", "旧备注"}};
    // Builds a task from stored with some keys exchanged; insert() overwrites a key that is
    // already there.
    const auto with = [&stored](const QJsonObject &changes) {
        QJsonObject task = stored;
        for (auto it = changes.begin(); it != changes.end(); ++it)
            task.insert(it.key(), it.value());
        return Task(task);
    };
    // What an untouched form sends. Some values are derived: the priority high follows from
    // important and urgent, the end date loses its time, and the reminder gains the end date
    // 2025-03-05 as its date.
    const QJsonObject kept{{"title", "旧标题"},
                           {"description", "旧描述"},
                           {"notes", "旧描述"},
                           {"status", "in_progress"},
                           {"priority", "high"},
                           {"importance", "important"},
                           {"urgency", "urgent"},
                           {"person_id", "a"},
                           {"person_ids", QJsonArray{"a", "b"}},
                           {"budget_amount", 12.5},
                           {"start_date", "2025-03-01"},
                           {"end_date", "2025-03-05"},
                           {"is_all_day", true},
                           {"reminder", QJsonObject{{"type", "time"}, {"time", "07:30"}, {"date", "2025-03-05"}}},
                           {"is_recurring", false},
                           {"recurrence_pattern", null},
                           {"recurrence_interval", 1},
                           {"calendar_type", "solar"},
                           {"lunar_month", null},
                           {"lunar_day", null}};
    // Derives an expected body from kept. Keys in gone are removed altogether, since a null in
    // their place would not match a body that lacks them.
    const auto bodyWith = [&kept](const QJsonObject &changes, const QStringList &gone = {}) {
        QJsonObject body = kept;
        for (auto it = changes.begin(); it != changes.end(); ++it)
            body.insert(it.key(), it.value());
        for (const QString &key : gone)
            body.remove(key);
        return body;
    };
    // The solar anniversary takes the end date 2025-03-05 as its start too, and its reminder of 0
    // days stays 0 instead of falling back to 3, with the unit day added. The lunar one has no
    // reminder stored, so it gets the default of 3 days at 09:00 and loses both dates. A primary
    // person with an empty list is sent back just so.
    const struct {
        const char *name;
        Task task;
        std::function<void(TaskFormSheet *)> edit;
        QJsonObject body;
    } cases[] =
        {
            {"as it was", with({}), [](TaskFormSheet *) {}, kept},
            {"cleared", with({}),
             [](TaskFormSheet *s) {
        s->descriptionEdit()->clear();
        s->budgetField()->setText(QString());
        Q_EMIT s->personChips()->deleteRequested(QStringLiteral("a"));
        Q_EMIT s->personChips()->deleteRequested(QStringLiteral("b"));
        // The stored reminder opens with the switch on, so one click turns it off.
        s->reminderSettings()->reminderSwitch()->click();
             },
             bodyWith({{"description", null},
                       {"notes", null},
                       {"budget_amount", null},
                       {"person_id", null},
                       {"person_ids", QJsonArray()},
                       {"reminder", null}})},
            {"a person without a list", with({{"person_ids", QJsonArray()}}), [](TaskFormSheet *) {},
             bodyWith({{"person_ids", QJsonArray()}})},
            {"daily", with({{"recurrence_pattern", "daily"}, {"recurrence_interval", 3}, {"is_recurring", true}}),
             [](TaskFormSheet *) {},
             bodyWith({{"is_recurring", true}, {"recurrence_pattern", "daily"}, {"recurrence_interval", 3}})},
            {"solar anniversary",
             with({{"recurrence_pattern", "yearly"},
                   {"calendar_type", "solar"},
                   {"reminder", QJsonObject{{"type", "before"}, {"value", 0}, {"time", "08:00"}}}}),
             [](TaskFormSheet *) {},
             bodyWith(
                 {{"is_recurring", true},
                  {"recurrence_pattern", "yearly"},
                  {"start_date", "2025-03-05"},
                  {"reminder", QJsonObject{{"type", "before"}, {"value", 0}, {"unit", "day"}, {"time", "08:00"}}}})},
            {"lunar anniversary",
             with({{"recurrence_pattern", "yearly"},
                   {"calendar_type", "lunar"},
                   {"lunar_month", 12},
                   {"lunar_day", 30},
                   {"reminder", null}}),
             [](TaskFormSheet *) {},
             bodyWith({{"is_recurring", true},
                       {"recurrence_pattern", "yearly"},
                       {"calendar_type", "lunar"},
                       {"lunar_month", 12},
                       {"lunar_day", 30},
                       {"reminder", QJsonObject{{"type", "before"}, {"value", 3}, {"unit", "day"}, {"time", "09:00"}}}},
                      {"start_date", "end_date"})},
    };
    // Both people are in the store before a form opens, so the chips can show names.
    stores->persons().setAll(
        test::people({QJsonObject{{"id", "a"}, {"name", "阿甲"}}, QJsonObject{{"id", "b"}, {"name", "阿乙"}}}));
    for (const auto &c : cases) {
        // Adds the case name to failures, including those raised inside open() and save().
        SCOPED_TRACE(c.name);
        ctx.server.clearRequests();
        TaskFormSheet *sheet = open(c.task);
        c.edit(sheet);
        save(sheet);
        // Compares whole objects, so a key too many fails just like a missing or wrong one.
        EXPECT_EQ(lastBody("PUT", "/tasks/t1"), c.body);
    }
}

TEST_F(TaskFormPageTest, ASecondPressWhileSavingCreatesNoSecondTask)
{
    RestReply slow = RestReply::json(200, R"({"id":"n1","title":"t"})");
    // Long enough for the further presses below to fall into the time when the first request is
    // still unanswered.
    slow.delayMs = 200;
    ctx.server.on("POST", "/tasks/", slow);
    TaskFormSheet *sheet = open();
    sheet->titleField()->setText(QStringLiteral("t"));
    sheet->saveButton()->click();
    // The button must be seen disabled before it is pressed again; otherwise the presses would
    // test nothing.
    EXPECT_TRUE(test::spinUntil([&] { return !sheet->saveButton()->isEnabled(); }));
    // click() does nothing on a disabled button. The line after tries the same slot by name
    // through the meta-object system.
    sheet->saveButton()->click();
    QMetaObject::invokeMethod(sheet->saveButton(), "click");
    // The limit of 3000 ms leaves ample room for the 200 ms delay.
    ASSERT_TRUE(test::spinUntil([&] { return closes == 1; }, 3000));
    // Gives a wrongly sent second request the time to arrive before the requests are counted.
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(ctx.server.count("POST", "/tasks/"), 1);
    // One creation changes the store's data once.
    EXPECT_EQ(stores->tasks().dataVersion(), 1);
}

TEST_F(TaskFormPageTest, AFailedSaveShowsTheStoreTextAndKeepsTheForm)
{
    // The server refuses, and the cache has no row for the task to fall back on.
    ctx.server.onJson("PUT", "/tasks/*", 500, QJsonObject{{"detail", "boom"}});
    TaskFormSheet *sheet = open(Task(QJsonObject{{"id", "missing"}, {"title", "a"}}));
    save(sheet);
    // The request did go out, so the failure comes from the server's answer and not from a check
    // in the form.
    EXPECT_EQ(ctx.server.count("PUT", "/tasks/missing"), 1);
    EXPECT_TRUE(bars.contains(TaskProvider::updateFailedText)) << bars.join("|").toStdString();
    EXPECT_FALSE(bars.contains(QStringLiteral("已保存")));
    EXPECT_EQ(closes, 0);
    // The button has to come back so that the user can try again with the input still in place.
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
}

TEST_F(TaskFormPageTest, ALateLunarPreviewForAnEarlierChoiceIsDropped)
{
    // The first request is held until the second has been answered and shown.
    QPointer<QTcpSocket> held;
    RestReply late;
    // The raw handler keeps the socket and writes nothing, so the first request stays open until
    // the test answers it by hand.
    late.raw = [&held](QTcpSocket *socket) { held = socket; };
    // Queued replies are used in the order they were added: the held one for the first request,
    // the October date for the second.
    ctx.server.enqueue("GET", "/tasks/lunar-to-solar*", late);
    ctx.server.enqueueJson("GET", "/tasks/lunar-to-solar*", 200, QJsonObject{{"solar_date", "2026-10-02"}});
    TaskFormSheet *sheet = open();
    setRepeat(sheet, "memorial");
    // The lunar calendar sends the first request (not settled: it is held).
    sheet->repeatSettings()->memorialInputs()->calendarChoice()->buttons().at(1)->click();
    // The first request must have reached the server before the month changes, or the second could
    // take the held reply.
    ASSERT_TRUE(test::spinUntil([&] { return !held.isNull(); }));
    QComboBox *month = sheet->repeatSettings()->memorialInputs()->lunarMonthField()->comboBox();
    // Index 8 is month 9, as the list starts at month 1.
    month->setCurrentIndex(8);
    Q_EMIT month->activated(8);  // the second request, answered at once
    QLabel *preview = sheet->repeatSettings()->memorialInputs()->previewLabel();
    ASSERT_TRUE(test::spinUntil([&] { return preview->text().contains("2026-10-02"); }));
    // If the form had closed the first connection there would be no late reply to send, and the
    // check below would prove nothing.
    ASSERT_FALSE(held.isNull());

    // Written as a complete HTTP reply, with the length taken from the body, so that the client
    // can tell where it ends.
    const QByteArray body = R"({"solar_date":"2026-09-01"})";
    held->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    // Until the late reply has been read and handled.
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(ctx.server.count("GET", "/tasks/lunar-to-solar"), 2);
    // The September date belongs to the earlier choice and must not replace the one on show.
    EXPECT_TRUE(preview->text().contains("2026-10-02")) << preview->text().toStdString();
    EXPECT_EQ(sheet->repeatState().lunarMonth, 9);
}

TEST_F(TaskFormPageTest, APreviewThatFailsKeepsTheHint)
{
    ctx.server.onJson("GET", "/tasks/lunar-to-solar*", 500, QJsonObject{});
    TaskFormSheet *sheet = open();
    setRepeat(sheet, "memorial");
    setCalendar(sheet, 1);
    // Waits until the request was really made; the hint is there from the start and would pass
    // without one. Settling then lets the failure be handled.
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/tasks/lunar-to-solar") == 1; }));
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(sheet->repeatSettings()->memorialInputs()->previewLabel()->text(),
              QStringLiteral("选择农历月日后自动换算公历"));
}

TEST_F(TaskFormPageTest, APreviewBelongsToTheChoiceItWasAskedFor)
{
    // 8月15日 has its date; another month is refused, another day cannot be reached.
    ctx.server.onHandler("GET", "/tasks/lunar-to-solar*", [](const RestRequest &r) {
        // 8月15日 is the choice a lunar anniversary opens with, so the first preview succeeds
        // without any input.
        if (r.queryValue("month") == "8" && r.queryValue("day") == "15")
            return RestReply::json(200, R"({"solar_date":"2026-09-25"})");
        if (r.queryValue("month") != "8")
            return RestReply::json(422, R"({"detail":"无法换算"})");
        // Left over is month 8 with another day: the connection is closed without a reply, which
        // the form sees as a network failure and not as a refusal.
        RestReply cut;
        cut.drop = true;
        return cut;
    });
    const QString hint = QStringLiteral("选择农历月日后自动换算公历");
    // The hint and a converted date differ in colour as well as in text, so both are checked.
    const QColor grey = st::taskMemorialDateInputs.preview.color.color();
    // The index is one below the number shown: 9 is month 10 and 29 is day 30. The flag month
    // picks the box that is changed.
    const struct {
        const char *what;
        bool month;
        int index;
    } cases[] = {{"10月, refused", true, 9}, {"30日, unreachable", false, 29}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ctx.server.clearRequests();
        TaskFormSheet *sheet = open();
        setRepeat(sheet, "memorial");
        setCalendar(sheet, 1);
        TaskMemorialDateInputs *inputs = sheet->repeatSettings()->memorialInputs();
        QLabel *preview = inputs->previewLabel();
        // A date must be on show first. Only then does the hint at the end prove that a failed
        // request takes the old date away.
        ASSERT_TRUE(test::spinUntil([&] { return preview->text().contains("2026-09-25"); }));
        EXPECT_NE(preview->palette().color(QPalette::WindowText), grey);

        QComboBox *box = (c.month ? inputs->lunarMonthField() : inputs->lunarDayField())->comboBox();
        box->setCurrentIndex(c.index);
        // Sent by hand, because setCurrentIndex() alone does not count as a choice by the user.
        Q_EMIT box->activated(c.index);
        // A cut connection may be tried once more by the network layer.
        ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/tasks/lunar-to-solar") >= 2; }));
        EXPECT_TRUE(test::settle());
        // The date for 8月15日 no longer fits the new choice, so the label returns to the hint and
        // to grey.
        EXPECT_EQ(preview->text(), hint);
        EXPECT_EQ(preview->palette().color(QPalette::WindowText), grey);
    }
}

TEST_F(TaskFormPageTest, AddingPeopleNeedsLoadedPeople)
{
    TaskFormSheet *sheet = open();
    // No people have been loaded yet, so there is nobody to choose and the hint explains the
    // disabled button.
    EXPECT_FALSE(sheet->addPersonButton()->isEnabled());
    EXPECT_TRUE(sheet->findChild<QLabel *>(QStringLiteral("noContactsHint"))->isVisible());
    // The open form follows the store at once: the checks after this line run without a turn of
    // the event loop.
    stores->persons().setAll(test::people({QJsonObject{{"id", "a"}, {"name", "阿甲"}}}));
    EXPECT_TRUE(sheet->addPersonButton()->isEnabled());
    EXPECT_FALSE(sheet->findChild<QLabel *>(QStringLiteral("noContactsHint"))->isVisible());
}

}  // namespace
