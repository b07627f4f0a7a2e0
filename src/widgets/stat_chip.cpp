#include "widgets/stat_chip.h"

#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QPainter>

namespace {

constexpr int kDot = 8;
constexpr int kGap = 6;
constexpr int kTextSize = 13;

}  // namespace

StatChip::StatChip(const QString &label, const QColor &color, QWidget *parent)
    : QWidget(parent), _label(label), _color(color)
{
    setFont(theme::font(kTextSize, QFont::Normal, ui::fontScale(this)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatChip::setCount(int count)
{
    if (_count == count)
        return;
    _count = count;
    updateGeometry();
    update();
}

QString StatChip::text() const
{
    return _label + QLatin1Char(' ') + QString::number(_count);
}

QSize StatChip::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    return QSize(kDot + kGap + fm.horizontalAdvance(text()), qMax(kDot, fm.height()));
}

void StatChip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QFont scaled = theme::font(kTextSize, QFont::Normal, ui::fontScale(this));
    if (scaled != font()) {
        setFont(scaled);
        updateGeometry();
    }
}

void StatChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_color);
    p.drawEllipse(QRectF(0, (height() - kDot) / 2.0, kDot, kDot));
    p.setPen(theme::palette::text.color());
    p.setFont(font());
    p.drawText(QRect(kDot + kGap, 0, width() - kDot - kGap, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
