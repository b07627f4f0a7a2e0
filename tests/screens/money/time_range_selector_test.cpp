/*
 * Checks how the range selector turns presets and picked days into date ranges, and when it
 * reports them. Each test fixes the clock, shows a selector set to the current month and records
 * the changed signal with a spy. Ranges set from outside must update the preset label and the two
 * date chips silently, while a preset or a confirmed day must send the new range. The clock has to
 * be set before the selector is used, since each preset is worked out from it.
 */
#include "screens/money/time_range_selector.h"

#include "models/period_presets.h"
#include "widgets/date_picker_dialog.h"

#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"
#include "support/screen_fixture.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// Without a time this gives midnight, which is where the expected ranges start and, apart from the
// one that runs to now, also where they end.
QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

class TimeRangeSelectorTest : public ScreenFixture {
protected:
    void useNow(const QDateTime &now)
    {
        clock->setNow(now);
        window.resize(800, 200);
        selector = std::make_unique<TimeRangeSelector>(&window);
        selector->setRange(period::thisMonth(now));
        window.show();
    }

    // Setting the index from code doesn't make a QComboBox emit activated, which it sends only for
    // a user's choice. The signal is therefore sent by hand.
    void activate(const QString &preset)
    {
        const int index = selector->presetBox()->findText(preset);
        selector->presetBox()->setCurrentIndex(index);
        Q_EMIT selector->presetBox()->activated(index);
    }

    QWidget window;
    // Declared after window so that it is destroyed first. The window is also its Qt parent and
    // would otherwise delete the selector, leaving the unique_ptr to delete it a second time.
    std::unique_ptr<TimeRangeSelector> selector;
};

}  // namespace

