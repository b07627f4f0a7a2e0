#pragma once

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class AppStores;
class QLabel;

// A form field for at most one linked person: the person's name (grey
// "不关联" when none is chosen or the person is not loaded); a tap opens the
// one-person picker. Follows the people store, so a name appears once loaded.
class PersonSelectField : public QWidget {
    Q_OBJECT
public:
    explicit PersonSelectField(AppStores &stores, QWidget *parent = nullptr);

    // The chosen person's id; "" means none.
    void setValue(const QString &id);
    QString value() const { return _value; }
    void setLabel(const QString &label);
    QString label() const;
    void setAllowNone(bool allow) { _allowNone = allow; }
    bool allowNone() const { return _allowNone; }
    void setHelperText(const QString &text);
    // What the field shows: the name, or "不关联".
    QString shownText() const;

    QAbstractButton *button() const { return _button; }

Q_SIGNALS:
    // The user chose a person ("" for none).
    void changed(const QString &id);

private:
    void refresh();
    std::optional<QString> chosenName() const;
    QCoro::Task<void> pick();

    AppStores &_stores;
    QString _value;
    bool _allowNone = true;
    QAbstractButton *_button;
    QLabel *_label;
    QLabel *_name;
    QLabel *_helper;
};
