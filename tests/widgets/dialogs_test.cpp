/*
 * Runs the confirm, text prompt and notice dialogs through their ways of closing and checks what
 * each task returns. A test calls a show function, finds the open dialog in the fixture's window,
 * drives it by click or key and awaits the task: a confirmation gives a bool, a prompt an optional
 * text. A closed dialog is deleted a little later, so tests that open several in a row let events
 * settle in between. Otherwise the next lookup could meet the old one.
 */
#include "widgets/confirm_dialog.h"
#include "widgets/cover_modality.h"
#include "widgets/notice_dialog.h"
#include "widgets/text_prompt_dialog.h"

#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

// Holds a window with a label as its page, from which the dialogs are opened. The window is a raw
// pointer so that a test can destroy it early; that test must then set it to null, as TearDown
// deletes it.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = new QWidget;
        window->resize(800, 600);
        page = new QLabel(QStringLiteral("page"), window);
        window->show();
    }
    void TearDown() override { delete window; }

    template <typename D>
    D *openDialog() const
    {
        return test::openDialog<D>(window);
    }

    QWidget *window = nullptr;
    QLabel *page = nullptr;
};

TEST_F(DialogTest, ConfirmShowsTitleContentAndTheTwoActions)
{
    auto task = showConfirm(page, QStringLiteral("删除联系人"), QStringLiteral("确定删除「张三」吗？"));
    auto *dialog = openDialog<ConfirmDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(CoverModality::isOpenOver(dialog));
    QStringList texts;
    // The search covers the dialog's own descendants, so the page's label, which belongs to the
    // window, is not among the texts.
    for (QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("删除联系人")));
    EXPECT_TRUE(texts.contains(QStringLiteral("确定删除「张三」吗？")));
    EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("取消"));
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("删除"));
    dialog->confirmButton()->click();
    EXPECT_TRUE(test::await(std::move(task)));
}

TEST_F(DialogTest, ConfirmIsFalseForEveryOtherWayOfClosing)
{
    // Cancel button, Escape, a click on the scrim and close(): the four ways out that must count
    // as a no.
    const std::function<void(ConfirmDialog *)> closers[] = {
        [](ConfirmDialog *d) { d->cancelButton()->click(); },
        [](ConfirmDialog *d) { QTest::keyClick(d, Qt::Key_Escape); },
        [](ConfirmDialog *d) { QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(5, 5)); },  // on the scrim
        [](ConfirmDialog *d) { d->close(); },
    };
    for (const auto &close : closers) {
        // Each way of closing gets a fresh dialog and a fresh task.
        auto task = showConfirm(page, QStringLiteral("删除任务"), QStringLiteral("确定删除「周报」吗？"));
        auto *dialog = openDialog<ConfirmDialog>();
        ASSERT_NE(dialog, nullptr);
        close(dialog);
        EXPECT_FALSE(test::await(std::move(task)));
        EXPECT_TRUE(test::settle());  // the closed dialog is deleted
    }
}

TEST_F(DialogTest, ConfirmAnswersFalseWhenItsWindowGoes)
{
    auto task = showConfirm(page, QStringLiteral("删除"), QStringLiteral("确定？"));
    ASSERT_NE(openDialog<ConfirmDialog>(), nullptr);
    // The dialog is destroyed with the window while its question is open; the task has to end all
    // the same, with false.
    delete window;
    // Keeps TearDown from deleting the window a second time, since deleting null does nothing.
    window = nullptr;
    EXPECT_FALSE(test::await(std::move(task)));
}

TEST_F(DialogTest, PromptStartsWithTheInitialTextAndTakesTheFocus)
{
    auto task = showTextPrompt(page, QStringLiteral("重命名自定义类型"), QStringLiteral("新名称"),
                               QStringLiteral("保存"), QStringLiteral("朋友"));
    auto *dialog = openDialog<TextPromptDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("朋友"));
    EXPECT_EQ(dialog->field()->placeholderText(), QStringLiteral("新名称"));
    // This asks which child holds the focus within the dialog, so it does not depend on the window
    // being active.
    EXPECT_EQ(dialog->focusWidget(), dialog->field());
    EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("取消"));
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("保存"));
    dialog->cancelButton()->click();
    // Cancelling gives no value at all, not the initial text, so a caller can tell it from saving
    // the name unchanged.
    EXPECT_EQ(test::await(std::move(task)), std::nullopt);
}

