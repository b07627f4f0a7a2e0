/*
 * Drives a SwipeListView with synthetic mouse, wheel, help and context menu events and checks what
 * it reports, where it puts its rows and what it paints; then checks KeyedListModel without a
 * view. The fixture shows 40 rows of known heights, so positions and scroll ranges can be worked
 * out by hand, and its delegate records what is measured, painted and hovered. Slides and some
 * layouts finish later, so tests wait with spinUntil() or run the posted events before they
 * compare. The model tests write rows as short strings such as "a b=x" and compare signals, rows
 * and look-ups by key.
 */
#include "widgets/keyed_list_model.h"
#include "widgets/swipe_list_delegate.h"
#include "widgets/swipe_list_view.h"

#include "widgets/onboarding_targets.h"
#include "widgets/plain_tool_tip.h"

#include "support/async_test.h"
#include "support/qt_printers.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolTip>

namespace {

// With rows 0, 10, 20 and 30 as headers, the fixture's 40 rows are 4 * 30 + 36 * 60 = 2280 px
// high.
constexpr int kRowHeight = 60;
constexpr int kHeaderHeight = 30;

// Rows of 60 px; rows whose text starts with "#" are 30 px headers (not enabled).
class PlainDelegate : public SwipeListDelegate {
public:
    using SwipeListDelegate::SwipeListDelegate;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        ++measured;
        return {100, index.data().toString().startsWith('#') ? kHeaderHeight : kRowHeight};
    }

    // sizeHint() and paintRow() are const, so the records they keep have to be mutable. Tests
    // clear a record just before the step they look at.
    mutable int measured = 0;
    mutable QStringList painted;
    mutable QStringList hovered;

protected:
    void paintRow(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index, bool hover) const override
    {
        p->fillRect(option.rect, Qt::white);
        p->drawText(option.rect, index.data().toString());
        painted << index.data().toString();
        if (hover)
            hovered << index.data().toString();
    }
};

class SwipeListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Indexes divisible by ten become headers. The delegate takes the height from the "#" in
        // the text, while the flags decide whether the row is enabled, so both are set.
        for (int i = 0; i < 40; ++i) {
            auto *item =
                new QStandardItem(i % 10 == 0 ? QStringLiteral("#%1").arg(i) : QStringLiteral("row %1").arg(i));
            item->setFlags(i % 10 == 0 ? Qt::NoItemFlags : Qt::ItemIsEnabled);
            model.appendRow(item);
        }
        view = new SwipeListView;
        // The view is the delegate's parent, so deleting the view in TearDown() deletes the
        // delegate too. The model is a member of the fixture and outlives both.
        delegate = new PlainDelegate(view);
        view->setItemDelegate(delegate);
        view->setModel(&model);
        view->setActions({{QStringLiteral("edit"), icons::Icon::Edit, QStringLiteral("修改"), palette::primary},
                          {QStringLiteral("delete"), icons::Icon::Delete, QStringLiteral("删除"), palette::error}});
        view->resize(400, 600);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        // Runs what showing the window left in the queue, so that tests start from a finished
        // layout.
        test::runPostedEvents();
    }
    void TearDown() override { delete view; }

    QModelIndex row(int i) const { return model.index(i, 0); }
    QPoint centre(int i) const { return view->rowRect(row(i)).center(); }
    // True when no row is sliding: either openIndex() names none, or the row it names has reached
    // its end, which is the pane's width if it is open and 0 if it is closing.
    bool settled() const
    {
        const QModelIndex open = view->openIndex();
        return !open.isValid() || view->offsetOf(open) == (view->isOpen(open) ? view->paneWidth() : 0);
    }
    void click(QPoint at) { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at); }
    // Sends press, four moves and release. Multiplying before dividing keeps the steps even: a
    // drag of 80 px to the left passes -20, -40, -60 and -80.
    void drag(QPoint from, QPoint to)
    {
        QWidget *w = view->viewport();
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) {
            const QPointF at = from + (to - from) * step / 4;
            // Each move names no button as its cause but the left one as held down, which is what
            // tells a drag from a hover.
            QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(w, &move);
        }
        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
    }

    QStandardItemModel model;
    SwipeListView *view = nullptr;
    PlainDelegate *delegate = nullptr;
};

}  // namespace

