/*
 * Stacks a logo and the destinations in a column of fixed width and reports each click as
 * destinationSelected with the item's index. An exclusive QButtonGroup keeps the selection, with
 * the index as button id. A click checks the item before the signal goes out, so a listener that
 * refuses the change has to set the old index again.
 */
#include "screens/shell/navigation_rail.h"

#include "screens/shell/navigation_item.h"
#include "widgets/icon_view.h"

#include <QButtonGroup>
#include <QVBoxLayout>

NavigationRail::NavigationRail(const QList<NavigationDestination> &destinations, QWidget *parent,
                               const theme::NavigationStyle &st)
    : QWidget(parent), _st(st), _group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("NavigationRail"));
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The automatic background fill uses the palette's Window role, so the surface colour has to
    // be put there.
    pal.setColor(QPalette::Window, _st.background.color());
    setPalette(pal);
    setFixedWidth(_st.railWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, _st.logoSpacing, 0, 0);
    column->setSpacing(0);

    // No logo image ships yet: the paw print stands in for it.
    auto *logo = new IconView(icons::glyph(icons::Icon::Pets), _st.logoSize, _st.selected.color(), this);
    logo->setObjectName(QStringLiteral("railLogo"));
    logo->setFixedSize(_st.logoSize, _st.logoSize);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(_st.logoSpacing);

    for (int i = 0; i < destinations.size(); ++i) {
        auto *item = new NavigationItem(destinations.at(i), _st, this);
        item->setObjectName(QStringLiteral("railItem%1").arg(i));
        _group->addButton(item, i);
        _items.append(item);
        column->addWidget(item);
        connect(item, &QAbstractButton::clicked, this, [this, i] { Q_EMIT destinationSelected(i); });
    }
    // The stretch takes the spare height, so the items stay together under the logo.
    column->addStretch(1);
}

void NavigationRail::setSelectedIndex(int index)
{
    // An index without a button changes nothing, and a valid one emits no destinationSelected,
    // since only clicked() is connected.
    if (auto *button = _group->button(index))
        button->setChecked(true);
}

int NavigationRail::selectedIndex() const
{
    return _group->checkedId();
}
