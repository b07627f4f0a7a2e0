#include "widgets/line_raster.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <limits>

namespace {

QImage blank()
{
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

TEST(LineRasterTest, AHorizontalLineCoversItsRowsAndStopsAtItsSquareEnds)
{
    QImage image = blank();
    // 2 px wide along y = 10: rows 9 and 10 are covered whole, from x = 4 to 30.
    LineRaster::stroke(image, image.rect(), {QLineF(5, 10, 29, 10)}, QColor(255, 0, 0), 2.0);
    for (int x : {4, 10, 17, 29}) {
        EXPECT_EQ(image.pixel(x, 9), qRgba(255, 0, 0, 255)) << x;
        EXPECT_EQ(image.pixel(x, 10), qRgba(255, 0, 0, 255)) << x;
    }
    for (int x : {2, 10, 32})
        EXPECT_EQ(qAlpha(image.pixel(x, 7)), 0) << x;
    EXPECT_EQ(qAlpha(image.pixel(2, 10)), 0);
    EXPECT_EQ(qAlpha(image.pixel(32, 10)), 0);
}

TEST(LineRasterTest, BlendsOverWhatIsThereAndKeepsToTheClip)
{
    QImage image = blank();
    image.fill(qRgba(0, 0, 255, 255));
    const QRect clip(0, 0, 20, 20);
    // Half-transparent white, 1.5 px wide, corner to corner.
    LineRaster::stroke(image, clip, {QLineF(0, 0, 40, 20)}, QColor(255, 255, 255, 128), 1.5);
    // On the line: blue and white mixed half and half.
    const QRgb on = image.pixel(10, 5);
    EXPECT_NEAR(qRed(on), 128, 2);
    EXPECT_NEAR(qBlue(on), 255, 1);
    EXPECT_EQ(qAlpha(on), 255);
    // Past the clip and far from the line: untouched.
    EXPECT_EQ(image.pixel(30, 15), qRgba(0, 0, 255, 255));
    EXPECT_EQ(image.pixel(10, 15), qRgba(0, 0, 255, 255));
}

TEST(LineRasterTest, LinesOffTheImageOrNotFiniteAreSkipped)
{
    QImage image = blank();
    const qreal inf = std::numeric_limits<qreal>::infinity();
    LineRaster::stroke(image, image.rect(),
                       {QLineF(-100, -100, -50, -60), QLineF(0, 0, inf, 5), QLineF(1e12, 3, -1e12, 3)}, QColor(0, 0, 0),
                       1.5);
    // Only the very long finite line across row 3 shows.
    EXPECT_GT(qAlpha(image.pixel(20, 3)), 150);
    EXPECT_EQ(qAlpha(image.pixel(20, 10)), 0);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

TEST(LineRasterTest, AThinSteepLineLooksLikeItsMirrorImageAcrossTheDiagonal)
{
    // Steep thin lines go one row at a time, flat ones in runs along the row:
    // mirrored across the diagonal the two must cover the same pixels alike.
    struct Case {
        QLineF steep;
        qreal width;
    };
    const Case cases[] = {
        {QLineF(10.3, 2.2, 13.7, 37.6), 1.5},
        {QLineF(30.5, 3.0, 4.25, 35.5), 2.0},
        {QLineF(20.0, 1.0, 20.0, 38.0), 1.0},
    };
    for (const Case &c : cases) {
        QImage steep(40, 40, QImage::Format_ARGB32_Premultiplied);
        steep.fill(Qt::transparent);
        QImage flat = steep;
        const QLineF &l = c.steep;
        LineRaster::stroke(steep, steep.rect(), {l}, QColor(0, 90, 200, 128), c.width);
        LineRaster::stroke(flat, flat.rect(), {QLineF(l.y1(), l.x1(), l.y2(), l.x2())}, QColor(0, 90, 200, 128),
                           c.width);
        int covered = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                const int a = qAlpha(steep.pixel(x, y));
                EXPECT_NEAR(a, qAlpha(flat.pixel(y, x)), 1) << c.width << " at " << x << "," << y;
                covered += a > 0;
            }
        }
        EXPECT_GT(covered, 35 * c.width) << c.width;
    }
}

TEST(LineRasterTest, ManyLinesAtOnceGiveWhatTheyGiveOneByOne)
{
    // Enough lines over enough rows that the bands are spread over threads.
    QImage together(1280, 520, QImage::Format_ARGB32_Premultiplied);
    together.fill(Qt::white);
    QImage single = together;
    QVector<QLineF> lines;
    for (int i = 0; i < 300; ++i) {
        const double x1 = (i * 397) % 1280 + 0.25;
        const double y1 = (i * 131) % 520 + 0.5;
        const double x2 = (i * 811 + 77) % 1280 + 0.75;
        const double y2 = (i * 263 + 41) % 520;
        lines.append(QLineF(x1, y1, x2, y2));
    }
    for (qreal width : {1.5, 3.0}) {
        LineRaster::stroke(together, together.rect(), lines, QColor(200, 40, 10, 128), width);
        for (const QLineF &line : lines)
            LineRaster::stroke(single, single.rect(), {line}, QColor(200, 40, 10, 128), width);
        ASSERT_TRUE(together == single) << width;
    }
}

TEST(LineRasterTest, SeveralColoursInOnePassGiveWhatOneStrokePerColourGives)
{
    // Steep and flat lines of three colours crossing each other, over threads
    // and up to a clip whose edges cut rows at odd pixels.
    QImage together(1280, 520, QImage::Format_ARGB32_Premultiplied);
    together.fill(Qt::white);
    QImage single = together;
    const QVector<QColor> colours{QColor(200, 40, 10, 128), QColor(10, 90, 200, 128), QColor(60, 160, 60, 200)};
    QVector<LineRaster::Stroke> strokes;
    for (qsizetype c = 0; c < colours.size(); ++c) {
        LineRaster::Stroke stroke{{}, colours[c]};
        for (int i = 0; i < 200; ++i) {
            const double x = (i * 397 + c * 53) % 1280 + 0.3;
            const double y = (i * 131 + c * 17) % 520 + 0.6;
            // Every other line steep: across a few pixels per row.
            stroke.lines.append(i % 2 ? QLineF(x, y, x + (i % 7) * 9.5 - 30, y + 300)
                                      : QLineF(x, y, x + 400, y + (i % 5) * 20 - 40));
        }
        strokes.append(stroke);
    }
    const QRect clip(3, 1, 1271, 515);
    for (qreal width : {1.0, 1.5, 3.0}) {
        LineRaster::stroke(together, clip, strokes, width);
        for (const LineRaster::Stroke &stroke : strokes)
            LineRaster::stroke(single, clip, stroke.lines, stroke.color, width);
        ASSERT_TRUE(together == single) << width;
        EXPECT_EQ(together.pixel(2, 200), qRgba(255, 255, 255, 255));
    }
}

TEST(LineRasterTest, TheWideKernelsGiveWhatThePortableOnesGive)
{
    // Lines at every angle, ending anywhere in a pixel, up to a clip whose
    // edges cut rows at odd pixels, at the widths the graph's zoom gives.
    QVector<LineRaster::Stroke> strokes;
    const QVector<QColor> colours{QColor(200, 40, 10, 128), QColor(10, 90, 200, 128), QColor(60, 160, 60, 200)};
    for (qsizetype c = 0; c < colours.size(); ++c) {
        LineRaster::Stroke stroke{{}, colours[c]};
        for (int i = 0; i < 240; ++i) {
            const double x = (i * 397 + c * 53) % 660 - 10 + i * 0.013;
            const double y = (i * 131 + c * 17) % 340 - 10 + i * 0.029;
            const double angle = i * 0.7 + c;
            const double length = 20 + (i * 37) % 300;
            stroke.lines.append(QLineF(x, y, x + length * std::cos(angle), y + length * std::sin(angle)));
        }
        strokes.append(stroke);
    }
    const QRect clip(3, 1, 633, 315);
    for (qreal width : {0.45, 1.0, 1.5, 2.0, 3.0, 4.5}) {
        QImage portable(640, 320, QImage::Format_ARGB32_Premultiplied);
        portable.fill(qRgba(250, 250, 245, 255));
        QImage wide = portable;
        LineRaster::useWideKernels(false);
        LineRaster::stroke(portable, clip, strokes, width);
        LineRaster::useWideKernels(true);
        LineRaster::stroke(wide, clip, strokes, width);
        ASSERT_TRUE(wide == portable) << width;
    }
}

TEST(LineRasterTest, StrokingOnAClearedClipGivesWhatClearingAndThenStrokingGives)
{
    // Over the pixels of an earlier frame, in bands over threads; with and
    // without lines, which must clear the clip all the same.
    QImage earlier(1280, 520, QImage::Format_ARGB32_Premultiplied);
    earlier.fill(qRgba(30, 60, 90, 255));
    LineRaster::stroke(earlier, earlier.rect(), {QLineF(0, 0, 1280, 520), QLineF(0, 520, 1280, 0)},
                       QColor(200, 40, 10, 128), 1.5);
    QVector<LineRaster::Stroke> strokes{{{}, QColor(10, 90, 200, 128)}};
    for (int i = 0; i < 300; ++i) {
        const double x = (i * 397) % 1280 + 0.3;
        const double y = (i * 131) % 520 + 0.6;
        strokes[0].lines.append(i % 2 ? QLineF(x, y, x + (i % 7) * 9.5 - 30, y + 300)
                                      : QLineF(x, y, x + 400, y + (i % 5) * 20 - 40));
    }
    const QRect clip(3, 1, 1271, 515);
    for (const QVector<LineRaster::Stroke> &lines : {strokes, QVector<LineRaster::Stroke>{}}) {
        QImage cleared = earlier;
        LineRaster::strokeOnClear(cleared, clip, lines, 1.5);
        QImage expected = earlier;
        for (int y = clip.top(); y <= clip.bottom(); ++y)
            for (int x = clip.left(); x <= clip.right(); ++x)
                expected.setPixel(x, y, 0);
        LineRaster::stroke(expected, clip, lines, 1.5);
        ASSERT_TRUE(cleared == expected) << lines.size();
    }
}
