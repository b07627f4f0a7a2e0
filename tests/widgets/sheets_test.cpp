/*
 * Drives bottom sheets, and the option sheet built on them, through the ways a user or the code
 * can end them. Running a sheet gives a pending task, so a test looks the visible sheet up in the
 * window, acts on it and then awaits the task. Finishing yields the given value; dismissing the
 * sheet or losing its window yields nullopt. The tests also cover input blocked under a sheet,
 * resting on the bottom edge, dragging by the handle and scrolling in long lists.
 */
#include "widgets/bottom_sheet.h"
#include "widgets/cover_modality.h"
#include "widgets/option_sheet.h"

#include "support/async_test.h"
#include "support/settle.h"
#include "support/window_system_close.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Gives a test a shown window of its own with a page label to open sheets from. A test may delete
// the window itself if it then sets the pointer to null, since TearDown deletes whatever is left
// there.
class SheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = new QWidget;
        window->resize(480, 800);
        page = new QLabel(QStringLiteral("page"), window);
        window->show();
    }
    void TearDown() override { delete window; }

    // Hidden sheets are skipped, since one from an earlier round may still be a child of the
    // window. Gives null when none is visible.
    template <typename S>
    S *openSheet()
    {
        for (S *sheet : window->findChildren<S *>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }

    QList<TypeOption> statuses() const
    {
        return {{QStringLiteral("pending"), QStringLiteral("待办")},
                {QStringLiteral("in_progress"), QStringLiteral("进行中")},
                {QStringLiteral("completed"), QStringLiteral("已完成")},
                {QStringLiteral("cancelled"), QStringLiteral("已取消")}};
    }

    QWidget *window = nullptr;
    QLabel *page = nullptr;
};

TEST_F(SheetTest, FinishGivesTheValueAndDismissalsGiveNone)
{
    // Escape, a click on the scrim, closing the widget and dismissing from code must all end the
    // task without a value.
    const std::function<void(BottomSheet *)> dismissals[] = {
        [](BottomSheet *s) { QTest::keyClick(s, Qt::Key_Escape); },
        [](BottomSheet *s) { QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(5, 5)); },  // on the scrim
        [](BottomSheet *s) { s->close(); },
        [](BottomSheet *s) { s->dismiss(); },
    };
    for (const auto &dismiss : dismissals) {
        auto task = BottomSheet::run(new BottomSheet(page, QStringLiteral("标题")));
        BottomSheet *sheet = openSheet<BottomSheet>();
        ASSERT_NE(sheet, nullptr);
        // The sheet has to count as open before it is dismissed, or the nullopt would say little
        // about the dismissal.
        EXPECT_TRUE(CoverModality::isOpenOver(sheet));
        dismiss(sheet);
        EXPECT_EQ(test::await(std::move(task)), std::nullopt);
        EXPECT_TRUE(test::settle());
    }

    // The typed form unpacks the finished value to the asked type; the list comes back in the
    // order given, b before a.
    auto task = BottomSheet::runAs<QStringList>(new BottomSheet(page));
    openSheet<BottomSheet>()->finish(QStringList{QStringLiteral("b"), QStringLiteral("a")});
    EXPECT_EQ(test::await(std::move(task)), std::optional<QStringList>({QStringLiteral("b"), QStringLiteral("a")}));
}

TEST_F(SheetTest, ANonDismissibleSheetIgnoresScrimAndEscapeButNotItsWindowGoing)
{
    auto *made = new BottomSheet(page);
    // Set before the sheet is run, so it is in force from the moment the sheet opens.
    made->setDismissible(false);
    auto task = BottomSheet::run(made);
    BottomSheet *sheet = openSheet<BottomSheet>();
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
    // Settles before looking, so that a dismissal begun by the key or the click would have had
    // time to show.
    EXPECT_TRUE(test::settle());
    EXPECT_TRUE(sheet->isVisible());

    // The sheet goes with its window, but the task must still end, or whoever awaits it would wait
    // forever.
    delete window;
    // Keeps TearDown from deleting the window a second time; deleting null does nothing.
    window = nullptr;
    EXPECT_EQ(test::await(std::move(task)), std::nullopt);
}

