#pragma once

#include "widgets/swipe_list_delegate.h"

#include <QFont>

class QWidget;
class TransactionListModel;

// Paints the money list's transactions: date and direction, title and
// subtitle, amount, in columns of 3 : 4 : 3 on a rounded card, tinted under
// the pointer; a gap under each card. The header row is a widget of its own:
// its height is the widget's.
class TransactionRowDelegate : public SwipeListDelegate {
    Q_OBJECT
public:
    TransactionRowDelegate(SwipeListView *view, const TransactionListModel *model, QWidget *header);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The window's font scale and the list's width pick the fonts; true when they changed.
    bool fit(double scale, int width);
    // The small fixed fonts of a narrow list are in use.
    bool narrow() const { return _narrow; }

protected:
    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                  bool hovered) const override;

private:
    const TransactionListModel *_model;
    QWidget *_header;
    double _scale = 0;
    bool _narrow = false;
    QFont _date;
    QFont _direction;
    QFont _title;
    QFont _subtitle;
    QFont _amount;
    QFont _longAmount;
    int _leftHeight = 0;
    int _titleHeight = 0;
    int _subtitleHeight = 0;
    int _amountHeight = 0;
};
