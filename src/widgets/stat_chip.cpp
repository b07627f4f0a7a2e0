/*
 * Shows a coloured dot and a "label count" text at a fixed size measured from the scaled font, and
 * asks the layout for a new size when the count or the font changes.
 */
#include "widgets/stat_chip.h"

#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QPainter>

StatChip::StatChip(const QString &label, const QColor &color, QWidget *parent, const theme::StatChipStyle &st)
    : QWidget(parent), _st(st), _label(label), _color(color)
{
    setFont(theme::font(st.text, ui::fontScale(this)));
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
    // Must match the places used in paintEvent(): with the default dot of 8 and gap of 6, a text
    // 50 px wide asks for 64 px.
    return QSize(_st.dot + _st.gap + fm.horizontalAdvance(text()), qMax(_st.dot, fm.height()));
}

void StatChip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QFont scaled = theme::font(_st.text, ui::fontScale(this));
    // A new size hint can lead to another resize, so an unchanged font has to end the chain here.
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
    p.drawEllipse(QRectF(0, (height() - _st.dot) / 2.0, _st.dot, _st.dot));
    p.setPen(_st.text.color.color());
    p.setFont(font());
    const int x = _st.dot + _st.gap;
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