TEST_F(SwipeListViewTest, AClickActivatesAnEnabledRowOnly)
{
    QSignalSpy activated(view, &SwipeListView::rowActivated);
    click(centre(1));
    click(centre(0));  // a header
    // Both clicks were sent, so a size of one also shows that the header activated nothing.
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(view->rowRect(row(0)).height(), kHeaderHeight);
    // The list stands at the top without spacing, so row 1 starts right under the 30 px header.
    EXPECT_EQ(view->rowRect(row(1)).top(), kHeaderHeight);
    // Only rows on screen are painted.
    delegate->painted.clear();
    // repaint() paints before it returns, so the record can be read at once.
    view->viewport()->repaint();
    EXPECT_FALSE(delegate->painted.isEmpty());
    // In 600 px fit header 0 (30 px), rows 1 to 9 (540 px) and header 10 (30 px), which makes 11;
    // the bound leaves room for one more.
    EXPECT_LE(delegate->painted.size(), 12);
}

TEST_F(SwipeListViewTest, DraggingPastHalfThePaneOpensAndLessSpringsBack)
{
    const int pane = view->paneWidth();
    EXPECT_EQ(pane, qRound(view->viewport()->width() * st::swipeRow.paneFraction));
    QSignalSpy activated(view, &SwipeListView::rowActivated);

    // A third of the pane is less than half, so the row has to slide back to 0.
    drag(centre(2), centre(2) - QPoint(pane / 3, 0));
    ASSERT_TRUE(test::spinUntil([&] { return settled(); }));
    EXPECT_FALSE(view->isOpen(row(2)));
    EXPECT_EQ(view->offsetOf(row(2)), 0);

    // Two thirds is past half, so the row has to go on to the full pane width by itself after the
    // release.
    drag(centre(2), centre(2) - QPoint(pane * 2 / 3, 0));
    ASSERT_TRUE(test::spinUntil([&] { return settled(); }));
    EXPECT_TRUE(view->isOpen(row(2)));
    EXPECT_EQ(view->offsetOf(row(2)), pane);
    EXPECT_TRUE(activated.isEmpty());

    // The buttons fill the uncovered end, in their order.
    const QRect rowBox = view->rowRect(row(2));
    const QRect edit = view->actionRect(row(2), QStringLiteral("edit"));
    const QRect del = view->actionRect(row(2), QStringLiteral("delete"));
    // QRect::right() is the last pixel inside, hence the + 1. For a row 400 px wide with a pane of
    // 160 px, right() is 399 and the first button starts at 240.
    EXPECT_EQ(edit.left(), rowBox.right() + 1 - pane);
    EXPECT_EQ(del.right(), rowBox.right());
    EXPECT_EQ(edit.right() + 1, del.left());
    EXPECT_EQ(edit.height(), kRowHeight);

    // A click on the open row closes it and activates nothing.
    click(QPoint(20, rowBox.center().y()));
    ASSERT_TRUE(test::spinUntil([&] { return settled(); }));
    EXPECT_FALSE(view->isOpen(row(2)));
    EXPECT_TRUE(activated.isEmpty());

    // Headers do not swipe.
    drag(centre(0), centre(0) - QPoint(pane, 0));
    // The drag covered the full pane width, so it was long enough to open an enabled row.
    EXPECT_NE(view->openIndex(), row(0));
    EXPECT_EQ(view->offsetOf(row(0)), 0);
}

