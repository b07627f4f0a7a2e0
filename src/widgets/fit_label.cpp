/*
 * Picks the font at paint time from the width at hand, leaving the label's own font and text
 * untouched. fontFor finds the size, shownText elides whatever still does not fit, and paintEvent
 * draws the two together in place of QLabel's own painting.
 */
#include "widgets/fit_label.h"

#include "widgets/shown_text.h"
#include "widgets/theme/style_roles.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <cmath>

FitLabel::FitLabel(const QFont &font, const QColor &color, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setFont(font);
    theme::setTextColor(this, color);
}

void FitLabel::setMinimumPixelSize(int pixels)
{
    _minimumPixelSize = qMax(1, pixels);
    // The minimum size hint depends on this floor, so the layout has to ask again.
    updateGeometry();
    update();
}

QFont FitLabel::fontFor(int width) const
{
    QFont shown = font();
    const QString line = text();
    const qreal advance = QFontMetricsF(shown).horizontalAdvance(line);
    // Empty text leaves here, which also keeps a zero advance out of the division below.
    if (line.isEmpty() || advance <= width)
        return shown;
    const int full = QFontInfo(shown).pixelSize();
    // Glyphs do not narrow exactly with the size: step down from the estimate.
    int size = qMin(full - 1, int(std::floor(full * qMax(0, width) / advance)));
    for (; size > _minimumPixelSize; --size) {
        shown.setPixelSize(size);
        if (QFontMetricsF(shown).horizontalAdvance(line) <= width)
            return shown;
    }
    // The floor size is returned unmeasured, and shownText elides if needed. A font already
    // smaller than the floor is not enlarged.
    shown.setPixelSize(qMin(full, _minimumPixelSize));
    return shown;
}

QString FitLabel::shownText() const
{
    const int width = contentsRect().width();
    return ui::elided(QFontMetrics(fontFor(width)), text(), width);
}

QSize FitLabel::minimumSizeHint() const
{
    // Room for the ellipsis at the floor: below its text's width the label shrinks, then elides.
    QFont smallest = font();
    // Measured at the same floor that fontFor ends on, so the ellipsis fits at the smallest width.
    smallest.setPixelSize(qMin(QFontInfo(smallest).pixelSize(), _minimumPixelSize));
    const QMargins margins = contentsMargins();
    const int width = QFontMetrics(smallest).horizontalAdvance(QStringLiteral("…"));
    return {width + margins.left() + margins.right(), QLabel::minimumSizeHint().height()};
}

void FitLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect box = contentsRect();
    painter.setFont(fontFor(box.width()));
    style()->drawItemText(&painter, box, int(alignment() | Qt::TextSingleLine), palette(), isEnabled(), shownText(),
                          foregroundRole());
}
