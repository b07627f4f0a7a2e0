#pragma once

#include "widgets/keyed_list_model.h"

#include <QString>

// One dense row of the person picker: a checkbox row (several people) or an
// avatar row with a check at its end (one person), or the "不关联" row.
struct PersonPickerRow {
    enum class Kind { Check, Avatar, None };

    QString key;
    QString id;  // the person's id; empty for the "不关联" row
    Kind kind = Kind::Check;
    QString title;
    QString subtitle;
    bool selected = false;

    bool operator==(const PersonPickerRow &o) const
    {
        return key == o.key && id == o.id && kind == o.kind && title == o.title && subtitle == o.subtitle
            && selected == o.selected;
    }
};

// The picker's rows; the delegate reads them directly.
class PersonPickerModel : public KeyedListModel<PersonPickerRow> {
public:
    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return rowAt(index.row()).title;
        if (role == Qt::UserRole)
            return rowAt(index.row()).key;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }
};