TEST_F(SwipeListViewTest, AnActionClosesThePaneAndReportsItself)
{
    QSignalSpy actions(view, &SwipeListView::actionTriggered);
    QSignalSpy activated(view, &SwipeListView::rowActivated);
    // What an action opens (a confirmation over a picture of the page) finds
    // the row shut already, not sliding back behind it.
    QList<int> offsetsWhenRun;
    // The offset is read while the signal is being delivered; read after the click, it could not
    // tell a row shut before the report from one shut after it.
    QObject::connect(view, &SwipeListView::actionTriggered, view,
                     [&](const QModelIndex &index) { offsetsWhenRun << view->offsetOf(index); });
    view->openRow(row(3));
    // The button is clicked where it stands in a fully open row, so the slide has to end first.
    ASSERT_TRUE(test::spinUntil([&] { return settled(); }));
    click(view->actionRect(row(3), QStringLiteral("delete")).center());
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0][0].toModelIndex().row(), 3);
    EXPECT_EQ(actions[0][1].toString(), "delete");
    EXPECT_FALSE(view->isOpen(row(3)));
    // One entry of 0: the handler ran once and found the row already shut, with no slide left to
    // wait for.
    EXPECT_EQ(offsetsWhenRun, QList<int>{0});
    EXPECT_TRUE(activated.isEmpty());

    // An action can also be run directly on a row that is not open, and reports in the same way.
    view->triggerAction(row(4), QStringLiteral("edit"));
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[1][1].toString(), "edit");
}

TEST_F(SwipeListViewTest, OneOpenRowAndScrollingOrAContextRequestCloses)
{
    QSignalSpy changes(view, &SwipeListView::openChanged);
    view->openRow(row(1));
    view->openRow(row(2));
    ASSERT_TRUE(test::spinUntil([&] { return settled(); }));
    EXPECT_EQ(view->openIndex().row(), 2);
    EXPECT_EQ(view->offsetOf(row(1)), 0);
    // Opening row 2 closes row 1 first, so the second signal carries false for row 1.
    ASSERT_EQ(changes.size(), 3);  // 1 open, 1 closed, 2 open
    EXPECT_FALSE(changes[1][1].toBool());

    view->verticalScrollBar()->setValue(30);
    ASSERT_TRUE(test::spinUntil([&] { return settled(); }));
    EXPECT_FALSE(view->isOpen(row(2)));

    // A context request opens a closed row and closes an open one.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, centre(5), view->viewport()->mapToGlobal(centre(5)));
    // The same event is sent twice. Its position was worked out after the scroll, so it falls on
    // row 5 both times and the second one undoes the first.
    QApplication::sendEvent(view->viewport(), &menu);
    EXPECT_TRUE(view->isOpen(row(5)));
    QApplication::sendEvent(view->viewport(), &menu);
    EXPECT_FALSE(view->isOpen(row(5)));

    // A removed open row leaves nothing open.
    view->openRow(row(6));
    model.removeRow(6);
    // After the removal, index 6 belongs to the row that was number 7, which must not take over
    // the open state or the offset.
    EXPECT_FALSE(view->openIndex().isValid());
    EXPECT_EQ(view->offsetOf(row(6)), 0);
}

TEST_F(SwipeListViewTest, HoverFollowsThePointerOverEnabledRows)
{
    QTest::mouseMove(view->viewport(), centre(1));
    EXPECT_EQ(view->hoverIndex(), row(1));
    QTest::mouseMove(view->viewport(), centre(0));
    // A header clears the hover; row 1 does not stay marked while the pointer is elsewhere.
    EXPECT_FALSE(view->hoverIndex().isValid());
    QTest::mouseMove(view->viewport(), centre(2));
    // Cleared after the move, so that the list holds what this one repaint drew as hovered, and
    // that must be row 2 once.
    delegate->hovered.clear();
    view->viewport()->repaint();
    EXPECT_EQ(delegate->hovered, QStringList{"row 2"});
}

