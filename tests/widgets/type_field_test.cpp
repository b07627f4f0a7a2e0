/*
 * Checks a labelled type picker through its combo box and action button, with a fixture that fills
 * it with three options and shows it. Values set from code must select the matching option
 * silently, while a pick by keyboard must report through changed. The tests also cover values that
 * no option carries, and what happens to the value when the options are replaced.
 */
#include "widgets/type_field.h"

#include "widgets/theme/icons.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

QList<TypeOption> accountTypes()
{
    // The first option alone has an icon and a colour, so the icon test can tell a filled entry
    // from an empty one.
    return {
        {QStringLiteral("cash"), QStringLiteral("现金"), icons::glyph(icons::Icon::Wallet), QColor(Qt::green)},
        {QStringLiteral("bank"), QStringLiteral("银行卡"), {}, {}},
        {QStringLiteral("iou"), QStringLiteral("往来"), {}, {}},
    };
}

class TypeFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        field.resize(400, 60);
        field.setLabel(QStringLiteral("账户类型"));
        field.setHint(QStringLiteral("选择类型"));
        field.setOptions(accountTypes());
        field.setAction(icons::glyph(icons::Icon::Edit), QStringLiteral("编辑类型"));
        field.show();
    }

    TypeField field;
};

TEST_F(TypeFieldTest, ValueAmongTheOptionsIsShownSelected)
{
    // The spy is in place before setValue, so a signal sent for a change made by code would be
    // counted.
    QSignalSpy changed(&field, &TypeField::changed);
    field.setValue(QStringLiteral("bank"));
    EXPECT_EQ(field.comboBox()->currentIndex(), 1);
    EXPECT_EQ(field.comboBox()->currentText(), QStringLiteral("银行卡"));
    EXPECT_EQ(field.value(), std::optional<QString>(QStringLiteral("bank")));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(TypeFieldTest, UnknownValueShowsTheHintAndNoSelectionUntilTheUserPicks)
{
    QSignalSpy changed(&field, &TypeField::changed);
    // An id that no option has, no value at all and a null string must all look the same from
    // outside: index -1, the hint showing, and value() empty.
    for (const std::optional<QString> &value : {std::optional<QString>(QStringLiteral("投资")),
                                                std::optional<QString>(), std::optional<QString>(QString())}) {
        field.setValue(value);
        EXPECT_EQ(field.comboBox()->currentIndex(), -1);
        EXPECT_EQ(field.comboBox()->placeholderText(), QStringLiteral("选择类型"));
        EXPECT_EQ(field.value(), std::nullopt);
    }
    // Refilling a QComboBox can make it select its first item by itself, so the signal count is
    // checked again after the options are replaced.
    field.setOptions(accountTypes());
    EXPECT_EQ(changed.count(), 0);

    field.comboBox()->setFocus();
    // From index -1 the Down key lands on index 0, which is "cash". Had the refill quietly
    // selected the first item, the key would have moved on to "bank" instead.
    QTest::keyClick(field.comboBox(), Qt::Key_Down);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("cash"));
    EXPECT_EQ(field.value(), std::optional<QString>(QStringLiteral("cash")));
}

TEST_F(TypeFieldTest, OptionsKeepTheirOrderAndIcons)
{
    QComboBox *combo = field.comboBox();
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("现金"));
    EXPECT_EQ(combo->itemText(2), QStringLiteral("往来"));
    EXPECT_FALSE(combo->itemIcon(0).isNull());
    EXPECT_TRUE(combo->itemIcon(1).isNull());
}

TEST_F(TypeFieldTest, NewOptionsKeepTheValueOnlyWhileAnOptionCarriesIt)
{
    field.setValue(QStringLiteral("iou"));
    // The first two options are kept, so "iou" has no entry and value() is empty. The field must
    // still remember it, because the full list brings it back without another setValue.
    field.setOptions(accountTypes().mid(0, 2));
    EXPECT_EQ(field.value(), std::nullopt);
    field.setOptions(accountTypes());
    EXPECT_EQ(field.value(), std::optional<QString>(QStringLiteral("iou")));
}

TEST_F(TypeFieldTest, ActionButtonCarriesItsTooltipAndReportsPresses)
{
    QSignalSpy action(&field, &TypeField::actionTriggered);
    EXPECT_EQ(field.actionButton()->toolTip(), QStringLiteral("编辑类型"));
    field.actionButton()->click();
    EXPECT_EQ(action.count(), 1);
}

}  // namespace
