#pragma once

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QRect>
#include <QVector>

// Antialiased straight lines of one colour, blended (source over) straight into
// an ARGB32 premultiplied image. QPainter's raster engine hands every few
// hundred spans of a wide antialiased stroke to its thread pool; for thousands
// of lines a frame that hand-off costs far more than the pixels do.
class LineRaster {
public:
    // `lines` in the image's pixel coordinates, `width` pixels wide with square
    // ends; nothing outside `clip` (or the image) is touched.
    static void stroke(QImage &image, const QRect &clip, const QVector<QLineF> &lines, const QColor &color,
                       qreal width);

    struct Stroke {
        QVector<QLineF> lines;
        QColor color;
    };
    // Several colours, each over the ones before it, in one pass over the
    // pixels: the same image as one stroke() per colour in turn.
    static void stroke(QImage &image, const QRect &clip, const QVector<Stroke> &strokes, qreal width);
    // The same over `clip` made transparent first, a band of rows just before
    // its lines, while the rows are in the cache.
    static void strokeOnClear(QImage &image, const QRect &clip, const QVector<Stroke> &strokes, qreal width);

    // Whether the processor's wider instructions are used where it has them
    // (the default). Both ways give the same pixels.
    static void useWideKernels(bool use);

private:
    static void strokeInto(QImage &image, const QRect &clip, const QVector<Stroke> &strokes, qreal width, bool clear);
};