TEST_F(SwipeListViewTest, TheFooterFollowsTheLastRowAndExtendsTheScroll)
{
    const int rows = 4 * kHeaderHeight + 36 * kRowHeight;
    QScrollBar *bar = view->verticalScrollBar();
    // In a viewport 600 px high the range ends at 2280 - 600 = 1680; the 40 px footer below takes
    // it to 1720.
    EXPECT_EQ(bar->maximum(), rows - view->viewport()->height());

    auto *footer = new QLabel(QStringLiteral("更多"));
    footer->setFixedHeight(40);
    view->setFooter(footer);
    // The footer becomes a child of the viewport, so its geometry is in the same coordinates as
    // the row rectangles.
    EXPECT_EQ(footer->parentWidget(), view->viewport());
    EXPECT_EQ(bar->maximum(), rows + 40 - view->viewport()->height());
    bar->setValue(bar->maximum());
    EXPECT_TRUE(footer->isVisible());
    EXPECT_EQ(footer->geometry(), QRect(0, view->viewport()->height() - 40, view->viewport()->width(), 40));
    // Scrolled to the end, the footer takes the last 40 px and touches the last row: no gap and no
    // overlap.
    EXPECT_EQ(view->rowRect(row(39)).bottom() + 1, footer->y());

    footer->hide();
    // Hiding the footer gives its 40 px back and showing it takes them again, both at once: no
    // events are run in between.
    EXPECT_EQ(bar->maximum(), rows - view->viewport()->height());
    footer->show();
    EXPECT_EQ(bar->maximum(), rows + 40 - view->viewport()->height());
}

TEST_F(SwipeListViewTest, ToolTipsShowTheRowsTextAsPlainText)
{
    const QString markup = QStringLiteral("<b>粗体</b> & <img src=\"x\">");
    // The same markup goes to a header, a row that stays closed and a row that is opened later, so
    // differing answers come from the row's state and not from its text.
    for (int i : {0, 1, 2})
        model.item(i)->setData(markup, Qt::ToolTipRole);
    model.item(3)->setData(QStringLiteral("第三行"), Qt::ToolTipRole);
    // The checks below would say nothing about escaping if plainToolTip() returned this markup
    // unchanged.
    ASSERT_NE(plainToolTip(markup), markup);
    // A help event at `at`: the tip it shows, or "none" when it was ignored.
    const QString none = QStringLiteral("none");
    auto tipAt = [&](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &help);
        // QToolTip::text() can still hold an earlier tip, so it counts only when this event was
        // accepted.
        return help.isAccepted() ? QToolTip::text() : none;
    };
    EXPECT_EQ(tipAt(centre(1)), plainToolTip(markup));
    EXPECT_EQ(tipAt(centre(3)), QStringLiteral("第三行"));
    EXPECT_EQ(tipAt(centre(0)), none);  // a header
    EXPECT_EQ(tipAt(centre(4)), none);  // no tip of its own

    // Over the open row's pane the buttons speak for themselves.
    view->openRow(row(2));
    ASSERT_TRUE(test::spinUntil([&] { return view->offsetOf(row(2)) == view->paneWidth(); }));
    EXPECT_EQ(tipAt(view->actionRect(row(2), QStringLiteral("edit")).center()), none);
    // The part of the open row that the pane leaves covered still shows the row's own tip.
    EXPECT_EQ(tipAt(view->rowRect(row(2)).topLeft() + QPoint(10, 10)), plainToolTip(markup));
    // The tip belongs to the application and not to the view, so it is taken down before the next
    // test.
    QToolTip::hideText();
}

namespace {

// A footer whose height is set from outside, as a widget that sizes itself.
class GapFooter : public QWidget {
public:
    void setGap(int gap)
    {
        _gap = gap;
        // Announces the new size hint; changing the value alone would tell the parent nothing.
        updateGeometry();
    }
    QSize sizeHint() const override { return {0, _gap}; }

private:
    int _gap = 0;
};

}  // namespace

