/*
 * Exercises rows of chips and a floating action button with simulated clicks and resizes, then
 * reads signals, selection and geometry. Chips are told apart by the key given when they are
 * added, and that key is what the row's signals carry. Positions come from layout, so the geometry
 * tests show the widget and let it settle before they measure. Expected distances come from the
 * shared style values, so a change of style does not break them.
 */
#include "widgets/chip_row.h"
#include "widgets/floating_action_button.h"

#include "support/async_test.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

TEST(ChipTest, TheDeleteMarkReportsItsChipsKeyAndTheRestOfTheChipAClick)
{
    ChipRow row;
    row.addChip(QStringLiteral("p1"), QStringLiteral("张三"));
    row.addChip(QStringLiteral("p2"), QStringLiteral("李四"));
    // The false leaves this chip without a delete mark, which the empty deleteRect() below
    // confirms.
    InputChip *fixed = row.addChip(QStringLiteral("p3"), QStringLiteral("王五"), false);
    row.resize(400, 100);
    row.show();
    EXPECT_TRUE(test::settle());
    QSignalSpy deleted(&row, &ChipRow::deleteRequested);
    QSignalSpy clicked(&row, &ChipRow::chipClicked);

    InputChip *second = row.chip(QStringLiteral("p2"));
    ASSERT_NE(second, nullptr);
    QTest::mouseClick(second, Qt::LeftButton, {}, second->deleteRect().center());
    // Eight pixels in from the left edge is on the chip but off its delete mark, so this counts as
    // a click on the chip itself.
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(8, second->height() / 2));
    EXPECT_TRUE(fixed->deleteRect().isEmpty());
    // Near the right edge, where a mark would stand; on a chip without one, this spot is an
    // ordinary part of the chip.
    QTest::mouseClick(fixed, Qt::LeftButton, {}, QPoint(fixed->width() - 4, fixed->height() / 2));

    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.at(0).at(0).toString(), QStringLiteral("p2"));
    // One click is from the body of p2 and one from p3. The click on the delete mark must not be
    // reported here as well.
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(0).at(0).toString(), QStringLiteral("p2"));
    EXPECT_EQ(clicked.at(1).at(0).toString(), QStringLiteral("p3"));
}

TEST(ChipTest, ChipsWrapOntoNewLinesWithTheRowsSpacing)
{
    ChipRow row;
    for (int i = 0; i < 6; ++i)
        row.addChip(QString::number(i), QStringLiteral("联系人%1").arg(i));
    // The height is asked for the same width that is set, so the wrapped lines have the room the
    // row says it needs.
    row.resize(200, row.heightForWidth(200));
    row.show();
    EXPECT_TRUE(test::settle());
    const auto chips = row.chips();
    const InputChip *a = chips.at(0);
    const InputChip *b = chips.at(1);
    // QRect::right() is the last pixel inside, hence the + 1: a chip at x = 0 that is 60 wide has
    // right() = 59, and the gap starts at 60.
    EXPECT_EQ(b->x(), a->geometry().right() + 1 + st::chipRow.spacing);
    const InputChip *wrapped = nullptr;
    // The first chip lower than the first one is the one that opens the second line.
    for (const InputChip *c : chips)
        if (!wrapped && c->y() > a->y())
            wrapped = c;
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->x(), 0);
    EXPECT_EQ(wrapped->y(), a->geometry().bottom() + 1 + st::chipRow.lineSpacing);
    EXPECT_GE(row.heightForWidth(200), chips.last()->geometry().bottom() + 1);
    // In a row 200 wide the last pixel column is 199, so no chip may reach beyond it.
    for (const InputChip *c : chips)
        EXPECT_LE(c->geometry().right(), 199);

    row.clear();
    EXPECT_TRUE(row.chips().isEmpty());
}

