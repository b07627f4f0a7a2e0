/*
 * Builds the privacy policy page and compares its wording, section order and font sizes with fixed
 * values. Labels are found by object name and read through one helper, after the page has been
 * shown and the event loop has settled.
 */
#include "screens/me/privacy_policy_screen.h"
#include "widgets/page_app_bar.h"

#include "support/async_test.h"
#include "support/settle.h"
#include "support/shown_text.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace {

// Gives the texts in the order findChildren walks the widget tree, so comparing the list also
// checks that order.
QStringList shownTexts(const PrivacyPolicyScreen &screen, const char *name)
{
    QStringList texts;
    for (QLabel *label : screen.findChildren<QLabel *>(QString::fromLatin1(name)))
        texts << test::shownText(label);
    return texts;
}

}  // namespace

TEST(PrivacyPolicyScreen, ShowsTheSixSectionsInOrder)
{
    PrivacyPolicyScreen screen;
    screen.resize(800, 700);
    screen.show();
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(screen.findChild<PageAppBar *>()->title(), QStringLiteral("隐私政策"));
    EXPECT_EQ(screen.findChild<QLabel *>("updatedLine")->text(), QStringLiteral("更新日期：2026 年 8 月 20 日"));
    EXPECT_EQ(shownTexts(screen, "sectionTitle"),
              (QStringList{"一、我们收集的信息", "二、信息的使用", "三、信息的存储与保护", "四、信息的共享",
                           "五、您的权利", "六、联系我们"}));
    const QStringList items = shownTexts(screen, "sectionItem");
    // One term per section, 16 items together; stopping here on a mismatch keeps first() and
    // last() off an empty list.
    ASSERT_EQ(items.size(), 4 + 3 + 3 + 2 + 3 + 1);
    EXPECT_EQ(items.first(), QStringLiteral("1. 账户信息：用户名、邮箱、手机号（用于注册与登录）。"));
    // The last section's single item carries no number.
    EXPECT_EQ(items.last(), QStringLiteral("如有任何隐私相关问题，请通过意见反馈功能联系我们。"));
}

TEST(PrivacyPolicyScreen, WideWindowsScaleTheTextOnly)
{
    const struct {
        int width;
        int titlePx;
        int itemPx;
    } cases[] = {{800, 16, 13}, {1200, 17, 14}};
    for (const auto &c : cases) {
        QWidget window;
        window.resize(c.width, 700);
        auto *screen = new PrivacyPolicyScreen(&window);
        screen->resize(window.size());
        window.show();
        EXPECT_TRUE(test::settle());
        EXPECT_EQ(screen->findChildren<QLabel *>("sectionTitle").first()->font().pixelSize(), c.titlePx) << c.width;
        EXPECT_EQ(screen->findChildren<QLabel *>("sectionItem").first()->font().pixelSize(), c.itemPx) << c.width;
        // The item count stays 16 at both widths, so scaling drops no text.
        EXPECT_EQ(shownTexts(*screen, "sectionItem").size(), 16);
    }
}
