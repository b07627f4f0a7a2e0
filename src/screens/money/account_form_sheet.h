#pragma once

#include "models/account.h"
#include "widgets/bottom_sheet.h"

#include <QCoro/QCoroTask>
#include <QDate>

#include <optional>

class AccountTypeField;
class AppStores;
class AsyncSubmitButton;
class PersonSelectField;
class QLabel;
class QPushButton;
class QToolButton;
class TextFormField;

// "新增账户" / "编辑账户": name, type (with the person of an iou account),
// initial balance and initial date. Closes with true once the server took the
// account; a failure keeps the sheet open with its input.
class AccountFormSheet : public BottomSheet {
    Q_OBJECT
public:
    AccountFormSheet(QWidget *context, AppStores &stores, std::optional<Account> account);

    // True when an account was saved; false when the sheet was dismissed.
    static QCoro::Task<bool> open(QWidget *context, AppStores &stores, std::optional<Account> account = std::nullopt);

    bool isEdit() const { return _account.has_value(); }
    QString accountType() const { return _accountType; }
    QString personId() const { return _personId; }
    std::optional<QDate> initialDate() const { return _initialDate; }
    bool isSaving() const { return _saving; }

    void setAccountType(const QString &type);
    void setInitialDate(std::optional<QDate> date);
    QCoro::Task<void> pickDate();
    QCoro::Task<void> save();

    TextFormField *nameField() const { return _name; }
    TextFormField *balanceField() const { return _balance; }
    AccountTypeField *typeField() const { return _type; }
    PersonSelectField *personField() const { return _person; }
    QPushButton *dateButton() const { return _dateButton; }
    QToolButton *dateClearButton() const { return _dateClear; }
    AsyncSubmitButton *submitButton() const { return _submit; }

    // A balance text as sent: none for an empty text; invalid (not a finite
    // number) is told apart so that nothing is sent for it.
    struct BalanceInput {
        bool valid = true;
        std::optional<double> value;
    };
    static BalanceInput parseBalance(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    TextFormField *_makeNameField(QWidget *body);
    PersonSelectField *_makePersonField(QWidget *body);
    TextFormField *_makeBalanceField(QWidget *body);
    QWidget *_makeDateRow(QWidget *body);
    void _fillFromAccount();
    void refreshOptions();
    void refreshDate();

    AppStores &_stores;
    std::optional<Account> _account;
    QString _accountType = QStringLiteral("cash");
    QString _personId;
    std::optional<QDate> _initialDate;
    bool _saving = false;
    bool _preloaded = false;

    TextFormField *_name;
    AccountTypeField *_type;
    PersonSelectField *_person;
    TextFormField *_balance;
    QPushButton *_dateButton;
    QToolButton *_dateClear;
    AsyncSubmitButton *_submit;
};