TEST_F(SwipeListViewTest, AFooterThatChangesItsHeightIsMeasuredAgain)
{
    const int rows = 4 * kHeaderHeight + 36 * kRowHeight;
    QScrollBar *bar = view->verticalScrollBar();
    auto *footer = new GapFooter;
    view->setFooter(footer);
    // Grows, shrinks to nothing and comes back. With a gap of 120 in a viewport 600 px high, the
    // range must end at 2280 + 120 - 600 = 1800.
    for (int gap : {40, 120, 0, 16}) {
        footer->setGap(gap);
        EXPECT_TRUE(test::spinUntil([&] { return bar->maximum() == rows + gap - view->viewport()->height(); })) << gap;
        if (gap > 0) {
            EXPECT_EQ(footer->height(), gap);
        }
    }
    // Changed while the list is hidden: measured when it shows.
    view->hide();
    footer->setGap(70);
    view->show();
    EXPECT_TRUE(test::spinUntil([&] { return bar->maximum() == rows + 70 - view->viewport()->height(); }));
}

TEST_F(SwipeListViewTest, ARowThatChangesItsHeightIsLaidOutAgain)
{
    // Row 3 starts at 30 + 60 + 60 = 150 px; once row 2 is 30 px high it must start at 120.
    const int below = view->rowRect(row(3)).top();
    // Row 2 becomes a 30 px header through a data change alone.
    model.item(2)->setText(QStringLiteral("#two"));
    EXPECT_TRUE(test::spinUntil([&] { return view->rowRect(row(2)).height() == kHeaderHeight; }));
    EXPECT_EQ(view->rowRect(row(3)).top(), below - (kRowHeight - kHeaderHeight));
}

TEST_F(SwipeListViewTest, AChangeThatKeepsTheRowsHeightsMeasuresThoseRowsAlone)
{
    for (int spacing : {0, 3}) {
        view->setSpacing(spacing);
        test::runPostedEvents();
        // The places before the renames, compared row by row afterwards, including rows outside
        // the viewport.
        QList<int> tops;
        for (int i = 0; i < model.rowCount(); ++i)
            tops << view->rowRect(row(i)).top();

        // Setting the spacing may have measured all the rows, so counting starts after its events
        // have run.
        delegate->measured = 0;
        model.item(5)->setText(QStringLiteral("row five"));
        model.item(6)->setText(QStringLiteral("row six"));
        test::runPostedEvents();
        // A layout would measure all 40 rows; painting measures the rows in view.
        EXPECT_LT(delegate->measured, model.rowCount()) << spacing;
        for (int i = 0; i < model.rowCount(); ++i)
            EXPECT_EQ(view->rowRect(row(i)).top(), tops[i]) << spacing << ", row " << i;

        // A height that changes lays the rows out again, the last row's too.
        model.item(6)->setText(QStringLiteral("#six"));
        // With no spacing, row 7 starts at 30 + 6 * 60 = 390 px and moves to 360 when row 6
        // shrinks to 30 px.
        EXPECT_TRUE(test::spinUntil([&] {
            return view->rowRect(row(7)).top() == tops[7] - kRowHeight + kHeaderHeight;
        })) << spacing;
        model.item(6)->setText(QStringLiteral("row six"));
        model.item(39)->setText(QStringLiteral("#39"));
        // No row follows the last one to show a shift, so its own height is the thing to wait for.
        EXPECT_TRUE(test::spinUntil([&] { return view->rowRect(row(39)).height() == kHeaderHeight; })) << spacing;
        EXPECT_EQ(view->rowRect(row(7)).top(), tops[7]) << spacing;
        // Puts the last row back, so that the second round, with spacing, starts from the same
        // heights.
        model.item(39)->setText(QStringLiteral("row 39"));
        test::runPostedEvents();
    }
}

