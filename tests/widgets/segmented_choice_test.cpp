/*
 * Checks a row of buttons of which at most one is selected. A click on another segment changes the
 * value and emits the signal, while setting the value from code changes it silently. A value that
 * matches no segment leaves nothing selected.
 */
#include "widgets/segmented_choice.h"

#include "support/async_test.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

namespace {

QList<SegmentedChoice::Segment> statusSegments()
{
    return {{QStringLiteral("all"), QStringLiteral("全部")},
            {QStringLiteral("pending"), QStringLiteral("待办")},
            {QStringLiteral("in_progress"), QStringLiteral("进行中")},
            {QStringLiteral("completed"), QStringLiteral("已完成")}};
}

TEST(SegmentedChoiceTest, EmitsOncePerChangeOfTheUsersChoice)
{
    SegmentedChoice choice;
    choice.setSegments(statusSegments());
    choice.setValue(QStringLiteral("all"));
    choice.resize(400, 40);
    choice.show();
    // Attached after the initial value is set, so it counts only what follows.
    QSignalSpy changed(&choice, &SegmentedChoice::changed);

    const auto buttons = choice.buttons();
    ASSERT_EQ(buttons.size(), 4);
    QTest::mouseClick(buttons.at(3), Qt::LeftButton);
    QTest::mouseClick(buttons.at(3), Qt::LeftButton);  // the selected one again
    QTest::mouseClick(buttons.at(1), Qt::LeftButton);
    choice.setValue(QStringLiteral("all"));  // from code: no signal

    // Three clicks make two changes, to completed and to pending, because the second click on the
    // selected segment changes nothing.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("completed"));
    EXPECT_EQ(changed.at(1).at(0).toString(), QStringLiteral("pending"));
    EXPECT_EQ(choice.value(), std::optional<QString>(QStringLiteral("all")));
    EXPECT_TRUE(buttons.at(0)->isChecked());
    EXPECT_FALSE(buttons.at(3)->isChecked());
}

TEST(SegmentedChoiceTest, SegmentsShareTheWidthEquallyAndAnUnknownValueSelectsNone)
{
    SegmentedChoice choice;
    choice.setSegments(statusSegments());
    // No segment has this key, so the value reads back as nullopt instead of the unknown text.
    choice.setValue(QStringLiteral("cancelled"));
    // 402 over four segments is 100.5 each, which whole pixels cannot share evenly; hence the
    // tolerance of 1 below.
    choice.resize(402, 40);
    choice.show();
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(choice.value(), std::nullopt);
    for (QAbstractButton *b : choice.buttons()) {
        EXPECT_FALSE(b->isChecked());
        EXPECT_NEAR(b->width(), choice.buttons().at(0)->width(), 1);
    }

    QSignalSpy changed(&choice, &SegmentedChoice::changed);
    // A click still works from the state with nothing selected, and counts as one change.
    QTest::mouseClick(choice.buttons().at(2), Qt::LeftButton);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(choice.value(), std::optional<QString>(QStringLiteral("in_progress")));
}

}  // namespace
