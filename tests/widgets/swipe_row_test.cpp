/*
 * Sends synthetic mouse, context-menu and scroll input to swipe rows and checks their open state,
 * pane geometry and signals. Each test gets a fresh window holding three rows that share one
 * group, so opening one row can be seen to close another. The open flag changes at once while the
 * offset may still be sliding, so tests that measure geometry or click an action button first spin
 * the event loop until the offset has arrived.
 */
#include "widgets/swipe_group.h"
#include "widgets/swipe_row.h"

#include "support/async_test.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

class SwipeRowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = new QWidget;
        window->resize(400, 600);
        auto *column = new QVBoxLayout(window);
        for (int i = 0; i < 3; ++i) {
            auto *card = new QLabel(QStringLiteral("任务 %1").arg(i));
            card->setMinimumHeight(60);
            auto *row = new SwipeRow(card, window);
            row->addAction(QStringLiteral("edit"), icons::Icon::Edit, QStringLiteral("修改"), palette::primary);
            row->addAction(QStringLiteral("delete"), icons::Icon::Delete, QStringLiteral("删除"), palette::error);
            // Joining the shared group is what lets opening one row close the others.
            row->setGroup(&group);
            column->addWidget(row);
            rows << row;
        }
        column->addStretch(1);
        window->show();
        EXPECT_TRUE(test::settle());
    }
    void TearDown() override { delete window; }

    // A press, a move with the button held and a release, as a mouse drag sends them.
    static void drag(QWidget *w, QPoint from, QPoint to)
    {
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) {
            // Multiplying before dividing makes the last step land exactly on the end point: from
            // x 300 to 100 the moves go to 250, 200, 150 and 100.
            const QPointF at = from + (to - from) * step / 4;
            // A move event names no button as its cause; the held left button goes in the buttons
            // argument, which is what marks this as a drag.
            QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(w, &move);
        }
        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
    }

    // The offset rests at the pane width when open and at 0 when closed; anything between means
    // the row is still sliding.
    static bool settled(SwipeRow *row) { return row->offset() == (row->isOpen() ? row->paneWidth() : 0); }

    // A member, so it is destroyed after TearDown has deleted the window and the rows that refer
    // to it.
    SwipeGroup group;
    QWidget *window = nullptr;
    QList<SwipeRow *> rows;
};

TEST_F(SwipeRowTest, DraggingLeftRevealsTheActionsAtTheEnd)
{
    SwipeRow *row = rows.at(0);
    drag(row->content(), QPoint(300, 20), QPoint(150, 22));
    EXPECT_TRUE(row->isOpen());
    ASSERT_TRUE(test::spinUntil([&] { return settled(row); }));
    // The pane takes 35% of the row, rounded: a row 380 wide has a pane of 133.
    EXPECT_EQ(row->paneWidth(), qRound(row->width() * 0.35));
    ASSERT_EQ(row->actionButtons().size(), 2);
    QWidget *edit = row->actionButtons().at(0);
    QWidget *remove = row->actionButtons().at(1);
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->width(), remove->width());
    EXPECT_EQ(remove->mapTo(row, QPoint(remove->width(), 0)).x(), row->width());
    // QRect::right() is left + width - 1, so adding 1 gives the first column past the content: it
    // meets the edit button with no gap or overlap.
    EXPECT_EQ(row->content()->geometry().right() + 1, edit->mapTo(row, QPoint(0, 0)).x());
}

TEST_F(SwipeRowTest, AShortDragSnapsBackAndAClickActivatesTheClosedRow)
{
    SwipeRow *row = rows.at(0);
    QSignalSpy activated(row, &SwipeRow::activated);
    // Moving 20 pixels is too short to open the row, yet it must not count as a click either.
    drag(row->content(), QPoint(300, 20), QPoint(280, 20));
    EXPECT_FALSE(row->isOpen());
    EXPECT_EQ(activated.count(), 0);
    QTest::mouseClick(row->content(), Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_EQ(activated.count(), 1);
}

TEST_F(SwipeRowTest, ActionsCloseThePaneAndReportTheirKey)
{
    SwipeRow *row = rows.at(1);
    QSignalSpy actions(row, &SwipeRow::actionTriggered);
    QSignalSpy activated(row, &SwipeRow::activated);
    // What an action opens (a confirmation over a picture of the page) finds
    // the row shut already, not sliding back behind it.
    QList<int> offsetsWhenRun;
    // Runs during the signal's emission, so it records the offset an action's handler would see.
    QObject::connect(row, &SwipeRow::actionTriggered, row, [&] { offsetsWhenRun << row->offset(); });
    // Each pass must reopen the row, because the click on an action shuts it.
    for (int i = 0; i < 2; ++i) {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(50, 20), row->mapToGlobal(QPoint(50, 20)));
        QApplication::sendEvent(row, &menu);
        ASSERT_TRUE(row->isOpen());
        ASSERT_TRUE(test::spinUntil([&] { return settled(row); }));
        QWidget *button = row->actionButtons().at(i);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_FALSE(row->isOpen());
    }
    ASSERT_EQ(actions.count(), 2);
    EXPECT_EQ(actions.at(0).at(0).toString(), QStringLiteral("edit"));
    EXPECT_EQ(actions.at(1).at(0).toString(), QStringLiteral("delete"));
    EXPECT_EQ(offsetsWhenRun, (QList<int>{0, 0}));
    EXPECT_EQ(activated.count(), 0);
}

TEST_F(SwipeRowTest, AClickOnAnOpenRowClosesItWithoutActivating)
{
    SwipeRow *row = rows.at(0);
    QSignalSpy activated(row, &SwipeRow::activated);
    row->open();
    // Clicks without waiting for the slide, so closing must not depend on the row having settled.
    QTest::mouseClick(row->content(), Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_FALSE(row->isOpen());
    EXPECT_EQ(activated.count(), 0);
}

TEST_F(SwipeRowTest, OneRowOfAGroupIsOpenAtATime)
{
    rows.at(0)->open();
    drag(rows.at(2)->content(), QPoint(300, 20), QPoint(100, 20));
    EXPECT_FALSE(rows.at(0)->isOpen());
    EXPECT_TRUE(rows.at(2)->isOpen());
    EXPECT_EQ(group.openRow(), rows.at(2));
    group.closeAll();
    for (SwipeRow *row : rows)
        EXPECT_FALSE(row->isOpen());
}

TEST_F(SwipeRowTest, ScrollingTheListClosesTheOpenRow)
{
    QScrollArea area;
    auto *inner = new QWidget;
    // The height gives the scroll bar a range; without one, setValue(100) would be clamped to 0
    // and no scroll would be reported.
    inner->setMinimumHeight(2000);
    area.setWidget(inner);
    area.resize(300, 300);
    group.closeOnScroll(&area);
    rows.at(1)->open();
    area.verticalScrollBar()->setValue(100);
    EXPECT_FALSE(rows.at(1)->isOpen());
}

TEST_F(SwipeRowTest, ARowWithoutActionsNeverOpens)
{
    // This row is in no layout and no group, so it needs its own size and show call; the window
    // still deletes it.
    auto *bare = new SwipeRow(new QLabel(QStringLiteral("x")), window);
    bare->resize(300, 40);
    bare->show();
    drag(bare, QPoint(250, 10), QPoint(50, 10));
    bare->open();
    EXPECT_FALSE(bare->isOpen());
}

}  // namespace