TEST_F(SwipeListViewTest, TheScrollBarShowsWhenOnlyTheFooterOverflows)
{
    // Nine rows fit the viewport; the footer does not.
    model.removeRows(9, model.rowCount() - 9);
    // 30 + 8 * 60 = 510 px, which leaves 90 px free in a viewport of 600; the 10 px footer set
    // first still fits.
    const int rows = kHeaderHeight + 8 * kRowHeight;
    QScrollBar *bar = view->verticalScrollBar();
    ASSERT_TRUE(test::spinUntil([&] { return !bar->isVisible(); }));
    auto *footer = new GapFooter;
    footer->setGap(10);
    view->setFooter(footer);
    test::runPostedEvents();
    EXPECT_FALSE(bar->isVisible());

    const struct {
        int gap;
        bool bar;
    } cases[] = {{view->viewport()->height() - rows + 50, true}, {10, false}, {400, true}};
    for (const auto &c : cases) {
        footer->setGap(c.gap);
        EXPECT_TRUE(test::spinUntil([&] { return bar->isVisible() == c.bar; })) << c.gap;
        // Standing still: it stays.
        test::runPostedEvents();
        // A bar that appears narrows the viewport and can set off another layout, which must not
        // switch the bar back.
        EXPECT_EQ(bar->isVisible(), c.bar) << c.gap;
        EXPECT_EQ(bar->maximum(), qMax(0, rows + c.gap - view->viewport()->height())) << c.gap;
    }
}

TEST_F(SwipeListViewTest, TargetAnchorsCoverTheirRowOrActionWhileOnScreen)
{
    QWidget *anchor = view->setTargetAnchor(QStringLiteral("list.row"), row(2));
    QWidget *action = view->setTargetAnchor(QStringLiteral("list.delete"), row(2), QStringLiteral("delete"));
    EXPECT_EQ(OnboardingTargets::find(view, QStringLiteral("list.row")), anchor);
    EXPECT_EQ(OnboardingTargets::find(view, QStringLiteral("list.delete")), action);
    EXPECT_TRUE(anchor->isVisible());
    // The anchor lies over the row, so without this attribute it would take the mouse events meant
    // for the list.
    EXPECT_TRUE(anchor->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(anchor->geometry(), view->rowRect(row(2)));
    // Where the button stands once the row is open.
    const QRect rowBox = view->rowRect(row(2));
    const int pane = view->paneWidth();
    // The row is still closed here. The second of two buttons gets the odd pixel: a pane of 161 px
    // splits into 80 and 81.
    EXPECT_EQ(action->geometry(),
              QRect(rowBox.right() + 1 - pane + pane / 2, rowBox.top(), pane - pane / 2, rowBox.height()));

    // Rows inserted above move it along; scrolled off screen, it hides.
    model.insertRow(0, new QStandardItem(QStringLiteral("new")));
    // The anchor belongs to the row and not to its number: the row that was 2 is now 3, and the
    // anchor goes with it.
    EXPECT_TRUE(test::spinUntil([&] { return anchor->geometry() == view->rowRect(model.index(3, 0)); }));
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    EXPECT_FALSE(anchor->isVisible());
    view->verticalScrollBar()->setValue(0);
    EXPECT_TRUE(anchor->isVisible());

    // A click passes through the anchor to the row.
    QSignalSpy activated(view, &SwipeListView::rowActivated);
    click(anchor->geometry().center());
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0][0].toModelIndex().row(), 3);

    view->removeTargetAnchor(QStringLiteral("list.row"));
    EXPECT_EQ(OnboardingTargets::find(view, QStringLiteral("list.row")), nullptr);
}

