#pragma once

#include "screens/shell/navigation_destination.h"
#include "screens/shell/shell_styles.h"

#include <QAbstractButton>

// One destination of a rail or bar: icon over label, painted in the selected or
// unselected colours of the navigation style.
class NavigationItem : public QAbstractButton {
    Q_OBJECT
public:
    NavigationItem(NavigationDestination destination, const theme::NavigationStyle &st, QWidget *parent = nullptr);

    void setLabelPixelSize(int pixelSize);
    int labelPixelSize() const { return _labelPixelSize; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NavigationDestination _destination;
    const theme::NavigationStyle &_st;
    int _labelPixelSize;
};
