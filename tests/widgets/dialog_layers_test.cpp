/*
 * Checks that dialogs and bottom sheets are layers inside their window: child widgets that cover
 * it, dim the page, follow its size and stack in the order they open. A test starts a dialog,
 * which yields a task, finds the open widget, acts on it and then awaits the task for the answer.
 * Stacking is read from the order of the parent's children, where a later sibling is painted above
 * an earlier one. Dimming is read from a pixel of the grabbed window. The fixture's window is
 * active before a test starts, since several checks depend on focus.
 */
#include "widgets/bottom_sheet.h"
#include "widgets/confirm_dialog.h"
#include "widgets/notice_dialog.h"
#include "widgets/toast_host.h"

#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

// A window away from the screen's corner over a page of one colour.
class DialogLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = new QWidget;
        window->setGeometry(200, 150, 800, 600);
        page = new QWidget(window);
        page->setGeometry(window->rect());
        // A child widget does not paint its palette's window colour unless this is on, and the
        // pixel checks need that colour.
        page->setAutoFillBackground(true);
        paintPage(Qt::red);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(test::spinUntil([&] { return window->isActiveWindow(); }));
    }
    // The window owns the page and whatever layers are still open in it, so they go with it.
    void TearDown() override { delete window; }

    void paintPage(const QColor &color)
    {
        QPalette p = page->palette();
        p.setColor(QPalette::Window, color);
        page->setPalette(p);
    }
    // What `color` looks like under a scrim of `scrim`.
    static QColor underScrim(const QColor &color, const QColor &scrim)
    {
        // Blending one pixel with the same painter gives the colour with the same rounding as on
        // screen, with no alpha arithmetic to repeat here.
        QImage image(1, 1, QImage::Format_RGB32);
        image.fill(color);
        // The painter is a temporary, so it has finished with the image before the pixel is read.
        QPainter(&image).fillRect(image.rect(), scrim);
        return image.pixelColor(0, 0);
    }
    // The window's top-left corner as the screen shows it.
    QColor shownCorner() const { return window->grab().toImage().pixelColor(5, 5); }

    // A layer of the window as large as it, above the page, with the live page under its scrim.
    void expectLayerOverLivePage(QDialog *dialog, const QColor &scrim)
    {
        // Not a window of its own, yet belonging to this one: together the two checks say it is a
        // plain child.
        EXPECT_FALSE(dialog->isWindow());
        EXPECT_EQ(dialog->window(), window);
        EXPECT_EQ(dialog->geometry(), window->rect());
        EXPECT_GT(window->children().indexOf(dialog), window->children().indexOf(page));
        EXPECT_EQ(shownCorner(), underScrim(Qt::red, scrim));
        // The colour changes while the layer is open. A layer that had painted a picture of the
        // page taken at opening would still show red.
        paintPage(Qt::blue);
        EXPECT_EQ(shownCorner(), underScrim(Qt::blue, scrim)) << "the page under the scrim is live";
        window->resize(640, 480);
        // The layer may follow the resize a little later, so this waits instead of comparing at
        // once.
        EXPECT_TRUE(test::spinUntil([&] { return dialog->geometry() == window->rect(); }));
    }

    QWidget *window = nullptr;
    QWidget *page = nullptr;
};

}  // namespace

TEST_F(DialogLayerTest, ADialogStandsInItsWindowOverTheLivePage)
{
    auto task = showNotice(page, QStringLiteral("本地缓存已重建"), QStringLiteral("已新建本地缓存。"));
    auto *dialog = test::openDialog<NoticeDialog>(window);
    ASSERT_NE(dialog, nullptr);
    expectLayerOverLivePage(dialog, st::dialog.scrim.color());
    dialog->closeButton()->click();
    test::await(std::move(task));
}

TEST_F(DialogLayerTest, ASheetStandsInItsWindowOverTheLivePage)
{
    auto task = BottomSheet::run(new BottomSheet(page, QStringLiteral("选择")));
    auto *sheet = test::openDialog<BottomSheet>(window);
    ASSERT_NE(sheet, nullptr);
    expectLayerOverLivePage(sheet, st::bottomSheet.scrim.color());
    sheet->dismiss();
    EXPECT_EQ(test::await(std::move(task)), std::nullopt);
}