TEST_F(SwipeListViewTest, PullingPastTheTopAsksForARefresh)
{
    QSignalSpy pulls(view, &SwipeListView::refreshRequested);
    QWheelEvent up(QPointF(50, 50), view->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, {}, Qt::NoScrollPhase, false);
    // An angle of 120 is one notch of an ordinary wheel. It is not enough at the top; the event of
    // 240 after it brings exactly one request.
    QApplication::sendEvent(view->viewport(), &up);
    EXPECT_TRUE(pulls.isEmpty());
    QWheelEvent far(QPointF(50, 50), view->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 240),
                    Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &far);
    EXPECT_EQ(pulls.size(), 1);

    // Away from the top a wheel scrolls.
    view->verticalScrollBar()->setValue(100);
    // Two notches add up to the 240 of the earlier event, but from position 100 they move the bar
    // and the count stays at one.
    QApplication::sendEvent(view->viewport(), &up);
    QApplication::sendEvent(view->viewport(), &up);
    EXPECT_EQ(pulls.size(), 1);
    EXPECT_LT(view->verticalScrollBar()->value(), 100);
}

namespace {

struct KeyedRow {
    QString key;
    QString text;
    // Takes in the text as well as the key, so rows with the same key can still differ; the tests
    // treat that as a changed row, not as another one.
    bool operator==(const KeyedRow &other) const { return key == other.key && text == other.text; }
};

// Reads rows separated by spaces, each a key with an optional text: "a b=x" gives a with an empty
// text and b with "x". Skipping empty parts makes an empty string give no rows instead of one with
// an empty key.
QList<KeyedRow> keyedRows(const QString &layout)
{
    QList<KeyedRow> rows;
    for (const QString &item : layout.split(' ', Qt::SkipEmptyParts)) {
        const QStringList parts = item.split('=');
        rows.append({parts[0], parts.value(1)});
    }
    return rows;
}

}  // namespace

TEST(KeyedListModelTest, AStepBecomesTheSmallestRunOfSignals)
{
    // Positions count in the list as it stands when the signal comes. From "a b c d e" to "b c d a
    // e", remove 0-0 leaves "b c d e", so a comes back at 3. Where two separate rows go, the
    // higher one goes first, which keeps the lower position valid.
    const struct {
        const char *name;
        const char *before;
        const char *after;
        QStringList expected;
    } cases[] = {
        {"first fill", "", "a b c", {"insert 0-2"}},
        {"one changed row", "a b c d", "a b=x c d", {"changed 1-1"}},
        {"one inserted", "a b c", "a n b c", {"insert 1-1"}},
        {"one removed", "a b c", "a c", {"remove 1-1"}},
        {"removed and a neighbour changed", "a b c d", "a=y c d", {"remove 1-1", "changed 0-0"}},
        {"replaced in the middle", "a b c d", "a x y d", {"remove 1-2", "insert 1-2"}},
        {"two changed runs", "a b c d e", "a=1 b=1 c d=1 e", {"changed 0-1", "changed 3-3"}},
        {"one moved down", "a b c d e", "b c d a e", {"remove 0-0", "insert 3-3"}},
        {"one moved up, another changed", "a b c d e", "a d b=x c e", {"remove 3-3", "insert 1-1", "changed 2-2"}},
        {"swapped ends", "a b c d", "d b c a", {"remove 3-3", "remove 0-0", "insert 0-0", "insert 3-3"}},
        {"emptied", "a b", "", {"remove 0-1"}},
        {"every row new", "a b", "x y=1 z", {"remove 0-1", "insert 0-2"}},
        {"nothing", "a b", "a b", {}},
    };
    for (const auto &c : cases) {
        KeyedListModel<KeyedRow> model;
        // Filled before the connections are made, so that the signals of this first fill are not
        // recorded.
        model.setRows(keyedRows(QString::fromLatin1(c.before)));
        QStringList seen;
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex &, int a, int b) {
            seen << QStringLiteral("insert %1-%2").arg(a).arg(b);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex &, int a, int b) {
            seen << QStringLiteral("remove %1-%2").arg(a).arg(b);
        });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex &a, const QModelIndex &b) {
            seen << QStringLiteral("changed %1-%2").arg(a.row()).arg(b.row());
        });
        // No case expects a reset; it is recorded so that a model that resets instead of sending
        // single steps fails the comparison.
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { seen << QStringLiteral("reset"); });
        model.setRows(keyedRows(QString::fromLatin1(c.after)));
        EXPECT_EQ(seen, c.expected) << c.name;
        EXPECT_EQ(model.rows(), keyedRows(QString::fromLatin1(c.after))) << c.name;
    }
}

