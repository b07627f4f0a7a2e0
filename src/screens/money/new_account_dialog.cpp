/*
 * Builds the form for a new account and hands the entry back as an optional Result. ask() creates
 * the dialog, waits for it to close and reads the result only after an accepted close. The fields'
 * signals go through chooseType() and choosePerson(), which keep the stored values and the shown
 * ones in step, and submit() packs those stored values. The first show also starts loading the
 * people. No account is created here.
 */
#include "screens/money/new_account_dialog.h"

#include "models/account_types.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "screens/money/account_type_field.h"
#include "screens/people/person_select_field.h"
#include "services/request_scope.h"
#include "utils/detached_task.h"
#include "widgets/text_form_field.h"
#include "widgets/theme/metrics.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

NewAccountDialog::NewAccountDialog(QWidget *context, AppStores &stores, QStringList typeOptions)
    : AppDialog(context, QStringLiteral("新增账户")), _stores(stores)
{
    setObjectName(QStringLiteral("newAccountDialog"));
    // The fields stand apart as they do in the account form.
    body()->setSpacing(theme::metrics::space12);
    auto *nameField = new TextFormField(QStringLiteral("账户名称"), icons::Icon::Wallet, panel());
    nameField->setObjectName(QStringLiteral("accountNameField"));
    _name = nameField->edit();
    nameField->setHint(QStringLiteral("如：招商银行"));
    body()->addWidget(nameField);

    _type = new AccountTypeField(panel());
    _type->setObjectName(QStringLiteral("accountTypeField"));
    _type->setLabel(QStringLiteral("账户类型"));
    _type->setOptions(typeOptions);
    // Shows the default held in _accountType, so the field and the value submit() would send agree
    // before any choice is made.
    _type->setValue(_accountType);
    body()->addWidget(_type);

    _person = new PersonSelectField(_stores, panel());
    _person->setObjectName(QStringLiteral("accountPersonField"));
    _person->setLabel(QStringLiteral("关联联系人（可选）"));
    _person->setAllowNone(true);
    // Hidden at first because the default type is "cash"; chooseType() shows it for the iou type.
    _person->setVisible(false);
    body()->addWidget(_person);

    _cancel = addAction(QStringLiteral("取消"));
    _create = addAction(QStringLiteral("创建"), theme::ButtonVariant::Filled);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_create, &QPushButton::clicked, this, &NewAccountDialog::submit);
    connect(nameField, &TextFormField::submitted, this, &NewAccountDialog::submit);
    connect(_type, &AccountTypeField::changed, this, &NewAccountDialog::chooseType);
    connect(_person, &PersonSelectField::changed, this, &NewAccountDialog::choosePerson);
}

QCoro::Task<std::optional<NewAccountDialog::Result>> NewAccountDialog::ask(QWidget *context, AppStores &stores,
                                                                           QStringList typeOptions)
{
    auto *dialog = new NewAccountDialog(context, stores, std::move(typeOptions));
    // The dialog can be destroyed while run() is awaited, so the guard is tested before the result
    // is read.
    QPointer<NewAccountDialog> guard(dialog);
    const int code = co_await AppDialog::run(dialog);
    // Deleted later: the result is still there to read.
    if (code != QDialog::Accepted || !guard)
        co_return std::nullopt;
    co_return guard->result();
}

void NewAccountDialog::chooseType(const QString &type)
{
    _accountType = type;
    _type->setValue(type);
    // Leaving the iou type drops the linked person; otherwise one picked earlier would go out with
    // the new type from a field that is now hidden.
    if (type != kIouAccountType)
        choosePerson(QString());
    _person->setVisible(type == kIouAccountType);
}

void NewAccountDialog::choosePerson(const QString &id)
{
    _personId = id;
    _person->setValue(id);
}

void NewAccountDialog::submit()
{
    const QString name = _name->text().trimmed();
    // A name of blanks alone is empty after trimming: the dialog stays open and no result is set.
    if (name.isEmpty())
        return;
    // Set before accept(), because ask() reads it once the dialog has closed. An empty person id
    // becomes nullopt.
    _result = Result{name, _accountType, _personId.isEmpty() ? std::nullopt : std::optional<QString>(_personId)};
    accept();
}

void NewAccountDialog::showEvent(QShowEvent *event)
{
    AppDialog::showEvent(event);
    // A show event can come again, but focus and loading belong to the first one.
    if (_started)
        return;
    _started = true;
    _name->setFocus(Qt::OtherFocusReason);
    // The person field shows names once the people are loaded.
    QTimer::singleShot(0, this, [guard = QPointer(this)] {
        if (!guard)
            return;
        AppStores &stores = guard->_stores;
        if (!stores.persons().loadedPersons().isEmpty() || !stores.auth().isSignedIn())
            return;
        // The task captures the store and not the dialog, so the load does not reach into a closed
        // dialog.
        PersonProvider *persons = &stores.persons();
        startDetachedFor(
            guard, [persons]() { return persons->loadPersons(); }, QStringLiteral("NewAccountDialog.persons"));
    });
}
