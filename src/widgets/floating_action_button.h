#pragma once

#include "widgets/floating_action_button_style.h"
#include "widgets/theme/icons.h"

#include <QAbstractButton>
#include <QPointer>

class ToastHost;

// The round primary floating button. It stands over its parent's content at the
// bottom right, its margins from the right and bottom edges, and keeps that
// place when the parent is resized. While a snack bar of its window would
// cover it, it stands above the bar.
class FloatingActionButton : public QAbstractButton {
    Q_OBJECT
public:
    FloatingActionButton(icons::Icon icon, QWidget *parent, const theme::FabStyle &st = st::fab);

    // Distance from the parent's right and bottom edges (the style's margin
    // unless set); a screen that lets the button be dragged moves it here.
    void setMargins(int right, int bottom);
    int rightMargin() const { return _right; }
    int bottomMargin() const { return _bottom; }
    // The room a list under the button keeps below its last row
    // (PlacedListView::setEndRoom), so that the row can be scrolled clear of
    // the button at its place, with the margin between them.
    int listRoom() const { return _bottom + _st.size + _st.margin; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void place();
    void followBars();
    // How far a snack bar pushes the button up from its place.
    int liftOverBar() const;

    const theme::FabStyle &_st;
    icons::Icon _icon;
    int _right;
    int _bottom;
    QPointer<ToastHost> _bars;
};