TEST_F(DialogLayerTest, ADialogOpenedInADialogCoversItTakesItsInputAndGoesWithIt)
{
    auto outer = showNotice(page, QStringLiteral("本地缓存已重建"), QStringLiteral("已新建本地缓存。"));
    auto *first = test::openDialog<NoticeDialog>(window);
    ASSERT_NE(first, nullptr);
    // Asked for from a button inside the first dialog, so the second one is laid over that dialog
    // and not directly over the window.
    auto inner = showConfirm(first->closeButton(), QStringLiteral("删除任务"), QStringLiteral("确定删除吗？"));
    auto *second = test::openDialog<ConfirmDialog>(first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->parentWidget(), first);
    EXPECT_EQ(second->geometry(), first->rect());

    // Tab goes round the one on top.
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::focusWidget() == second->confirmButton(); }));
    // Four presses are more than the two buttons, so the focus has to wrap round at least once
    // without leaving the dialog.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(second->isAncestorOf(QApplication::focusWidget())) << i;
    }

    // A tap on a button of the page under both lands on the scrim on top: the
    // question is dismissed, the button stays unpressed, the dialog under it open.
    auto *button = new QPushButton(QStringLiteral("保存"), page);
    button->setGeometry(10, 10, 80, 30);
    button->show();
    int presses = 0;
    QObject::connect(button, &QPushButton::clicked, page, [&presses] { ++presses; });
    // Sent to the native window, so Qt itself picks the widget under the pointer; a click aimed at
    // the button would bypass the layers. The page starts at the window's origin, so the button's
    // centre, (49, 24), is the same point in both.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    EXPECT_FALSE(test::await(std::move(inner)));
    EXPECT_EQ(presses, 0);
    EXPECT_TRUE(first->isVisible());

    // The dialog under it closing takes the one on top along, unanswered.
    auto again = showConfirm(first->closeButton(), QStringLiteral("删除任务"), QStringLiteral("确定删除吗？"));
    ASSERT_NE(test::openDialog<ConfirmDialog>(first), nullptr);
    // Only the lower dialog is closed. The inner task must still finish, with false, rather than
    // wait for an answer that cannot come.
    first->reject();
    EXPECT_FALSE(test::await(std::move(again)));
    test::await(std::move(outer));
    EXPECT_EQ(presses, 0);
}

TEST_F(DialogLayerTest, TheFocusGoesBackWhereItWasAndBarsStandUnderTheDialog)
{
    auto *field = new QLineEdit(window);
    field->show();
    field->setFocus();
    ASSERT_TRUE(test::spinUntil([&] { return field->hasFocus(); }));
    auto task = showConfirm(page, QStringLiteral("删除任务"), QStringLiteral("确定删除吗？"));
    auto *dialog = test::openDialog<ConfirmDialog>(window);
    ASSERT_NE(dialog, nullptr);
    // The dialog has to hold the focus first, or finding it back in the field at the end would
    // prove nothing.
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::focusWidget() == dialog->confirmButton(); }));

    // A bar the window shows meanwhile stands above the page, under the dialog's scrim.
    ToastHost *host = ToastHost::of(page);
    // Shrinks the bar's times to a thousandth, so that the wait for it to go at the end is short.
    host->setTimeScale(0.001);
    host->show(SnackBar{QStringLiteral("已保存")});
    ASSERT_NE(host->currentView(), nullptr);
    // A reference to the live list, so the positions below are those after the bar was added.
    const QObjectList &stack = window->children();
    EXPECT_GT(stack.indexOf(host->currentView()), stack.indexOf(page));
    EXPECT_LT(stack.indexOf(host->currentView()), stack.indexOf(dialog));

    dialog->cancelButton()->click();
    EXPECT_FALSE(test::await(std::move(task)));
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_TRUE(test::spinUntil([&] { return !host->isShowing(); }));
}

TEST_F(DialogLayerTest, ALaterDialogStaysOnTopWhenTheWindowChangesSize)
{
    auto sheetTask = BottomSheet::run(new BottomSheet(page, QStringLiteral("选择")));
    auto *sheet = test::openDialog<BottomSheet>(window);
    ASSERT_NE(sheet, nullptr);
    auto notice = showNotice(page, QStringLiteral("本地缓存已重建"), QStringLiteral("已新建本地缓存。"));
    auto *dialog = test::openDialog<NoticeDialog>(window);
    ASSERT_NE(dialog, nullptr);
    // Looks the positions up again at each call, as restacking changes them.
    const auto onTop = [&] { return window->children().indexOf(dialog) > window->children().indexOf(sheet); };
    EXPECT_TRUE(onTop());
    window->resize(640, 480);
    ASSERT_TRUE(test::spinUntil([&] { return sheet->geometry() == window->rect(); }));
    // Checked after the sheet has followed the resize, which is the moment the sheet could have
    // come up over the notice.
    EXPECT_EQ(dialog->geometry(), window->rect());
    EXPECT_TRUE(onTop());

    dialog->closeButton()->click();
    test::await(std::move(notice));
    sheet->dismiss();
    EXPECT_EQ(test::await(std::move(sheetTask)), std::nullopt);
}
