#pragma once

#include "widgets/swipe_list_delegate.h"

class PersonPickerModel;
struct PersonPickerRow;

// Paints the person picker's rows: a checkbox, an avatar or the "不关联" mark,
// then the name with the company and title below it.
class PersonPickerDelegate : public SwipeListDelegate {
public:
    PersonPickerDelegate(SwipeListView *view, const PersonPickerModel &model);

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override;

protected:
    void paintRow(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index,
                  bool hovered) const override;

private:
    const PersonPickerModel &_model;
};