TEST(ChipTest, SingleChoiceKeepsOneSelectedAndReportsOnlyChanges)
{
    ChipRow row;
    row.setChoices({{QStringLiteral("suggestion"), QStringLiteral("功能建议")},
                    {QStringLiteral("bug"), QStringLiteral("Bug")},
                    {QStringLiteral("other"), QStringLiteral("其他")}},
                   {QStringLiteral("suggestion")});
    row.show();
    QSignalSpy changed(&row, &ChipRow::selectionChanged);
    const auto chips = row.chips();
    QTest::mouseClick(chips.at(0), Qt::LeftButton);  // the selected one stays selected
    EXPECT_EQ(row.selectedValues(), QStringList{QStringLiteral("suggestion")});
    QTest::mouseClick(chips.at(2), Qt::LeftButton);
    EXPECT_EQ(row.selectedValues(), QStringList{QStringLiteral("other")});
    // Clicking the chip that was already selected emits nothing, so the one signal belongs to the
    // change to "other".
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toStringList(), QStringList{QStringLiteral("other")});
}

TEST(ChipTest, MultipleChoiceTogglesEachChip)
{
    ChipRow row;
    row.setChoices(
        {{QStringLiteral("friend"), QStringLiteral("朋友")}, {QStringLiteral("family"), QStringLiteral("家人")}}, {},
        true);
    row.show();
    const auto chips = row.chips();
    // Clicked in reverse on purpose: the values come back in the order of the choices, not in the
    // order of the clicks.
    QTest::mouseClick(chips.at(1), Qt::LeftButton);
    QTest::mouseClick(chips.at(0), Qt::LeftButton);
    EXPECT_EQ(row.selectedValues(), (QStringList{QStringLiteral("friend"), QStringLiteral("family")}));
    QTest::mouseClick(chips.at(1), Qt::LeftButton);
    EXPECT_EQ(row.selectedValues(), QStringList{QStringLiteral("friend")});
}

TEST(FabTest, StaysAtTheBottomRightOfItsParentThroughResizes)
{
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    column->addStretch(1);
    auto *fab = new FloatingActionButton(icons::Icon::Add, &page);
    QSignalSpy clicked(fab, &QAbstractButton::clicked);
    const int margin = st::fab.margin;
    const int disc = st::fab.size;
    // The widget is larger than its disc by an equal shadow border on both sides. With a disc of
    // 56 in a widget 72 wide, the border is (72 - 56) / 2 = 8, so the disc starts 8 pixels in from
    // pos(). The lambda reads the position anew at each call.
    auto discRect = [&] {
        const int shadow = (fab->width() - disc) / 2;
        return QRect(fab->pos() + QPoint(shadow, shadow), QSize(disc, disc));
    };
    // The sizes grow and then shrink, so the button has to follow its parent both ways.
    for (const QSize size : {QSize(400, 600), QSize(1024, 700), QSize(320, 480)}) {
        page.resize(size);
        page.show();
        EXPECT_TRUE(test::settle());
        EXPECT_EQ(discRect().right() + 1, size.width() - margin) << size.width();
        EXPECT_EQ(discRect().bottom() + 1, size.height() - margin) << size.height();
    }
    // The right margin comes first, then the bottom one. The page is 320 by 480 by now, so the
    // disc must end at 280 and 390, and at once, as nothing settles in between.
    fab->setMargins(40, 90);
    EXPECT_EQ(discRect().right() + 1, page.width() - 40);
    EXPECT_EQ(discRect().bottom() + 1, page.height() - 90);

    // Later children do not cover it.
    auto *late = new QWidget(&page);
    late->setGeometry(page.rect());
    late->show();
    EXPECT_TRUE(test::settle());
    // A widget created later is stacked above its siblings, and this one fills the page. childAt()
    // returns what is on top at a point, so finding the button means it has come back to the
    // front.
    EXPECT_EQ(page.childAt(discRect().center()), fab);
    QTest::mouseClick(fab, Qt::LeftButton, {}, fab->rect().center());
    EXPECT_EQ(clicked.count(), 1);
}

}  // namespace
