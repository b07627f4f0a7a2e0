/*
 * Checks that a button fitted with DragToMove reports drags as movement and still presses as
 * clicks. A helper plays a press, four moves and a release, while the test sums the reported
 * deltas and counts the clicks. Small movements must count as still.
 */
#include "widgets/drag_to_move.h"

#include "support/async_test.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

namespace {

// Press, move by `by` in steps with the button held, release where the pointer ended.
void pressMoveRelease(QPushButton *button, QPoint by)
{
    const QPoint from(button->width() / 2, button->height() / 2);
    const QPoint globalFrom = button->mapToGlobal(from);
    QTest::mousePress(button, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step) {
        // Multiplying before dividing makes the last step exactly the full distance: for 40 the
        // steps are 10, 20, 30 and 40.
        const QPoint d = by * step / 4;
        // A move changes no button but carries the held one; without it this would be mere
        // hovering.
        QMouseEvent move(QEvent::MouseMove, from + d, globalFrom + d, Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(button, &move);
    }
    QTest::mouseRelease(button, Qt::LeftButton, {}, from);
}

}  // namespace

TEST(DragToMoveTest, ADragMovesAndNeverClicksAStillPressClicks)
{
    const struct {
        QPoint by;
        bool clicked;
        QPoint moved;
    } cases[] = {
        {{0, 0}, true, {0, 0}},
        {{2, 1}, true, {0, 0}},  // within the threshold: a shaky click
        {{40, 0}, false, {40, 0}},
        {{-30, 25}, false, {-30, 25}},
    };
    for (const auto &c : cases) {
        QWidget host;
        host.resize(300, 300);
        auto *button = new QPushButton(QStringLiteral("+"), &host);
        button->setGeometry(100, 100, 56, 56);
        QPoint total;
        // The deltas are added up, so the result does not depend on how the movement is split.
        auto *drag = new DragToMove(button, [&](QPoint delta) { total += delta; });
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        host.show();
        EXPECT_TRUE(test::settle());

        pressMoveRelease(button, c.by);
        EXPECT_EQ(clicks, c.clicked ? 1 : 0) << c.by.x() << "," << c.by.y();
        EXPECT_EQ(total, c.moved) << c.by.x() << "," << c.by.y();
        // The release has to end both the drag and the button's pressed look, whichever way the
        // row went.
        EXPECT_FALSE(drag->isDragging());
        EXPECT_FALSE(button->isDown());
    }
}
