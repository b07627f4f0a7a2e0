#pragma once

#include "screens/shell/navigation_destination.h"
#include "screens/shell/shell_styles.h"

#include <QList>
#include <QWidget>

class NavigationItem;
class QButtonGroup;

// The narrow-window navigation: a row of destinations along the bottom edge.
class NavigationBar : public QWidget {
    Q_OBJECT
public:
    NavigationBar(const QList<NavigationDestination> &destinations, QWidget *parent = nullptr,
                  const theme::NavigationStyle &st = st::navigation);

    void setSelectedIndex(int index);
    int selectedIndex() const;
    void setLabelPixelSize(int pixelSize);
    NavigationItem *item(int index) const { return _items.value(index); }

Q_SIGNALS:
    // Every tap, also on the selected destination.
    void destinationSelected(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const theme::NavigationStyle &_st;
    QList<NavigationItem *> _items;
    QButtonGroup *_group;
};
