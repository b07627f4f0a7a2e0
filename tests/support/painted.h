#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>

namespace test {

// Whether the widget, as it paints itself now, shows the colour somewhere
// (within `tolerance` on each channel: text edges are blended).
inline bool paintsIn(QWidget *widget, const QColor &color, int tolerance = 24)
{
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) <= tolerance && std::abs(c.green() - color.green()) <= tolerance
                && std::abs(c.blue() - color.blue()) <= tolerance)
                return true;
        }
    }
    return false;
}

}  // namespace test
