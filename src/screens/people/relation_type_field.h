#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

class AppStores;
class TypeField;

// "我与TA的关系": a drop-down of the user's relation types with an edit
// button that opens the types editor. A person's type that is no longer in
// the list is offered as an extra last option, so it can be shown and kept.
class RelationTypeField : public QWidget {
    Q_OBJECT
public:
    explicit RelationTypeField(AppStores &stores, QWidget *parent = nullptr);

    // The person's type ("" when it has none).
    void setValue(const QString &value);
    QString value() const { return _value; }
    // The value when it is not blank, else "我的联系人".
    QString currentName() const;
    // The names offered, in order.
    QStringList optionNames() const;

    TypeField *typeField() const { return _field; }

    QCoro::Task<void> editTypes();

Q_SIGNALS:
    // A name the user chose, or the field's own update after the types editor
    // renamed or removed the current one.
    void changed(const QString &name);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    AppStores &_stores;
    QString _value;
    QStringList _types;
    bool _loaded = false;
    TypeField *_field;
};
