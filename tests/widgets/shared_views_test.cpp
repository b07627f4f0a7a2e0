/*
 * Checks small views shared between pages: the empty state, the offline banner, the section card,
 * the width-limiting box and the bar above an on-screen keyboard. They are built directly, without
 * a page of the app around them. Where a layout or a window size decides the result, the test
 * settles before it reads geometry or fonts.
 */
#include "widgets/constrained_content.h"
#include "widgets/empty_state.h"
#include "widgets/keyboard_done_bar.h"
#include "widgets/offline_banner.h"
#include "widgets/section_card.h"
#include "widgets/stat_box.h"
#include "widgets/theme/icons.h"

#include "support/async_test.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

using icons::Icon;

TEST(EmptyState, ActionButtonIsDisabledWithoutAnAction)
{
    // A label without a callback still makes a button, but a disabled one; without a label, as in
    // the last case below, there is no button at all.
    EmptyState without(icons::glyph(Icon::People), QStringLiteral("暂无联系人"), QString(),
                       QStringLiteral("添加联系人"));
    ASSERT_NE(without.actionButton(), nullptr);
    EXPECT_FALSE(without.actionButton()->isEnabled());

    int calls = 0;
    EmptyState with(icons::glyph(Icon::People), QStringLiteral("暂无联系人"), QStringLiteral("点击右下角 + 添加"),
                    QStringLiteral("添加联系人"), [&] { ++calls; });
    with.actionButton()->click();
    EXPECT_EQ(calls, 1);

    EmptyState bare(icons::glyph(Icon::SearchOff), QStringLiteral("未找到联系人"));
    EXPECT_EQ(bare.actionButton(), nullptr);
}

TEST(OfflineBanner, RefreshButtonReportsAndScalesWithWideWindows)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *banner = new OfflineBanner(QStringLiteral("离线模式 - 显示缓存数据"));
    layout->addWidget(banner);
    layout->addStretch(1);
    QSignalSpy refresh(banner, &OfflineBanner::refreshRequested);
    EXPECT_EQ(banner->refreshButton()->text(), QStringLiteral("刷新"));
    banner->refreshButton()->click();
    EXPECT_EQ(refresh.count(), 1);

    // At 800 wide the font stays at its base of 12 pixels. At 1200 the scale is 1.08, and 12.96
    // rounds to 13.
    window.resize(800, 300);
    window.show();
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(banner->refreshButton()->font().pixelSize(), 12);
    window.resize(1200, 300);
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(banner->refreshButton()->font().pixelSize(), 13);  // 12 x 1.08
}

TEST(SectionCard, HeaderHoldsTitleAndTrailingView)
{
    // Both views are created without a parent; the card takes them in as descendants and so
    // deletes them with itself.
    auto *child = new StatBox(QStringLiteral("支出"), QStringLiteral("¥12"), Qt::red);
    auto *trailing = new QPushButton(QStringLiteral("3 笔"));
    SectionCard card(icons::glyph(Icon::Wallet), QStringLiteral("往来"), child, trailing);
    card.resize(400, 200);
    card.show();
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(card.title(), QStringLiteral("往来"));
    EXPECT_TRUE(card.isAncestorOf(child));
    EXPECT_TRUE(card.isAncestorOf(trailing));
    // The card is 400 wide, so a left edge past 200 puts the view wholly in the right half.
    EXPECT_GT(trailing->geometry().left(), 200);  // at the right end
    EXPECT_GT(child->geometry().top(), trailing->geometry().top());
}

TEST(ConstrainedContent, NarrowsTheChildOnlyWhenTheWindowIsWider)
{
    struct Case {
        int windowWidth;
        int childWidth;
    };
    // Up to 720 the child fills the window. Wider windows hold it to a limit that grows in steps:
    // 720 at 900, 960 at 1300 and 1100 at 1600.
    const Case cases[] = {{720, 720}, {700, 700}, {900, 720}, {1300, 960}, {1600, 1100}};
    for (const Case &c : cases) {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // Without margins the box is as wide as the window, which the expected numbers rely on.
        layout->setContentsMargins(0, 0, 0, 0);
        auto *child = new QWidget;
        auto *box = new ConstrainedContent(child);
        layout->addWidget(box);
        window.resize(c.windowWidth, 300);
        window.show();
        EXPECT_TRUE(test::settle());
        SCOPED_TRACE(c.windowWidth);
        EXPECT_EQ(child->width(), c.childWidth);
        // The space left over is split evenly: 1300 - 960 = 340 leaves 170 on the left.
        EXPECT_EQ(child->geometry().left(), (c.windowWidth - c.childWidth) / 2);
        // The limit itself does not count as constrained: at exactly 720 the child still has the
        // full width.
        EXPECT_EQ(box->isConstrained(), c.windowWidth > 720);
    }
}

TEST(KeyboardDoneBar, NoKeyboardMeansThePageAloneAndNoBar)
{
    auto *page = new QLineEdit;
    KeyboardDoneBar wrapper(page);
    wrapper.resize(400, 600);
    wrapper.show();
    EXPECT_FALSE(wrapper.isBarShown());
    EXPECT_EQ(page->geometry(), QRect(0, 0, 400, 600));
}

TEST(KeyboardDoneBar, AKeyboardInsetShowsTheBarAboveItAndDoneTakesTheFocus)
{
    auto *page = new QLineEdit;
    KeyboardDoneBar wrapper(page);
    wrapper.resize(400, 600);
    wrapper.show();
    // A widget has focus only in the active window, so without this the check after Done would
    // hold even if Done did nothing.
    QApplication::setActiveWindow(&wrapper);
    page->setFocus();

    wrapper.setBottomInset(250);
    EXPECT_TRUE(wrapper.isBarShown());
    // The inset of 250 and the bar of 44 come off the height of 600. The page keeps 306, and the
    // bar sits directly below it.
    EXPECT_EQ(page->geometry(), QRect(0, 0, 400, 600 - 250 - 44));
    QWidget *bar = wrapper.doneButton()->parentWidget();
    EXPECT_EQ(bar->geometry(), QRect(0, 600 - 250 - 44, 400, 44));
    EXPECT_EQ(wrapper.doneButton()->text(), QStringLiteral("完成"));

    wrapper.doneButton()->click();
    EXPECT_FALSE(page->hasFocus());

    // An inset of zero means the keyboard is gone, and the page gets its full height back.
    wrapper.setBottomInset(0);
    EXPECT_FALSE(wrapper.isBarShown());
    EXPECT_EQ(page->geometry(), QRect(0, 0, 400, 600));
}

}  // namespace
