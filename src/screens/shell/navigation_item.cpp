/*
 * A checkable button that draws itself as an icon over a label. The checked state, which the rail
 * or bar controls through its button group, picks the font weight, the colours and whether the
 * pill is drawn. Positions are worked out from the current size on every paint, so the same item
 * fits both containers.
 */
#include "screens/shell/navigation_item.h"

#include "widgets/theme/theme.h"

#include <QPainter>
#include <QPainterPath>

NavigationItem::NavigationItem(NavigationDestination destination, const theme::NavigationStyle &st, QWidget *parent)
    : QAbstractButton(parent), _destination(std::move(destination)), _st(st), _labelPixelSize(st.labelPixelSize)
{
    setCheckable(true);
    setText(_destination.label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NavigationItem::setLabelPixelSize(int pixelSize)
{
    _labelPixelSize = pixelSize;
    updateGeometry();
    update();
}

QSize NavigationItem::sizeHint() const
{
    // With the fixed vertical policy this height holds in the rail's column; the bar overrides it
    // with setFixedHeight().
    return QSize(_st.railWidth, _st.railItemHeight);
}

void NavigationItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const QFont labelFont = theme::font(_labelPixelSize, on ? QFont::DemiBold : QFont::Normal);
    const int labelHeight = QFontMetrics(labelFont).height();
    const int gap = theme::metrics::space4;
    const int pillHeight = _st.iconSize + theme::metrics::space8;
    const int pillWidth = _st.iconSize * 2 + theme::metrics::space8;
    // Pill, gap and label are centred vertically as one block, so a larger label font moves the
    // icon up.
    const int top = (height() - pillHeight - gap - labelHeight) / 2;

    const QRect pill((width() - pillWidth) / 2, top, pillWidth, pillHeight);
    if (on) {
        QPainterPath path;
        path.addRoundedRect(pill, pillHeight / 2.0, pillHeight / 2.0);
        p.fillPath(path, _st.indicator.color());
    }
    const QColor iconColor = on ? _st.selected.color() : _st.unselectedIcon.color();
    // QRect::center() rounds down for even sizes, hence the + 1. A 24-pixel icon in a 32-pixel
    // pill at y 0 gets 15 - 12 + 1 = 4, leaving 4 pixels above and below.
    const QRect iconRect(pill.center().x() - _st.iconSize / 2 + 1, pill.center().y() - _st.iconSize / 2 + 1,
                         _st.iconSize, _st.iconSize);
    icons::icon(_destination.icon, iconColor).paint(&p, iconRect);

    p.setFont(labelFont);
    p.setPen(on ? _st.selected.color() : _st.unselectedLabel.color());
    p.drawText(QRect(0, pill.bottom() + gap, width(), labelHeight), Qt::AlignHCenter | Qt::AlignTop,
               _destination.label);
}
