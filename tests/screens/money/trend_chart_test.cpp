/*
 * Checks how the money trend chart scales, places and paints its bars. The scaling rule is called
 * directly as a static function, the layout is read back as rectangles from geometry(), and the
 * painting is sampled in an image at the centres of those rectangles. The same style object
 * supplies the sizes and the expected colours.
 */
#include "screens/money/trend_chart.h"

#include <gtest/gtest.h>

#include <QImage>

TEST(TrendChart, BarHeightsFollowTheLargestValue)
{
    const theme::TrendChartStyle &st = st::trendChart;
    // The largest value fills 56 px and others take their share of it: 5000 / 10000 * 56 = 28.
    EXPECT_DOUBLE_EQ(TrendChart::barHeight(10000, 10000, st), 56.0);
    EXPECT_DOUBLE_EQ(TrendChart::barHeight(5000, 10000, st), 28.0);
    EXPECT_DOUBLE_EQ(TrendChart::barHeight(100, 10000, st), 2.0);  // 0.56 px is raised to the minimum
    EXPECT_DOUBLE_EQ(TrendChart::barHeight(0, 10000, st), 2.0);
    // With a largest value of 0 there is no share to work out, so the minimum height has to come
    // back instead of a division by zero.
    EXPECT_DOUBLE_EQ(TrendChart::barHeight(0, 0, st), 2.0);
}

TEST(TrendChart, GeometryOfTheBuckets)
{
    TrendChart chart;
    chart.resize(400, 160);
    // Both series share one scale. The largest value, 10000, is an income in the first bucket and
    // an expense in the third, so an income of 2500 gives 2500 / 10000 * 56 = 14 px.
    chart.setBuckets({{10000, 5000, "1"}, {0, 0, "2"}, {2500, 10000, "3"}, {0, 0, "4"}});
    const QList<TrendChart::BarGeometry> g = chart.geometry(400);
    ASSERT_EQ(g.size(), 4);
    EXPECT_EQ(chart.height(), 160);
    // Equal shares of the width, bars centred in them.
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(g.at(i).label.left(), i * 100.0);
        EXPECT_DOUBLE_EQ(g.at(i).label.width(), 100.0);
        EXPECT_DOUBLE_EQ(g.at(i).expense.center().x(), i * 100.0 + 50.0);
        // The expense bars share one base line, 4 px above the label.
        EXPECT_DOUBLE_EQ(g.at(i).expense.bottom(), g.at(0).expense.bottom());
        EXPECT_DOUBLE_EQ(g.at(i).label.top() - g.at(i).expense.bottom(), 4.0);
        // The income bar stands 2 px above the expense bar.
        EXPECT_DOUBLE_EQ(g.at(i).expense.top() - g.at(i).income.bottom(), 2.0);
        EXPECT_DOUBLE_EQ(g.at(i).label.bottom(), 160.0);
    }
    EXPECT_DOUBLE_EQ(g.at(0).income.height(), 56.0);
    EXPECT_DOUBLE_EQ(g.at(0).expense.height(), 28.0);
    EXPECT_DOUBLE_EQ(g.at(1).income.height(), 2.0);
    EXPECT_DOUBLE_EQ(g.at(2).income.height(), 14.0);
    EXPECT_DOUBLE_EQ(g.at(2).expense.height(), 56.0);

    // All zero: every bar 2 px.
    chart.setBuckets({{0, 0, "1"}, {0, 0, "2"}});
    for (const TrendChart::BarGeometry &b : chart.geometry(400)) {
        EXPECT_DOUBLE_EQ(b.income.height(), 2.0);
        EXPECT_DOUBLE_EQ(b.expense.height(), 2.0);
    }
}

TEST(TrendChart, PaintsIncomeAboveExpense)
{
    TrendChart chart;
    chart.resize(200, 160);
    chart.setBuckets({{10000, 10000, "1"}});
    QImage image(chart.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is filled before painting.
    image.fill(Qt::white);
    chart.render(&image);
    // The width passed here has to match the painted chart's 200 px, or the sampled centres would
    // miss the bars.
    const TrendChart::BarGeometry g = chart.geometry(200).first();
    EXPECT_EQ(image.pixelColor(g.income.center().toPoint()), st::trendChart.income.color());
    EXPECT_EQ(image.pixelColor(g.expense.center().toPoint()), st::trendChart.expense.color());
}
