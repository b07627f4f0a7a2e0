#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

class TypeField;

// "账户类型": a drop-down of account types (labels from accountTypeLabel)
// with a "新增类型" button that asks for a new free-text type. The parent
// owns the value: it hears each choice through `changed` and passes the value
// back with setValue.
class AccountTypeField : public QWidget {
    Q_OBJECT
public:
    explicit AccountTypeField(QWidget *parent = nullptr);

    void setValue(const QString &value);
    QString value() const { return _value; }
    void setOptions(const QStringList &options);
    void setLabel(const QString &label);

    // The types offered: the options, the value when missing among them, and
    // the types added here; "cash" alone when nothing is left.
    QStringList shownOptions() const { return _shown; }
    // The type shown as selected: the value when offered, else the first option.
    QString selectedType() const;

    // The "新增类型" prompt; a new type is offered and chosen.
    QCoro::Task<void> addType();

    TypeField *typeField() const { return _field; }

Q_SIGNALS:
    void changed(const QString &type);

private:
    void rebuild();

    QString _value;
    QStringList _options;
    QStringList _added;
    QStringList _shown;
    TypeField *_field;
};