TEST_F(SheetTest, TheWindowUnderASheetTakesNoInputButClosesWithIt)
{
    auto *field = new QLineEdit(window);
    auto *button = new QPushButton(QStringLiteral("保存"), window);
    int presses = 0;
    QObject::connect(button, &QPushButton::clicked, window, [&presses] { ++presses; });
    auto *made = new BottomSheet(page);
    // The sheet cannot be dismissed by the user, so only the closing of the window can end it
    // below.
    made->setDismissible(false);
    auto task = BottomSheet::run(made);
    BottomSheet *sheet = openSheet<BottomSheet>();
    ASSERT_NE(sheet, nullptr);
    // The events are aimed at the widgets directly, so an empty field and no presses show that
    // input is blocked, not merely covered by the sheet.
    QTest::keyClicks(field, QStringLiteral("abc"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(presses, 0);

    // The title bar's close button closes the window and, with it, even this sheet.
    const QPointer<BottomSheet> open(sheet);
    EXPECT_TRUE(test::requestWindowClose(window));
    ASSERT_FALSE(window->isVisible());
    // Accepts a sheet that is hidden or already deleted; the pointer turns null in the second
    // case.
    ASSERT_TRUE(test::spinUntil([&] { return !open || !open->isVisible(); }));
    EXPECT_EQ(test::await(std::move(task)), std::nullopt);

    // Once it is gone the window takes input again.
    window->show();
    // The same keys that were swallowed above now arrive, so the block was lifted along with the
    // sheet.
    QTest::keyClicks(field, QStringLiteral("abc"));
    EXPECT_EQ(field->text(), QStringLiteral("abc"));
}

TEST_F(SheetTest, SitsOnTheBottomEdgeWithTitleContentAndActions)
{
    auto *made = new BottomSheet(page, QStringLiteral("选择关联人脉"));
    made->content()->addWidget(new QLabel(QStringLiteral("内容"), made->contentWidget()));
    QPushButton *ok = made->addAction(QStringLiteral("确定"), theme::ButtonVariant::Filled);
    auto task = BottomSheet::run(made);
    BottomSheet *sheet = openSheet<BottomSheet>();
    // Waits until the panel has come to rest. QRect::bottom() is the last row inside the
    // rectangle, so touching the edge means the height minus 1.
    ASSERT_TRUE(test::spinUntil([&] { return sheet->panel()->geometry().bottom() == sheet->height() - 1; }));
    EXPECT_EQ(sheet->title(), QStringLiteral("选择关联人脉"));
    EXPECT_LT(sheet->panel()->height(), sheet->height() / 2);  // short content, short sheet
    EXPECT_TRUE(ok->isVisible());
    // The action does not end the sheet by itself here; the handler does so by finishing with a
    // value.
    QObject::connect(ok, &QPushButton::clicked, sheet, [sheet] { sheet->finish(42); });
    ok->click();
    EXPECT_EQ(test::await(std::move(task)), std::optional<QVariant>(42));
}

TEST_F(SheetTest, DraggingTheHandleFarDownDismissesAndAShortDragSnapsBack)
{
    auto task = BottomSheet::run(new BottomSheet(page, QStringLiteral("标题")));
    BottomSheet *sheet = openSheet<BottomSheet>();
    QWidget *handle = sheet->handle();
    // The panel's top when its bottom touches the sheet's bottom edge; the drags below are
    // measured against this place.
    const int rest = sheet->height() - sheet->panel()->height();
    ASSERT_TRUE(test::spinUntil([&] { return sheet->panel()->y() == rest; }));

    // Presses the handle at its centre, moves by dy and releases there. The move is built by hand
    // so that it carries the left button as held down and a matching global position.
    auto drag = [&](int dy) {
        const QPoint at = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, at);
        QMouseEvent move(QEvent::MouseMove, QPointF(at.x(), at.y() + dy),
                         handle->mapToGlobal(QPointF(at.x(), at.y() + dy)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(0, dy));
    };
    // Five pixels are too few to dismiss, so the panel goes back to its resting place and the
    // sheet stays open.
    drag(5);
    EXPECT_TRUE(test::spinUntil([&] { return sheet->panel()->y() == rest; }));
    EXPECT_TRUE(sheet->isVisible());
    // A drag by the panel's whole height is far enough and ends the task like any other dismissal.
    drag(sheet->panel()->height());
    EXPECT_EQ(test::await(std::move(task)), std::nullopt);
}

TEST_F(SheetTest, OptionSheetChecksTheCurrentValueAndReturnsTheTappedOne)
{
    auto task = OptionSheet::pick(page, QStringLiteral("任务状态"), statuses(), QStringLiteral("in_progress"));
    auto *sheet = openSheet<OptionSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("任务状态"));
    ASSERT_EQ(sheet->rows().size(), 4);
    QStringList labels;
    QList<bool> checked;
    // Collects labels and marks in row order, so one comparison each covers the order as well as
    // the content.
    for (OptionRow *row : sheet->rows()) {
        labels << row->text();
        checked << row->isSelected();
    }
    EXPECT_EQ(labels,
              (QStringList{QStringLiteral("待办"), QStringLiteral("进行中"), QStringLiteral("已完成"),
                           QStringLiteral("已取消")}));
    EXPECT_EQ(checked, (QList<bool>{false, true, false, false}));
    // A tap on a row is the whole choice: the task ends with that option's key, not its label, and
    // no confirm step follows.
    QTest::mouseClick(sheet->rows().at(2), Qt::LeftButton);
    EXPECT_EQ(test::await(std::move(task)), std::optional<QString>(QStringLiteral("completed")));
}

TEST_F(SheetTest, OptionSheetWithoutAMatchChecksNothingAndDismissalGivesNone)
{
    // No current value and one that matches no option must look alike: no row is marked.
    for (const std::optional<QString> &current :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("x"))}) {
        auto task = OptionSheet::pick(page, QStringLiteral("任务状态"), statuses(), current);
        auto *sheet = openSheet<OptionSheet>();
        for (OptionRow *row : sheet->rows())
            EXPECT_FALSE(row->isSelected());
        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_EQ(test::await(std::move(task)), std::nullopt);
        EXPECT_TRUE(test::settle());
    }
}

