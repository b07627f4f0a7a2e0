/*
 * Lays the destinations out as equal-width items in a row and turns each click into
 * destinationSelected with the item's index. The index is also the button's id in an exclusive
 * QButtonGroup, which alone holds the selection that is set and read here. The widget paints its
 * own surface and the hairline on top.
 */
#include "screens/shell/navigation_bar.h"

#include "screens/shell/navigation_item.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>

NavigationBar::NavigationBar(const QList<NavigationDestination> &destinations, QWidget *parent,
                             const theme::NavigationStyle &st)
    : QWidget(parent), _st(st), _group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("NavigationBar"));
    setFixedHeight(_st.barHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, theme::metrics::hairline, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < destinations.size(); ++i) {
        auto *item = new NavigationItem(destinations.at(i), _st, this);
        item->setObjectName(QStringLiteral("barItem%1").arg(i));
        // Item height and the row's top margin add up to the fixed bar height, so no item covers
        // the hairline.
        item->setFixedHeight(_st.barHeight - theme::metrics::hairline);
        _group->addButton(item, i);
        _items.append(item);
        row->addWidget(item, 1);
        connect(item, &QAbstractButton::clicked, this, [this, i] { Q_EMIT destinationSelected(i); });
    }
}

void NavigationBar::setSelectedIndex(int index)
{
    // An index without a button keeps the current selection. setChecked() emits no clicked(), so
    // selecting from code never comes back as destinationSelected.
    if (auto *button = _group->button(index))
        button->setChecked(true);
}

int NavigationBar::selectedIndex() const
{
    return _group->checkedId();
}

void NavigationBar::setLabelPixelSize(int pixelSize)
{
    for (auto *item : _items)
        item->setLabelPixelSize(pixelSize);
}

void NavigationBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), _st.background.color());
    p.fillRect(QRect(0, 0, width(), theme::metrics::hairline), palette::divider.color());
}
