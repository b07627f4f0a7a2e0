#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QRegularExpression>

namespace {

TEST(Theme, StyleSheetHasEveryTokenResolved)
{
    const QString css = theme::applicationStyleSheet();
    EXPECT_FALSE(css.contains(QLatin1Char('@'))) << css.toStdString();
    EXPECT_TRUE(css.contains(theme::palette::primary.css()));
    EXPECT_TRUE(css.contains(theme::palette::inputFill.css()));
}

TEST(Theme, FontsPreferSimplifiedChineseFamilies)
{
    const QFont f = theme::font(15, QFont::Bold, 1.08);
    EXPECT_EQ(f.families(), QStringList({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei")}));
    EXPECT_EQ(f.pixelSize(), 16);
    EXPECT_EQ(f.weight(), QFont::Bold);
}

TEST(Theme, PaletteCarriesTheTokens)
{
    const QPalette pal = theme::applicationPalette();
    EXPECT_EQ(pal.color(QPalette::Window), theme::palette::page.color());
    EXPECT_EQ(pal.color(QPalette::Highlight), theme::palette::primary.color());
    EXPECT_EQ(pal.color(QPalette::Text), theme::palette::text.color());
}

TEST(Icons, TintedGlyphsPaintOnlyInTheirColour)
{
    const QColor blue = theme::palette::primary;
    const QImage image = icons::tinted(icons::glyph(icons::Icon::CheckCircle), blue, 24).toImage();
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 255) {
                ++painted;
                EXPECT_EQ(c.rgb(), blue.rgb());
            }
        }
    }
    EXPECT_GT(painted, 100);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);  // corners stay clear
}

}  // namespace