TEST_F(DialogTest, PromptStaysOpenOnBlanksAndReturnsTheTrimmedText)
{
    auto task = showTextPrompt(page, QStringLiteral("新增账户类型"), QStringLiteral("类型名称，如：投资"),
                               QStringLiteral("创建"));
    auto *dialog = openDialog<TextPromptDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field()->text(), QString());

    // Three blanks trim down to an empty text, which neither the button nor Return may accept.
    dialog->field()->setText(QStringLiteral("   "));
    dialog->confirmButton()->click();
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    // Gives a close that was only queued the time to happen before the dialog is checked for being
    // open.
    EXPECT_TRUE(test::settle());
    EXPECT_TRUE(dialog->isVisible());

    dialog->field()->setText(QStringLiteral("  投资 "));
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    // The blanks at both ends are gone: two before and one after.
    EXPECT_EQ(test::await(std::move(task)), std::optional<QString>(QStringLiteral("投资")));
}

TEST_F(DialogTest, PromptConfirmButtonAndDismissal)
{
    {
        auto task = showTextPrompt(page, QStringLiteral("新增"), QStringLiteral("名称"), QStringLiteral("创建"));
        auto *dialog = openDialog<TextPromptDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->field()->setText(QStringLiteral("买菜"));
        dialog->confirmButton()->click();
        EXPECT_EQ(test::await(std::move(task)), std::optional<QString>(QStringLiteral("买菜")));
        // Lets the first dialog go before the second block looks for one of the same type.
        EXPECT_TRUE(test::settle());
    }
    {
        auto task = showTextPrompt(page, QStringLiteral("新增"), QStringLiteral("名称"), QStringLiteral("创建"));
        auto *dialog = openDialog<TextPromptDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->field()->setText(QStringLiteral("买菜"));
        // Text is already typed here, and Escape must still drop it.
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_EQ(test::await(std::move(task)), std::nullopt);
    }
}

TEST_F(DialogTest, EnterTakesThePrimaryActionOrTheFocusedOne)
{
    // A delete confirmation: Enter as it opens deletes; with the focus moved back
    // to 取消, Enter keeps.
    for (const bool backToCancel : {false, true}) {
        SCOPED_TRACE(backToCancel);
        auto task = showConfirm(page, QStringLiteral("删除任务"), QStringLiteral("确定删除「周报」吗？"));
        auto *dialog = openDialog<ConfirmDialog>();
        ASSERT_NE(dialog, nullptr);
        // The key goes to whatever has the focus, so the test waits until that is the confirm
        // button.
        ASSERT_TRUE(test::spinUntil([&] { return QApplication::focusWidget() == dialog->confirmButton(); }));
        if (backToCancel)
            QTest::keyClick(dialog->confirmButton(), Qt::Key_Backtab);
        // Return may delete the dialog while the test waits. The guarded pointer turns null then,
        // where the plain one would dangle.
        const QPointer<ConfirmDialog> open(dialog);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(test::spinUntil([&] { return !open || !open->isVisible(); }));
        // Confirmed in the first round, where the focus stayed put, and refused in the second,
        // where it was moved to cancel.
        EXPECT_EQ(test::await(std::move(task)), !backToCancel);
        EXPECT_TRUE(test::settle());
    }
    // A notice closes on Enter.
    auto notice = showNotice(page, QStringLiteral("本地缓存已重建"), QStringLiteral("已新建本地缓存。"));
    auto *dialog = openDialog<NoticeDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::focusWidget() == dialog->closeButton(); }));
    const QPointer<NoticeDialog> open(dialog);
    // The keypad's Enter this time; the confirmations above used Return.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    ASSERT_TRUE(test::spinUntil([&] { return !open || !open->isVisible(); }));
    test::await(std::move(notice));
}

}  // namespace

TEST_F(DialogTest, ANoticeOfManyWrappedLinesShowsThemAll)
{
    const QString text = QStringLiteral("很长的一段说明文字，需要折成好几行才能放下。").repeated(12);
    auto task = showNotice(page, QStringLiteral("提示"), text);
    auto *dialog = openDialog<NoticeDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(test::settle());
    QLabel *label = dialog->textLabel();
    // Makes sure that the text really wraps, to more than three lines' height. With a short text
    // the checks below would pass without showing anything.
    ASSERT_GT(label->heightForWidth(label->width()), 3 * label->fontMetrics().height());
    // As tall as its lines need at the width it has, and inside the panel.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    // A label that is tall enough could still run out of the panel, so its whole rectangle has to
    // lie inside.
    EXPECT_TRUE(dialog->panel()->rect().contains(label->geometry()));
    dialog->closeButton()->click();
    test::await(std::move(task));
}
