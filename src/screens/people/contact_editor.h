#pragma once

#include "models/person_contacts.h"

#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The contact methods of a person, one row each: kind menu, value field, a
// call button for phone numbers and a remove button. A row keeps a kind the
// menu does not offer until the user picks another.
class ContactEditor : public QWidget {
    Q_OBJECT
public:
    explicit ContactEditor(QWidget *parent = nullptr);

    void setContacts(const QList<ContactEntry> &contacts);
    const QList<ContactEntry> &contacts() const { return _contacts; }

    // A row {"phone", ""} at the end.
    void addContact();
    void removeContact(int index);

    QPushButton *addButton() const { return _add; }
    QLabel *emptyHint() const { return _empty; }
    int rowCount() const { return int(_rows.size()); }
    QComboBox *kindBox(int row) const { return _rows.at(row).kind; }
    QLineEdit *valueEdit(int row) const { return _rows.at(row).value; }
    QToolButton *callButton(int row) const { return _rows.at(row).call; }
    QToolButton *removeButton(int row) const { return _rows.at(row).remove; }

Q_SIGNALS:
    void changed();
    // The call button of a row was pressed, with the row's value as typed.
    void dialRequested(const QString &value);

private:
    struct Row {
        QWidget *widget;
        QComboBox *kind;
        QLineEdit *value;
        QToolButton *call;
        QToolButton *remove;
    };

    void rebuild();
    Row makeRow(int index);
    void _connectRow(const Row &row);
    void refreshCall(int index);

    QList<ContactEntry> _contacts;
    QList<Row> _rows;
    QPushButton *_add;
    QLabel *_empty;
    QVBoxLayout *_rowsLayout;
};