TEST(KeyedListModelTest, FindsEachRowByItsKeyAfterEveryKindOfChange)
{
    // Each step follows a look-up, so that none finds the rows as they stood before it.
    enum Step { Insert, Remove, Set, ToTheEnd, SetRows };
    // The cases share one model, so each starts from the rows the one before it left, and their
    // order matters.
    const struct {
        const char *name;
        Step step;
        int at;
        const char *rows;  // the row put in, or the rows of SetRows
        const char *after;
    } cases[] = {
        {"one inserted in front", Insert, 0, "n", "n a b c d"},
        {"one inserted in the middle", Insert, 2, "m", "n a m b c d"},
        {"the first removed", Remove, 0, "", "a m b c d"},
        {"one in the middle removed", Remove, 2, "", "a m c d"},
        {"the first moved to the end", ToTheEnd, 0, "", "m c d a"},
        {"a row's key changed", Set, 1, "k", "m k d a"},
        {"a row's text changed", Set, 1, "k=x", "m k=x d a"},
        {"a step over all rows", SetRows, 0, "d z m", "d z m"},
        {"emptied", SetRows, 0, "", ""},
        {"filled again", SetRows, 0, "a b", "a b"},
    };
    KeyedListModel<KeyedRow> model;
    model.setRows(keyedRows(QStringLiteral("a b c d")));
    for (const auto &c : cases) {
        // The look-up the comment above asks for. In these cases a has no text, so comparing whole
        // rows finds it, and both sides give -1 once it is gone.
        EXPECT_EQ(model.rowOf(QStringLiteral("a")), model.rows().indexOf(KeyedRow{"a", ""})) << c.name;
        const QList<KeyedRow> rows = keyedRows(QString::fromLatin1(c.rows));
        switch (c.step) {
        case Insert:
            // first() needs a row to be there: the Insert and Set cases name exactly one, while
            // the Remove and ToTheEnd cases leave the list empty.
            model.insertRowAt(c.at, rows.first());
            break;
        case Remove:
            model.removeRowAt(c.at);
            break;
        case Set:
            model.setRowAt(c.at, rows.first());
            break;
        case ToTheEnd: {
            // Copied before the removal takes the row out. rowCount() is read after it: from "a m
            // c d", three rows remain and a goes in at 3.
            const KeyedRow row = model.rowAt(c.at);
            model.removeRowAt(c.at);
            model.insertRowAt(model.rowCount(), row);
            break;
        }
        case SetRows:
            model.setRows(rows);
            break;
        }
        const QList<KeyedRow> expected = keyedRows(QString::fromLatin1(c.after));
        // Stops the test on a mismatch, since the later cases build on these rows.
        ASSERT_EQ(model.rows(), expected) << c.name;
        for (int row = 0; row < expected.size(); ++row)
            EXPECT_EQ(model.rowOf(expected[row].key), row) << c.name << ", " << expected[row].key.toStdString();
        // These are all the keys used in the table. Those missing from the expected rows must give
        // -1, so no old position may linger after a removal or a changed key.
        for (const char *gone : {"a", "b", "c", "d", "k", "m", "n", "z"}) {
            if (!std::any_of(expected.cbegin(), expected.cend(), [&](const KeyedRow &r) { return r.key == gone; }))
                EXPECT_EQ(model.rowOf(QString::fromLatin1(gone)), -1) << c.name << ", " << gone;
        }
    }
}
