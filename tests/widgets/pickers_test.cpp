/*
 * Drives the date and time pickers with clicks and keys and checks what their tasks yield. Showing
 * a picker on the page gives a task that is still pending, so a test fetches the open dialog from
 * the window, acts on it, and awaits the task last. A confirmed picker yields the chosen date or
 * time, and a cancelled one yields nullopt. The digit field of the time picker is also tested
 * alone for its focus colours. Tests that open several pickers in a row settle between them, since
 * they share one window.
 */
#include "widgets/date_picker_dialog.h"
#include "widgets/time_picker_dialog.h"

#include "platform/platform.h"

#include "support/app_look.h"
#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

namespace {

// Gives a test a shown window of its own with a page label in it, on which the pickers are opened.
// The label is a child of the window, so deleting the window in TearDown takes it along.
class PickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = new QWidget;
        window->resize(500, 800);
        page = new QLabel(QStringLiteral("page"), window);
        window->show();
    }
    void TearDown() override { delete window; }

    // The show functions return only a task, so the dialog itself has to be looked up through the
    // window.
    template <typename D>
    D *openDialog() const
    {
        return test::openDialog<D>(window);
    }

    // Clicks the middle of a day's cell, so the day must have a cell in the month now shown. The
    // ASSERT leaves only this helper when it fails; the calling test goes on and fails at its own
    // checks.
    static void clickDay(DatePickerDialog *d, QDate date)
    {
        const QRect cell = d->grid()->dayRect(date);
        ASSERT_FALSE(cell.isEmpty()) << date.toString(Qt::ISODate).toStdString();
        QTest::mouseClick(d->grid(), Qt::LeftButton, {}, cell.center());
    }

    QWidget *window = nullptr;
    QLabel *page = nullptr;
};

TEST_F(PickerTest, DatePickerReturnsTheClickedDayOnConfirm)
{
    auto task = showDatePicker(page, QDate(2025, 3, 10), QDate(2020, 1, 1), QDate(2030, 1, 1));
    auto *d = openDialog<DatePickerDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->monthButton()->text(), QStringLiteral("2025年3月"));
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("dateHeadline"))->text(), QStringLiteral("3月10日 周一"));
    EXPECT_EQ(d->cancelButton()->text(), QStringLiteral("取消"));
    EXPECT_EQ(d->confirmButton()->text(), QStringLiteral("确定"));
    // Weeks start on Monday: 2025-03-01 is a Saturday, the sixth column.
    EXPECT_EQ(d->grid()->dayRect(QDate(2025, 3, 1)).x(), 5 * st::datePicker.cell);

    clickDay(d, QDate(2025, 3, 20));
    EXPECT_TRUE(d->isVisible());  // a click selects, 确定 closes
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("dateHeadline"))->text(), QStringLiteral("3月20日 周四"));
    // Confirming hands over the selection as it stands now, the 20th, not the 10th the picker was
    // opened with.
    d->confirmButton()->click();
    EXPECT_EQ(test::await(std::move(task)), std::optional<QDate>(QDate(2025, 3, 20)));
}

TEST_F(PickerTest, DatePickerGivesNoneForEveryOtherWayOfClosing)
{
    // The button, the Escape key and a click near the dialog's top left corner must all come out
    // the same.
    const std::function<void(DatePickerDialog *)> closers[] = {
        [](DatePickerDialog *d) { d->cancelButton()->click(); },
        [](DatePickerDialog *d) { QTest::keyClick(d, Qt::Key_Escape); },
        [](DatePickerDialog *d) { QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(3, 3)); },
    };
    for (const auto &close : closers) {
        auto task = showDatePicker(page, QDate(2025, 3, 10), QDate(2020, 1, 1), QDate(2030, 1, 1));
        auto *d = openDialog<DatePickerDialog>();
        ASSERT_NE(d, nullptr);
        // Moves the selection off the initial day first, so the nullopt below shows that a changed
        // choice is dropped too.
        clickDay(d, QDate(2025, 3, 12));
        close(d);
        EXPECT_EQ(test::await(std::move(task)), std::nullopt);
        EXPECT_TRUE(test::settle());
    }
}

