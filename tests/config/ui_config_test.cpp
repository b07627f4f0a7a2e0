/*
 * Checks the layout sizes UiConfig derives from the window width, with rows placed on both sides
 * of each width where a value changes.
 */
#include "config/ui_config.h"

#include <gtest/gtest.h>

namespace {

struct WidthCase {
    int width;
    double fontScale;
    int padding;
    int buttonHeight;
    int cardMargin;
    int contentMax;
    // At 720 the window is no wider than the 720 content limit, so nothing is constrained; at 721
    // it is.
    bool constrained;
};

TEST(UiConfig, SizesFollowTheWindowWidth)
{
    // Neighbouring rows pin each step: 499 to 500 raises the button height from 44 to 48, 600 to
    // 601 the padding from 16 to 24, and 1440 to 1441 the content width from 960 to 1100.
    const WidthCase cases[] = {
        {320, 1.0, 16, 44, 6, 720, false},    {499, 1.0, 16, 44, 6, 720, false},    {500, 1.0, 16, 48, 8, 720, false},
        {600, 1.0, 16, 48, 8, 720, false},    {601, 1.0, 24, 48, 8, 720, false},    {720, 1.0, 24, 48, 8, 720, false},
        {721, 1.0, 24, 48, 8, 720, true},     {799, 1.0, 24, 48, 8, 720, true},     {800, 1.0, 24, 48, 12, 720, true},
        {1024, 1.0, 24, 48, 12, 720, true},   {1025, 1.08, 32, 48, 12, 960, true},  {1440, 1.08, 32, 48, 12, 960, true},
        {1441, 1.08, 32, 48, 12, 1100, true}, {2560, 1.08, 32, 48, 12, 1100, true},
    };
    for (const WidthCase &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_DOUBLE_EQ(UiConfig::fontScale(c.width), c.fontScale);
        EXPECT_EQ(UiConfig::getPadding(c.width), c.padding);
        EXPECT_EQ(UiConfig::getButtonHeight(c.width), c.buttonHeight);
        EXPECT_EQ(UiConfig::getCardMargin(c.width), c.cardMargin);
        EXPECT_EQ(UiConfig::contentMaxWidth(c.width), c.contentMax);
        EXPECT_EQ(UiConfig::constrainsContent(c.width), c.constrained);
    }
}

}  // namespace
