/*
 * Builds the sheet that creates an account or edits one, and sends it through the transaction
 * store. The fields and two members, the account type and person id, hold the input: user picks
 * land in those members, and save() reads them together with the name and balance texts. The
 * constructor makes the widgets first, then fills them from the given account, then brings options
 * and date in line. open() awaits the sheet's result, which save() delivers through finish(true)
 * once the store call has succeeded. After each suspension a guarded pointer is checked, since the
 * sheet may be gone by then.
 */
#include "screens/money/account_form_sheet.h"

#include "models/account_types.h"
#include "models/money_amount.h"
#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/transaction_provider.h"
#include "screens/money/account_type_field.h"
#include "screens/people/person_select_field.h"
#include "services/request_scope.h"
#include "utils/app_error.h"
#include "utils/detached_task.h"
#include "widgets/app_toast.h"
#include "widgets/async_submit_button.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/text_form_field.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/toast_host.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

using namespace theme;

const QString kNoDate = QStringLiteral("点击选择日期");

// Keeps the people loaded for the person field and the cards' names, read for `sheet`.
void preloadPeople(AppStores &stores, const QObject *sheet)
{
    // Nothing is fetched when people are already loaded, or when nobody is signed in to fetch them
    // for.
    if (!stores.persons().loadedPersons().isEmpty() || !stores.auth().isSignedIn())
        return;
    // The task captures this pointer by value, so it does not refer to the function's own
    // parameters after the return.
    PersonProvider *persons = &stores.persons();
    startDetachedFor(
        sheet, [persons] { return persons->loadPersons(); }, QStringLiteral("account form: people"));
}

}  // namespace

// The base is initialised before the members, so the title still tests `account` before it is
// moved into _account. From then on isEdit() reads _account, which is why the submit text can
// depend on it.
AccountFormSheet::AccountFormSheet(QWidget *context, AppStores &stores, std::optional<Account> account)
    : BottomSheet(context, account ? QStringLiteral("编辑账户") : QStringLiteral("新增账户"), st::formSheet),
      _stores(stores),
      _account(std::move(account))
{
    setObjectName(QStringLiteral("accountFormSheet"));
    setFullHeight(true);
    ToastHost::keepBarsIn(this);
    QWidget *body = contentWidget();
    content()->setSpacing(metrics::space12);

    content()->addWidget(_makeNameField(body));
    _type = new AccountTypeField(body);
    _type->setLabel(QStringLiteral("账户类型"));
    connect(_type, &AccountTypeField::changed, this, &AccountFormSheet::setAccountType);
    content()->addWidget(_type);

    content()->addWidget(_makePersonField(body));
    content()->addWidget(_makeBalanceField(body));
    content()->addWidget(_makeDateRow(body));

    _submit = new AsyncSubmitButton(isEdit() ? QStringLiteral("保存修改") : QStringLiteral("创建账户"), body);
    _submit->setObjectName(QStringLiteral("accountSubmit"));
    // The press handler holds a guarded pointer, so a press handled after the sheet is gone does
    // nothing.
    const QPointer<AccountFormSheet> guard(this);
    _submit->setOnPressed([guard]() -> QCoro::Task<void> {
        if (guard)
            co_await guard->save();
    });
    content()->addWidget(_submit);
    content()->addStretch(1);

    // The fields must exist by now, because the fill writes into them. It sets _personId,
    // _accountType and _initialDate without showing them; the calls below do that.
    _fillFromAccount();
    _person->setValue(_personId);
    // The type options derive from the store's accounts, so they are worked out again whenever the
    // store reports a change.
    connect(&_stores.transactions(), &TransactionProvider::changed, this, &AccountFormSheet::refreshOptions);
    refreshOptions();
    refreshDate();
}

TextFormField *AccountFormSheet::_makeNameField(QWidget *body)
{
    _name = new TextFormField(QStringLiteral("账户名称"), icons::Icon::Edit, body);
    _name->setObjectName(QStringLiteral("accountName"));
    // The label stays shown over the name and the balance the form starts with.
    _name->setHint(QString());
    _name->setValidator([](const QString &text) -> std::optional<QString> {
        // A name of spaces alone counts as empty, matching save(), which sends the trimmed text.
        if (text.trimmed().isEmpty())
            return QStringLiteral("请输入账户名称");
        return std::nullopt;
    });
    return _name;
}

