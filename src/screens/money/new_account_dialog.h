#pragma once

#include "widgets/app_dialog.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class AccountTypeField;
class AppStores;
class PersonSelectField;
class QLineEdit;
class QPushButton;

// "新增账户": a name, a type and, for an "iou" account, the person whose running
// ledger it is. Closes with what to create, or with nothing.
class NewAccountDialog : public AppDialog {
    Q_OBJECT
public:
    struct Result {
        QString name;  // trimmed, never empty
        QString accountType;
        std::optional<QString> personId;  // none when no person is linked
    };

    NewAccountDialog(QWidget *context, AppStores &stores, QStringList typeOptions);

    static QCoro::Task<std::optional<Result>> ask(QWidget *context, AppStores &stores, QStringList typeOptions);

    const std::optional<Result> &result() const { return _result; }
    QString accountType() const { return _accountType; }
    QString personId() const { return _personId; }
    // As the type field and the person field report a choice.
    void chooseType(const QString &type);
    void choosePerson(const QString &id);

    QLineEdit *nameField() const { return _name; }
    AccountTypeField *typeField() const { return _type; }
    PersonSelectField *personField() const { return _person; }
    QPushButton *createButton() const { return _create; }
    QPushButton *cancelButton() const { return _cancel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void submit();

    AppStores &_stores;
    QString _accountType = QStringLiteral("cash");
    QString _personId;
    std::optional<Result> _result;
    bool _started = false;
    QLineEdit *_name;
    AccountTypeField *_type;
    PersonSelectField *_person;
    QPushButton *_cancel;
    QPushButton *_create;
};