TEST_F(PickerTest, DaysOutsideTheRangeCannotBeChosenAndTheMonthArrowsStopAtItsEnds)
{
    auto task = showDatePicker(page, QDate(2020, 1, 15), QDate(2020, 1, 10), QDate(2020, 2, 5));
    auto *d = openDialog<DatePickerDialog>();
    // The range runs from 10 January to 5 February 2020, so January is the first month that can be
    // shown and February the last.
    EXPECT_FALSE(d->previousButton()->isEnabled());
    // Days out of range still have a cell, which clickDay insists on; clicking one just leaves the
    // selection on the 15th.
    clickDay(d, QDate(2020, 1, 9));  // before the first date
    EXPECT_EQ(d->selectedDate(), QDate(2020, 1, 15));
    // Turning the page changes the month on show but not the selection, which stays on 15 January
    // until an allowed day is clicked.
    d->nextButton()->click();
    EXPECT_EQ(d->monthButton()->text(), QStringLiteral("2020年2月"));
    EXPECT_FALSE(d->nextButton()->isEnabled());
    clickDay(d, QDate(2020, 2, 6));  // after the last date
    EXPECT_EQ(d->selectedDate(), QDate(2020, 1, 15));
    clickDay(d, QDate(2020, 2, 5));  // the last date itself
    d->confirmButton()->click();
    EXPECT_EQ(test::await(std::move(task)), std::optional<QDate>(QDate(2020, 2, 5)));
}

TEST_F(PickerTest, AnInitialDateOutsideTheRangeIsBroughtIntoIt)
{
    // A date past the end becomes the last date, one before the start becomes the first, and an
    // invalid QDate stands for no initial date, which falls back to today.
    const struct {
        QDate initial, expected;
    } cases[] = {
        {QDate(2031, 6, 1), QDate(2030, 1, 1)},
        {QDate(2019, 6, 1), QDate(2020, 1, 1)},
        {QDate(), QDate(2025, 6, 15)},  // none: the clock's day
    };
    Platform::setClock(std::make_unique<FakeClock>(QDateTime(QDate(2025, 6, 15), QTime(23, 30))));
    // Runs on every way out of the test, a failed assertion included, so the fake clock does not
    // stay set for later tests.
    const auto systemClock = qScopeGuard([] { Platform::setClock(nullptr); });
    for (const auto &c : cases) {
        auto task = showDatePicker(page, c.initial, QDate(2020, 1, 1), QDate(2030, 1, 1));
        auto *d = openDialog<DatePickerDialog>();
        EXPECT_EQ(d->selectedDate(), c.expected);
        // Confirming without a click still yields a value, because the adjusted date counts as
        // selected from the start.
        d->confirmButton()->click();
        EXPECT_TRUE(test::await(std::move(task)).has_value());
        EXPECT_TRUE(test::settle());
    }
}

TEST_F(PickerTest, TheYearListMovesToAnotherYearAndKeepsTheMonth)
{
    auto task = showDatePicker(page, QDate(2025, 3, 10), QDate(2000, 1, 1), QDate(2100, 1, 1));
    auto *d = openDialog<DatePickerDialog>();
    // The month button swaps the day grid for the year list, and picking a year swaps it back.
    d->monthButton()->click();
    ASSERT_TRUE(d->isShowingYears());
    ASSERT_NE(d->yearButton(2000), nullptr);
    ASSERT_NE(d->yearButton(2100), nullptr);
    // Years are offered from the first date's to the last date's, both included; one beyond has no
    // button, and asking for it gives null.
    EXPECT_EQ(d->yearButton(2101), nullptr);
    d->yearButton(2031)->click();
    EXPECT_FALSE(d->isShowingYears());
    EXPECT_EQ(d->monthButton()->text(), QStringLiteral("2031年3月"));
    clickDay(d, QDate(2031, 3, 1));
    // Shows February while 1 March stays selected. Confirming must return the selected day,
    // whatever month is on show.
    d->previousButton()->click();
    EXPECT_EQ(d->monthButton()->text(), QStringLiteral("2031年2月"));
    d->confirmButton()->click();
    EXPECT_EQ(test::await(std::move(task)), std::optional<QDate>(QDate(2031, 3, 1)));
}

TEST_F(PickerTest, ArrowKeysMoveTheSelectionAcrossMonthsWithinTheRange)
{
    // The last date is 2 April, so from 31 March there are just two days left to move into.
    auto task = showDatePicker(page, QDate(2025, 3, 31), QDate(2020, 1, 1), QDate(2025, 4, 2));
    auto *d = openDialog<DatePickerDialog>();
    // One day on from 31 March is 1 April, and the grid turns to April to keep the selection in
    // view.
    QTest::keyClick(d->grid(), Qt::Key_Right);
    EXPECT_EQ(d->selectedDate(), QDate(2025, 4, 1));
    EXPECT_EQ(d->monthButton()->text(), QStringLiteral("2025年4月"));
    // From 1 April a week on is 8 April, which is brought back to 2 April rather than refused.
    QTest::keyClick(d->grid(), Qt::Key_Down);  // a week on would pass the last date
    EXPECT_EQ(d->selectedDate(), QDate(2025, 4, 2));
    d->cancelButton()->click();
    EXPECT_EQ(test::await(std::move(task)), std::nullopt);
}