PersonSelectField *AccountFormSheet::_makePersonField(QWidget *body)
{
    _person = new PersonSelectField(_stores, body);
    _person->setObjectName(QStringLiteral("accountPerson"));
    _person->setLabel(QStringLiteral("关联联系人（可选）"));
    _person->setAllowNone(true);
    _person->setHelperText(QStringLiteral("关联后该账户即此人的往来账本"));
    // save() takes the person from _personId and not from the field, so each pick is copied here.
    connect(_person, &PersonSelectField::changed, this, [this](const QString &id) { _personId = id; });
    return _person;
}

TextFormField *AccountFormSheet::_makeBalanceField(QWidget *body)
{
    _balance = new TextFormField(QStringLiteral("初始余额"), icons::Icon::Wallet, body);
    _balance->setObjectName(QStringLiteral("accountBalance"));
    _balance->setHint(QString());
    _balance->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // An amount that cannot be read is refused rather than sent as none.
    _balance->setValidator([](const QString &text) -> std::optional<QString> {
        // An empty text passes, since the balance is optional; "abc" does not.
        if (!parseBalance(text).valid)
            return QStringLiteral("请输入有效的金额");
        return std::nullopt;
    });
    return _balance;
}

// The initial date, a button to pick it and one to clear it.
QWidget *AccountFormSheet::_makeDateRow(QWidget *body)
{
    auto *dateRow = new QWidget(body);
    auto *dateLayout = new QHBoxLayout(dateRow);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    auto *dateLabel = new QLabel(QStringLiteral("初始日期（可选）"), dateRow);
    dateLabel->setFont(theme::font(metrics::fontSmall));
    theme::setTextColor(dateLabel, palette::textSecondary);
    _dateButton = new QPushButton(dateRow);
    _dateButton->setObjectName(QStringLiteral("accountInitialDate"));
    _dateButton->setIcon(icons::icon(icons::Icon::Today, palette::textSecondary));
    _dateButton->setCursor(Qt::PointingHandCursor);
    setButtonVariant(_dateButton, ButtonVariant::Outlined);
    _dateClear = new QToolButton(dateRow);
    _dateClear->setObjectName(QStringLiteral("accountInitialDateClear"));
    _dateClear->setIcon(icons::icon(icons::Icon::Close, palette::textSecondary));
    _dateClear->setToolTip(QStringLiteral("清除日期"));
    setButtonVariant(_dateClear, ButtonVariant::Icon);
    dateLayout->addWidget(dateLabel);
    dateLayout->addWidget(_dateButton, 1);
    dateLayout->addWidget(_dateClear);
    connect(_dateButton, &QPushButton::clicked, this,
            [this] { startDetached([this] { return pickDate(); }, QStringLiteral("account form: date")); });
    // Clearing goes through setInitialDate(), which also hides this button again.
    connect(_dateClear, &QToolButton::clicked, this, [this] { setInitialDate(std::nullopt); });
    return dateRow;
}

// An edited account's fields; a new one starts at a balance of 0.00.
void AccountFormSheet::_fillFromAccount()
{
    if (_account) {
        _name->setText(_account->name());
        // Every decimal it has, so that saving it unchanged sends the same number.
        _balance->setText(amountFieldText(_account->initialBalance()));
        _accountType = _account->accountType();
        // An empty id stands for no person throughout the form; save() turns it back into an
        // absent or cleared value.
        _personId = _account->personId().value_or(QString());
        if (const std::optional<QDate> day = _account->initialDay())
            _initialDate = *day;
    } else {
        _balance->setText(QStringLiteral("0.00"));
    }
}

QCoro::Task<bool> AccountFormSheet::open(QWidget *context, AppStores &stores, std::optional<Account> account)
{
    auto *sheet = new AccountFormSheet(context, stores, std::move(account));
    // A sheet that closes without a result yields no value, which is reported as not saved.
    const std::optional<bool> saved = co_await BottomSheet::runAs<bool>(sheet);
    co_return saved.value_or(false);
}

void AccountFormSheet::showEvent(QShowEvent *event)
{
    BottomSheet::showEvent(event);
    if (_preloaded)
        return;
    // Set before the load starts, so that showing the sheet again does not ask for the people a
    // second time.
    _preloaded = true;
    preloadPeople(_stores, this);
}

