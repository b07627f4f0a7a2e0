/*
 * Checks that the optional clear action is visible only while the field holds text, and that
 * triggering it empties the field and so hides it again. Without that option the field has no
 * clear action.
 */
#include "widgets/search_field.h"

#include <gtest/gtest.h>

#include <QAction>

TEST(SearchField, TheClearActionShowsWhileThereIsTextAndEmptiesTheField)
{
    SearchField field(QStringLiteral("搜索姓名..."), SearchField::Clear::WhileText);
    QAction *clear = field.clearAction();
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->objectName(), QStringLiteral("clearSearch"));
    EXPECT_EQ(field.placeholderText(), QStringLiteral("搜索姓名..."));
    EXPECT_FALSE(clear->isVisible());

    field.setText(QStringLiteral("张"));
    EXPECT_TRUE(clear->isVisible());

    clear->trigger();
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_FALSE(clear->isVisible());
}

TEST(SearchField, WithoutAClearActionItHasTheMagnifierOnly)
{
    SearchField field(QStringLiteral("筛选项目..."));
    EXPECT_EQ(field.clearAction(), nullptr);
    // The one action is the magnifier; typing must not add a second.
    EXPECT_EQ(field.actions().size(), 1);
    field.setText(QStringLiteral("餐"));
    EXPECT_EQ(field.actions().size(), 1);
}
