#include "widgets/fit_label.h"
#include "widgets/theme/theme.h"

#include "support/painted_texts.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <cmath>

// A figure is painted whole at its size where it fits, whole in a smaller font
// where it does not, and only below the smallest size does it end in an
// ellipsis: never clipped at an edge, which would show another figure.
TEST(FitLabel, ShrinksThenElidesAndNeverPaintsPastItsBox)
{
    const QString figure = QStringLiteral("4,000,000,000,000.00万");
    FitLabel label(theme::font(28, QFont::Bold), Qt::black);
    label.setMinimumPixelSize(11);
    label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label.setText(figure);
    const int whole = int(std::ceil(QFontMetricsF(label.font()).horizontalAdvance(figure)));
    const struct {
        const char *name;
        int width;
        bool smaller;
        bool elided;
    } cases[] = {
        {"room to spare", whole + 20, false, false},
        {"half the room", whole / 2, true, false},
        {"a sliver", 40, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        label.resize(c.width, label.sizeHint().height());
        const QList<test::PaintedText> painted = test::paintedTextItems(&label);
        ASSERT_EQ(painted.size(), 1);
        const test::PaintedText &shown = painted.first();
        EXPECT_EQ(shown.font.pixelSize() < 28, c.smaller);
        EXPECT_LE(QFontMetricsF(shown.font).horizontalAdvance(shown.text), c.width);
        if (c.elided) {
            EXPECT_EQ(shown.font.pixelSize(), 11);
            EXPECT_TRUE(shown.text.endsWith(QStringLiteral("…")));
            EXPECT_TRUE(figure.startsWith(shown.text.chopped(1)));
        } else {
            EXPECT_EQ(shown.text, figure);
        }
    }
    // A layout may squeeze it below its text's width.
    EXPECT_LT(label.minimumSizeHint().width(), 40);
}