// Tells three cases apart: blank text is valid with no value, "12.5" is valid with 12.5, and "abc"
// is invalid. Callers must check `valid`, because a missing value alone does not show which case
// it is.
AccountFormSheet::BalanceInput AccountFormSheet::parseBalance(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {true, std::nullopt};
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return {false, std::nullopt};
    return {true, value};
}

void AccountFormSheet::setAccountType(const QString &type)
{
    _accountType = type;
    // A person belongs to an iou account only. Both the member and the field are emptied, so
    // switching away and back does not bring the old person back.
    if (type != kIouAccountType) {
        _personId.clear();
        _person->setValue(QString());
    }
    refreshOptions();
}

void AccountFormSheet::refreshOptions()
{
    _type->setOptions(accountTypeOptions(_stores.transactions().accounts()));
    _type->setValue(_accountType);
    // The person field is hidden, not removed, for other types, so its pointer stays usable.
    _person->setVisible(_accountType == kIouAccountType);
}

void AccountFormSheet::setInitialDate(std::optional<QDate> date)
{
    _initialDate = date;
    refreshDate();
}

void AccountFormSheet::refreshDate()
{
    _dateButton->setText(_initialDate ? _initialDate->toString(QStringLiteral("yyyy-MM-dd")) : kNoDate);
    // The clear button shows only while there is a date to clear.
    _dateClear->setVisible(_initialDate.has_value());
}

QCoro::Task<void> AccountFormSheet::pickDate()
{
    QPointer<AccountFormSheet> self(this);
    const QDate today = Platform::clock().now().date();
    // The picker opens on the current date, or on today if none is set, and allows days from
    // 2020-01-01 up to today.
    const std::optional<QDate> picked =
        co_await showDatePicker(this, _initialDate.value_or(today), QDate(2020, 1, 1), today);
    // A dismissed picker leaves the earlier date as it was.
    if (!self || !picked)
        co_return;
    setInitialDate(*picked);
}

QCoro::Task<void> AccountFormSheet::save()
{
    // Both checks run before either result is tested, so a bad name does not keep the balance from
    // being checked.
    const bool nameOk = _name->validate();
    const bool balanceOk = _balance->validate();
    // _saving stays true while the store call is awaited, so a second call in that time returns
    // without sending the account again.
    if (!nameOk || !balanceOk || _saving)
        co_return;
    QPointer<AccountFormSheet> self(this);
    _saving = true;
    // The input is copied before the first suspension, so edits made while the request runs do not
    // change what is sent.
    const QString name = _name->text().trimmed();
    const std::optional<double> balance = parseBalance(_balance->text()).value;
    const std::optional<QString> date =
        _initialDate ? std::optional<QString>(_initialDate->toString(QStringLiteral("yyyy-MM-dd"))) : std::nullopt;
    const QString personId = _accountType == kIouAccountType ? _personId : QString();
    TransactionProvider &store = _stores.transactions();
    bool saved = false;
    // The error is kept until the sheet is known to exist, since the message is shown on it.
    std::exception_ptr failure;
    try {
        if (!_account) {
            const std::optional<QString> person = personId.isEmpty() ? std::nullopt : std::optional(personId);
            co_await store.createAccount(_accountType, name, person, balance, date);
        } else {
            // Fields left unset here are not edited, which differs from cleared(). An empty
            // balance therefore leaves the initial balance alone, and a date that was absent
            // before and after adds no change.
            AccountChanges changes;
            changes.name = name;
            changes.accountType = _accountType;
            // No person unlinks the account's person.
            changes.personId = personId.isEmpty() ? FieldEdit<QString>::cleared() : FieldEdit<QString>(personId);
            if (balance)
                changes.initialBalance = *balance;
            if (date)
                changes.initialDate = *date;
            else if (_account->initialDate())
                // The user removed the date: the server loses it too.
                changes.initialDate = FieldEdit<QString>::cleared();
            const QString id = _account->id();
            co_await store.updateAccount(id, std::move(changes));
        }
        saved = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Released on failure too, so the user can submit the same input again.
    _saving = false;
    if (saved) {
        finish(true);
        co_return;
    }
    showSnackBar(this, QStringLiteral("保存失败: ") + AppError::from(failure));
}