TEST_F(PickerTest, TimePickerStartsAtTheInitialTimeAndReturnsTheEditedOne)
{
    auto task = showTimePicker(page, QTime(9, 5));
    auto *d = openDialog<TimePickerDialog>();
    ASSERT_NE(d, nullptr);
    // Both fields pad to two digits, so 9:05 reads 09 and 05.
    EXPECT_EQ(d->hourField()->text(), QStringLiteral("09"));
    EXPECT_EQ(d->minuteField()->text(), QStringLiteral("05"));
    EXPECT_EQ(d->hourField()->maximum(), 23);
    EXPECT_EQ(d->minuteField()->maximum(), 59);
    d->hourField()->setFocus();
    QTest::keyClick(d->hourField(), Qt::Key_Down);  // wraps from 9 to 8
    // Six steps down from 05 go through 04, 03, 02, 01 and 00 to 59. The hour stays at 08, so the
    // wrap borrows nothing from it.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(d->minuteField(), Qt::Key_Down);  // 05 wraps round to 59
    EXPECT_EQ(d->selectedTime().toString(QStringLiteral("HH:mm")), QStringLiteral("08:59"));
    d->confirmButton()->click();
    const std::optional<QTime> chosen = test::await(std::move(task));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->toString(QStringLiteral("HH:mm")), QStringLiteral("08:59"));
}

TEST_F(PickerTest, TimePickerCancelGivesNone)
{
    auto task = showTimePicker(page, QTime(21, 30));
    auto *d = openDialog<TimePickerDialog>();
    // Changes the hour before cancelling, so the result shows that the edit is dropped.
    d->hourField()->setValue(7);
    d->cancelButton()->click();
    EXPECT_EQ(test::await(std::move(task)), std::nullopt);
}

// In the app's look a digit field shows its focus in fill, border and digits.
TEST_F(PickerTest, ATimeDigitFieldFollowsItsFocusInTheAppLook)
{
    const test::AppLook look;
    // The field is on the stack with the window as parent. It is destroyed at the end of the test,
    // before TearDown deletes the window, and so is not deleted twice.
    TimeDigitField field(23, window);
    field.show();
    // Polishing lets the style set the palette before the first colour is read.
    field.ensurePolished();
    // Reads the palette anew at each call, because the focus changes swap the text colour.
    const auto digits = [&field] { return field.palette().color(QPalette::Text); };
    EXPECT_EQ(digits(), st::timePicker.digits.color.color());
    // The focus events are sent straight to the field, so the result does not depend on the window
    // being active.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&field, &in);
    EXPECT_EQ(digits(), st::timePicker.focusText.color());
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&field, &out);
    EXPECT_EQ(digits(), st::timePicker.digits.color.color());
}

}  // namespace

TEST_F(PickerTest, EnterConfirmsEitherPickerFromItsFields)
{
    auto time = showTimePicker(page, QTime(9, 5));
    auto *t = openDialog<TimePickerDialog>();
    ASSERT_NE(t, nullptr);
    t->minuteField()->setFocus();
    QTest::keyClick(t->minuteField(), Qt::Key_Down);
    // The pointer turns null if the dialog is deleted, so the wait below accepts a dialog that is
    // hidden as well as one already gone.
    const QPointer<TimePickerDialog> timeOpen(t);
    // Return is pressed here and Enter on the date grid below; Qt has separate key codes for the
    // two, and either must confirm.
    QTest::keyClick(t->minuteField(), Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] { return !timeOpen || !timeOpen->isVisible(); }));
    const std::optional<QTime> chosen = test::await(std::move(time));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->toString(QStringLiteral("HH:mm")), QStringLiteral("09:04"));
    EXPECT_TRUE(test::settle());

    auto date = showDatePicker(page, QDate(2025, 3, 10), QDate(2020, 1, 1), QDate(2030, 1, 1));
    auto *d = openDialog<DatePickerDialog>();
    ASSERT_NE(d, nullptr);
    clickDay(d, QDate(2025, 3, 12));
    // Moves from the clicked 12th to the 13th, so the result shows that Enter takes the selection
    // made by key.
    QTest::keyClick(d->grid(), Qt::Key_Right);
    const QPointer<DatePickerDialog> dateOpen(d);
    QTest::keyClick(d->grid(), Qt::Key_Enter);
    ASSERT_TRUE(test::spinUntil([&] { return !dateOpen || !dateOpen->isVisible(); }));
    EXPECT_EQ(test::await(std::move(date)), std::optional<QDate>(QDate(2025, 3, 13)));
}