TEST_F(SheetTest, LongOptionListsScrollAndEveryRowCanBeReached)
{
    QList<TypeOption> days;
    // Makes 31 options, with keys 0 to 30, which is more than the window can show at once.
    for (int i = 0; i <= 30; ++i)
        days << TypeOption{QString::number(i), i == 0 ? QStringLiteral("当天") : QStringLiteral("提前 %1 天").arg(i)};
    auto task = OptionSheet::pick(page, QStringLiteral("提前提醒天数"), days, QStringLiteral("30"));
    auto *sheet = openSheet<OptionSheet>();
    ASSERT_EQ(sheet->rows().size(), 31);
    // However long the list, the panel stays within the sheet, and the rest is reached by
    // scrolling.
    EXPECT_LE(sheet->panel()->height(), sheet->height());
    QScrollBar *bar = sheet->scrollArea()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    // The current choice, the last row, is scrolled into view.
    OptionRow *last = sheet->rows().last();
    ASSERT_TRUE(test::spinUntil([&] {
        // The row's geometry is in content coordinates. Taking off the scroll position gives its
        // place in the viewport: a row at 1500 with the bar at 1200 is seen at 300.
        const QRect seen = last->geometry().translated(0, -bar->value());
        return sheet->scrollArea()->viewport()->rect().contains(seen);
    }));
    // Tapping the row that is already current still ends the sheet and gives its key.
    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_EQ(test::await(std::move(task)), std::optional<QString>(QStringLiteral("30")));
}

}  // namespace