TEST_F(TimeRangeSelectorTest, PresetsReportOnlyUserChoices)
{
    useNow(at(2026, 3, 14, 15));
    QSignalSpy changed(selector.get(), &TimeRangeSelector::changed);
    EXPECT_EQ(selector->selectedPeriod(), period::kThisMonth);
    EXPECT_EQ(selector->presetBox()->currentText(), period::kThisMonth);
    EXPECT_EQ(selector->startChip()->text(), QStringLiteral("1日"));
    // This month runs up to today, the 14th, and not to the 31st. This year, below, does run to
    // its last day.
    EXPECT_EQ(selector->endChip()->text(), QStringLiteral("14日"));
    EXPECT_FALSE(selector->startChip()->isEnabled());

    // A range the page passes in is shown, never reported back.
    selector->setRange(period::thisYear(selector->referenceNow()));
    EXPECT_EQ(selector->selectedPeriod(), period::kThisYear);
    EXPECT_EQ(selector->startChip()->text(), QStringLiteral("1月1日"));
    EXPECT_EQ(selector->endChip()->text(), QStringLiteral("12月31日"));
    EXPECT_EQ(changed.count(), 0);

    activate(period::kLastMonth);
    ASSERT_EQ(changed.count(), 1);
    const auto r = changed.at(0).at(0).value<DateRange>();
    // Counted from 14 March 2026, last month is February, which has 28 days that year. The end is
    // the start of its last day, not the midnight after it.
    EXPECT_EQ(r.start, at(2026, 2, 1));
    EXPECT_EQ(r.end, at(2026, 2, 28));
    EXPECT_EQ(selector->selectedPeriod(), period::kLastMonth);

    // The same preset again is computed and reported again.
    activate(period::kLastMonth);
    EXPECT_EQ(changed.count(), 2);

    // The same two points passed back change nothing (the label stays).
    selector->setRange(period::thisYear(selector->referenceNow()));
    selector->setRange(DateRange{at(2026, 1, 1), at(2026, 12, 31)});
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(TimeRangeSelectorTest, LastMonthInJanuaryAndAllWithoutEarliestDate)
{
    // In January last month lies in the year before: 31 January 2026 must give 1 to 31 December
    // 2025.
    useNow(at(2026, 1, 31, 10));
    QSignalSpy changed(selector.get(), &TimeRangeSelector::changed);
    activate(period::kLastMonth);
    auto r = changed.at(0).at(0).value<DateRange>();
    EXPECT_EQ(r.start, at(2025, 12, 1));
    EXPECT_EQ(r.end, at(2025, 12, 31));
    selector->setRange(r);
    EXPECT_EQ(selector->selectedPeriod(), period::kLastMonth);
    // The chip shows only the day here, although the range lies in another year.
    EXPECT_EQ(selector->endChip()->text(), QStringLiteral("31日"));

    activate(period::kAll);
    r = changed.at(1).at(0).value<DateRange>();
    // With no earliest date given, "all" starts at 1 January 2020. Its end is the current moment
    // with its time of day, 10:00, and not midnight.
    EXPECT_EQ(r.start, at(2020, 1, 1));
    EXPECT_EQ(r.end, at(2026, 1, 31, 10));
    selector->setRange(r);
    EXPECT_EQ(selector->selectedPeriod(), period::kAll);
    EXPECT_EQ(selector->startChip()->text(), QStringLiteral("2020-01-01"));
}

TEST_F(TimeRangeSelectorTest, CustomEnablesTheChipsAndAPickReportsTheRange)
{
    useNow(at(2026, 3, 14, 15));
    QSignalSpy changed(selector.get(), &TimeRangeSelector::changed);
    // Another year's January to December is custom, with full dates.
    selector->setRange(DateRange{at(2025, 1, 1), at(2025, 12, 31)});
    EXPECT_EQ(selector->selectedPeriod(), period::kCustom);
    EXPECT_TRUE(selector->startChip()->isEnabled());
    EXPECT_EQ(selector->startChip()->text(), QStringLiteral("2025-01-01"));

    selector->startChip()->click();
    DatePickerDialog *picker = nullptr;
    // The dialog opens some time after the click, so the lambda looks again on each turn and keeps
    // the pointer as soon as there is one.
    ASSERT_TRUE(test::spinUntil([&] { return (picker = test::openDialog<DatePickerDialog>(&window)) != nullptr; }));
    picker->grid()->showMonth(2025, 6);
    // Selecting the day and sending picked stand in for a click on the grid. The range is expected
    // only after the confirm button.
    picker->grid()->setSelected(QDate(2025, 6, 3));
    Q_EMIT picker->grid()->picked(QDate(2025, 6, 3));
    picker->confirmButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return changed.count() == 1; }));
    const auto r = changed.at(0).at(0).value<DateRange>();
    EXPECT_EQ(r.start, at(2025, 6, 3));
    // Only the start was picked, so the end keeps its earlier value.
    EXPECT_EQ(r.end, at(2025, 12, 31));
    EXPECT_EQ(selector->selectedPeriod(), period::kCustom);

    // Picking the first of the month as start while the end is today keeps the
    // user's 自定义 (and its chips), though the range matches 本月.
    selector->setRange(DateRange{at(2026, 3, 5), at(2026, 3, 14)});
    selector->startChip()->click();
    // picker still holds the address of the first dialog, so it must be assigned anew before it is
    // used.
    ASSERT_TRUE(test::spinUntil([&] { return (picker = test::openDialog<DatePickerDialog>(&window)) != nullptr; }));
    picker->grid()->setSelected(QDate(2026, 3, 1));
    Q_EMIT picker->grid()->picked(QDate(2026, 3, 1));
    picker->confirmButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return changed.count() == 2; }));
    EXPECT_EQ(selector->selectedPeriod(), period::kCustom);
    EXPECT_TRUE(selector->startChip()->isEnabled());
    // The page passing the picked range back changes nothing.
    selector->setRange(changed.at(1).at(0).value<DateRange>());
    EXPECT_EQ(selector->selectedPeriod(), period::kCustom);
    EXPECT_TRUE(selector->endChip()->isEnabled());
}
