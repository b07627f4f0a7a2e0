#pragma once

#include <QStyledItemDelegate>

class Person;

// Paints the rows of a drop-down list of people: the name (the display text)
// and, when the row has one, the detail line below it, so two people of one
// name can be told apart.
class PersonChoiceDelegate : public QStyledItemDelegate {
public:
    // The item role that holds the detail line.
    static constexpr int DetailRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    // "company · phone" of a person record, leaving out what is empty.
    static QString detailOf(const Person &person);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
