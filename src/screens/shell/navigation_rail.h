#pragma once

#include "screens/shell/navigation_destination.h"
#include "screens/shell/shell_styles.h"

#include <QList>
#include <QWidget>

class NavigationItem;
class QButtonGroup;

// The wide-window navigation: a white column with the logo on top and the
// destinations below it, labels always shown.
class NavigationRail : public QWidget {
    Q_OBJECT
public:
    NavigationRail(const QList<NavigationDestination> &destinations, QWidget *parent = nullptr,
                   const theme::NavigationStyle &st = st::navigation);

    void setSelectedIndex(int index);
    int selectedIndex() const;
    NavigationItem *item(int index) const { return _items.value(index); }

Q_SIGNALS:
    // Every tap, also on the selected destination.
    void destinationSelected(int index);

private:
    const theme::NavigationStyle &_st;
    QList<NavigationItem *> _items;
    QButtonGroup *_group;
};
