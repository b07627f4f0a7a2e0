/*
 * Checks how a scrolling column sizes its content. With its own column, the content keeps the
 * viewport's width and overflows only downwards; with a widget passed in, it is held to a maximum
 * width and centred. Sizes are read only after settling, since layouts follow a resize with a
 * delay.
 */
#include "widgets/scroll_column.h"

#include "support/settle.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QVBoxLayout>

namespace {

TEST(ScrollColumn, TheColumnFollowsTheViewportWidthAndScrollsOnlyDown)
{
    ScrollColumn area(ScrollColumn::NoHorizontalBar, nullptr, st::formScrollColumn);
    QList<QWidget *> rows;
    // Twenty rows of 40 need at least 800 pixels against a height of 200, so the vertical bar has
    // to show.
    for (int i = 0; i < 20; ++i) {
        auto *row = new QWidget(area.content());
        row->setFixedHeight(40);
        area.column()->addWidget(row);
        rows << row;
    }
    area.resize(300, 200);
    area.show();
    ASSERT_TRUE(test::settle());
    EXPECT_TRUE(area.verticalScrollBar()->isVisible());
    EXPECT_FALSE(area.horizontalScrollBar()->isVisible());
    for (int width : {300, 500, 260}) {
        SCOPED_TRACE(width);
        area.resize(width, 200);
        ASSERT_TRUE(test::settle());
        const int inner = area.viewport()->width();
        EXPECT_EQ(area.content()->width(), inner);
        // A margin of 16 on either side takes 32 off the width, and the second row starts at 16 +
        // 40 + 16 = 72.
        EXPECT_EQ(rows[0]->geometry(), QRect(16, 16, inner - 32, 40));
        EXPECT_EQ(rows[1]->geometry().top(), 16 + 40 + 16);
    }
}

TEST(ScrollColumn, AGivenContentIsNarrowedOnAWideWindow)
{
    auto *form = new QWidget;
    ScrollColumn area(form, ScrollColumn::Narrowed);
    EXPECT_EQ(area.content(), form);
    // A content passed in brings its own layout, so there is no column to add rows to.
    EXPECT_EQ(area.column(), nullptr);
    area.resize(1300, 400);
    area.show();
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(form->width(), 960);
    EXPECT_EQ(form->mapTo(area.viewport(), QPoint(0, 0)).x(), (area.viewport()->width() - 960) / 2);
    area.resize(600, 400);
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(form->width(), area.viewport()->width());
}

}  // namespace
