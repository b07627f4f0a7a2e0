/*
 * Holds a money entry in plain members (direction, ids, date, people) and shows it through
 * refresh(), which the setters call after changing a member. Amount, note and tags live in their
 * widgets and are read when submit() runs. The constructor fills the members, builds the widgets
 * and connects the two stores; the first show then loads categories and accounts. Pickers and the
 * AI line wait in coroutines and check that the form still exists and is alive before they change
 * it. submit() validates, gathers the fields, creates or updates the transaction, and emits
 * saved() on success.
 */
#include "screens/money/transaction_form_sheet.h"

#include "models/format_money.h"
#include "models/money_amount.h"
#include "models/transaction_draft.h"
#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/transaction_provider.h"
#include "screens/money/account_picker_sheet.h"
#include "screens/money/category_picker_sheet.h"
#include "screens/money/money_entry_styles.h"
#include "screens/people/person_picker.h"
#include "services/request_scope.h"
#include "services/transaction_values.h"
#include "utils/app_error.h"
#include "utils/detached_task.h"
#include "widgets/app_toast.h"
#include "widgets/async_submit_button.h"
#include "widgets/chip_row.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/layout_button.h"
#include "widgets/progress_spinner.h"
#include "widgets/select_field.h"
#include "widgets/tag_editor.h"
#include "widgets/text_form_field.h"
#include "widgets/text_label.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const theme::MoneyFormStyle &kSt = st::moneyForm;
// _date is written and read back with this one format, so it has to keep the full year, month and
// day.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kPickHint = QStringLiteral("点击选择");

QDate today()
{
    return Platform::clock().now().date();
}

}  // namespace

// The members are filled before buildForm(), because the builders read _amount and _record. The
// signals and the first refresh() come last, since refresh() touches widgets from nearly every
// builder.
TransactionFormSheet::TransactionFormSheet(AppStores &stores, std::optional<Transaction> record, QWidget *parent)
    : QWidget(parent), _stores(stores), _record(std::move(record))
{
    setObjectName(QStringLiteral("transactionForm"));
    // Today stands unless the record below has a day of its own.
    _date = today().toString(kDateFormat);
    if (_record) {
        const Transaction &r = *_record;
        // A record without a direction is treated as an expense, so that one of the direction
        // buttons is selected.
        _direction = r.directionText().isEmpty() ? QStringLiteral("expense") : r.directionText();
        _categoryId = r.categoryId();
        _accountId = r.accountId();
        _targetAccountId = r.targetAccountId();
        _amount = r.amount();
        if (const std::optional<QDate> day = r.day())
            _date = day->toString(kDateFormat);
        _personIds = r.personIds();
    }
    buildForm();
    connect(&_stores.transactions(), &TransactionProvider::changed, this, &TransactionFormSheet::refresh);
    connect(&_stores.persons(), &PersonProvider::changed, this, &TransactionFormSheet::refresh);
    refresh();
}

// Wraps a field in a block with an optional title above and a hidden error line below. Hiding the
// returned block therefore hides title, field and error together.
QWidget *TransactionFormSheet::labelled(const QString &label, QWidget *field, QLabel **labelOut)
{
    auto *block = new QWidget(this);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::metrics::space4);
    QLabel *title = nullptr;
    if (!label.isEmpty()) {
        title = textLabel(label, kSt.fieldLabel, block, ui::fontScale(this));
        column->addWidget(title);
    }
    column->addWidget(field);
    QLabel *error = textLabel(QString(), theme::TextStyle{theme::metrics::fontSmall, QFont::Normal, palette::error},
                              block, ui::fontScale(this));
    // Built from the field's object name, so that name must be set before this call:
    // "accountField" gives "accountFieldError".
    error->setObjectName(field->objectName() + QStringLiteral("Error"));
    error->hide();
    // The field carries a pointer to its own error label, which is how errorLabelFor() finds it
    // without a table of pairs.
    field->setProperty("errorLabel", QVariant::fromValue<QObject *>(error));
    column->addWidget(error);
    // Receives null when the label text is empty, because no title is created then.
    if (labelOut)
        *labelOut = title;
    return block;
}

QLabel *TransactionFormSheet::errorLabelFor(QWidget *field) const
{
    // Null for a field that never went through labelled(). refresh() and validate() use the result
    // unchecked, so they may pass only wrapped fields.
    return qobject_cast<QLabel *>(field->property("errorLabel").value<QObject *>());
}

QString TransactionFormSheet::errorTextOf(const QWidget *field) const
{
    QLabel *label = errorLabelFor(const_cast<QWidget *>(field));
    // isHidden() asks about the label's own state. isVisible() would also be false while the form
    // itself is not on screen, and the message would seem to be missing.
    return label && !label->isHidden() ? label->text() : QString();
}

void TransactionFormSheet::buildForm()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kSt.margin, kSt.margin, kSt.margin, kSt.margin);
    column->setSpacing(kSt.fieldGap);
    // The order of these calls is the order on screen, as each builder appends to the same column.
    _buildAiEntry(column);
    _buildDirections(column);
    _buildAmount(column);
    _buildCategory(column);
    _buildPeople(column);
    _buildAccounts(column);
    _buildDate(column);
    _buildNoteAndTags(column);

    // Save: busy (and so disabled) while the store saves.
    _save = new AsyncSubmitButton(QStringLiteral("保存"), this);
    _save->setObjectName(QStringLiteral("saveButton"));
    // The button gets the task itself, so it can stay busy until submit() has finished.
    _save->setOnPressed([this] { return submit(); });
    column->addWidget(_save);
    column->addStretch(1);
}

// Runs `step` when `button` is clicked, for as long as the form lives.
void TransactionFormSheet::_runOnClick(QAbstractButton *button, QCoro::Task<void> (TransactionFormSheet::*step)(),
                                       const char *context)
{
    // `context` is kept as a bare pointer and read at each click, so callers must pass a string
    // that outlives the form, such as a literal.
    connect(button, &QAbstractButton::clicked, this, [this, step, context] {
        startDetached(
            [guard = QPointer(this), step]() -> QCoro::Task<void> {
                // The guard is tested when the task starts; from its first wait on, the step has
                // to watch for the form's end itself.
                if (guard)
                    co_await (guard.data()->*step)();
            },
            QString::fromLatin1(context));
    });
}

// One-line AI entry.
void TransactionFormSheet::_buildAiEntry(QVBoxLayout *column)
{
    using namespace theme;
    auto *aiRow = new QHBoxLayout;
    aiRow->setSpacing(metrics::space8);
    _aiField = new QLineEdit(this);
    _aiField->setObjectName(QStringLiteral("aiField"));
    _aiField->setPlaceholderText(QStringLiteral("一句话记账，如：请张三吃饭300"));
    _aiField->addAction(icons::icon(icons::Icon::Sparkle, palette::primary), QLineEdit::LeadingPosition);
    _aiField->setMinimumHeight(kSt.aiButtonHeight);
    aiRow->addWidget(_aiField, 1);
    _aiButton = new QPushButton(QStringLiteral("识别"), this);
    _aiButton->setObjectName(QStringLiteral("aiButton"));
    _aiButton->setFixedHeight(kSt.aiButtonHeight);
    setButtonVariant(_aiButton, ButtonVariant::Tonal);
    // A child of the button but in no layout; refresh() centres it by hand while a parse runs.
    _aiSpinner = new ProgressSpinner(kSt.aiSpinnerSize, kSt.aiSpinnerStroke, palette::primary, _aiButton);
    _aiSpinner->hide();
    aiRow->addWidget(_aiButton);
    column->addLayout(aiRow);
    // One starter for both the button and the Return key. It captures a guarded pointer instead of
    // `this`, since the task is detached from the form.
    const auto startParse = [guard = QPointer<TransactionFormSheet>(this)] {
        startDetached(
            [guard]() -> QCoro::Task<void> {
                if (guard)
                    co_await guard->aiParse();
            },
            QStringLiteral("TransactionForm.aiParse"));
    };
    connect(_aiButton, &QPushButton::clicked, this, startParse);
    connect(_aiField, &QLineEdit::returnPressed, this, startParse);
}

// The direction buttons.
void TransactionFormSheet::_buildDirections(QVBoxLayout *column)
{
    using namespace theme;
    auto *directions = new QHBoxLayout;
    directions->setSpacing(metrics::space8);
    // The first strings are the values stored in _direction, compared throughout this code and
    // sent with the transaction; the second are just captions.
    static const std::pair<const char *, const char *> kDirections[] = {
        {"expense", "支出"}, {"income", "收入"}, {"transfer", "转账"}};
    for (const auto &[value, label] : kDirections) {
        auto *button = new QPushButton(QString::fromUtf8(label), this);
        button->setObjectName(QStringLiteral("direction:") + QLatin1String(value));
        // refresh() and directionButton() read this property to tell the buttons apart, so it must
        // hold the same value that selectDirection() receives.
        button->setProperty("direction", QLatin1String(value));
        button->setFixedHeight(kSt.directionHeight);
        button->setCursor(Qt::PointingHandCursor);
        theme::setRole(button, theme::Role::DirectionButton);
        const QString v = QLatin1String(value);
        connect(button, &QPushButton::clicked, this, [this, v] { selectDirection(v); });
        directions->addWidget(button, 1);
        _directionButtons.append(button);
    }
    column->addLayout(directions);
}

// The amount.
void TransactionFormSheet::_buildAmount(QVBoxLayout *column)
{
    using namespace theme;
    _amountField = new TextFormField(QStringLiteral("金额"), icons::Icon::Wallet, this);
    _amountField->setObjectName(QStringLiteral("amountField"));
    // A hint for on-screen keyboards that does not stop other characters; the validator below
    // decides what is accepted.
    _amountField->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _amountField->setValidator([](const QString &text) -> std::optional<QString> {
        // Tests whether the text could be parsed at all, not whether the number differs from zero.
        if (parseAmountText(text))
            return std::nullopt;
        return QStringLiteral("请输入正确的金额");
    });
    // A new entry has no amount yet, and the field stays empty instead of showing a zero.
    if (_amount > 0)
        _amountField->setText(amountFieldText(_amount));
    column->addWidget(_amountField);
}

// The category.
void TransactionFormSheet::_buildCategory(QVBoxLayout *column)
{
    _categoryField = new SelectField(QStringLiteral("收支项目"), this);
    _categoryField->setObjectName(QStringLiteral("categoryField"));
    _categoryField->setBlankText(kPickHint);
    // No title here, as the select field brings its own label. The block is kept because refresh()
    // hides it for transfers.
    _categoryBlock = labelled(QString(), _categoryField);
    column->addWidget(_categoryBlock);
    _runOnClick(_categoryField, &TransactionFormSheet::pickCategory, "TransactionForm.category");
}

// The people, as chips in one field.
void TransactionFormSheet::_buildPeople(QVBoxLayout *column)
{
    using namespace theme;
    const double scale = ui::fontScale(this);
    auto *people = new LayoutButton(this);
    people->setObjectName(QStringLiteral("peopleField"));
    setButtonVariant(people, ButtonVariant::Outlined);
    auto *peopleLayout = new QVBoxLayout(people);
    peopleLayout->setContentsMargins(metrics::space12, metrics::space8, metrics::space12, metrics::space8);
    _noPeople = textLabel(QStringLiteral("点击选择（可多选）"), kSt.placeholder, people, scale);
    // The label lies on top of the button; without this it could take the mouse press meant for
    // the button beneath.
    _noPeople->setAttribute(Qt::WA_TransparentForMouseEvents);
    peopleLayout->addWidget(_noPeople);
    _personChips = new ChipRow(people);
    _personChips->setObjectName(QStringLiteral("personChips"));
    peopleLayout->addWidget(_personChips);
    people->setMinimumHeight(metrics::inputHeight);
    _peopleBlock = labelled(QStringLiteral("关联人"), people);
    column->addWidget(_peopleBlock);
    _runOnClick(people, &TransactionFormSheet::pickPersons, "TransactionForm.persons");
    // A click on a chip goes to the chip row, so it is passed on to the button and opens the same
    // picker.
    connect(_personChips, &ChipRow::chipClicked, this, [people](const QString &) { people->click(); });
}

// The account, and the one a transfer goes to.
void TransactionFormSheet::_buildAccounts(QVBoxLayout *column)
{
    const double scale = ui::fontScale(this);
    _accountField = new SelectField(QStringLiteral("收支账户"), this);
    _accountField->setObjectName(QStringLiteral("accountField"));
    _accountField->setBlankText(kPickHint);
    _accountBalance = textLabel(QString(), kSt.balance, _accountField, scale);
    // The balance label sits inside the field, and showBalances() fills it whenever the form is
    // refreshed.
    _accountField->setTrailing(_accountBalance);
    column->addWidget(labelled(QString(), _accountField));
    _runOnClick(_accountField, &TransactionFormSheet::pickAccount, "TransactionForm.account");
    _targetField = new SelectField(QStringLiteral("转入账户"), this);
    _targetField->setObjectName(QStringLiteral("targetAccountField"));
    _targetField->setBlankText(kPickHint);
    _targetBalance = textLabel(QString(), kSt.balance, _targetField, scale);
    _targetField->setTrailing(_targetBalance);
    // Kept as a member, unlike the account's block, because this one appears for transfers alone.
    _targetBlock = labelled(QString(), _targetField);
    column->addWidget(_targetBlock);
    _runOnClick(_targetField, &TransactionFormSheet::pickTargetAccount, "TransactionForm.targetAccount");
}

// The date with its quick choices.
void TransactionFormSheet::_buildDate(QVBoxLayout *column)
{
    using namespace theme;
    _dateField = new SelectField(QStringLiteral("日期"), this);
    _dateField->setObjectName(QStringLiteral("dateField"));
    _dateField->setLeadingIcon(icons::Icon::Today);
    _quickDate = new QToolButton(_dateField);
    _quickDate->setObjectName(QStringLiteral("quickDateButton"));
    _quickDate->setToolTip(QStringLiteral("快捷日期"));
    _quickDate->setIcon(icons::icon(icons::Icon::Schedule, palette::textSecondary));
    // The button has no action of its own, so a press opens the menu straight away.
    _quickDate->setPopupMode(QToolButton::InstantPopup);
    _quickDate->setAutoRaise(true);
    auto *menu = new QMenu(_quickDate);
    menu->addAction(QStringLiteral("今天"), this, [this] { setQuickDate(false); });
    menu->addAction(QStringLiteral("昨天"), this, [this] { setQuickDate(true); });
    _quickDate->setMenu(menu);
    _dateField->setTrailing(_quickDate);
    column->addWidget(labelled(QString(), _dateField));
    _runOnClick(_dateField, &TransactionFormSheet::pickDate, "TransactionForm.date");
}

// The note and the tags.
void TransactionFormSheet::_buildNoteAndTags(QVBoxLayout *column)
{
    using namespace theme;
    _noteField = new QLineEdit(this);
    _noteField->setObjectName(QStringLiteral("noteField"));
    _noteField->setPlaceholderText(QStringLiteral("备注"));
    _noteField->setMinimumHeight(metrics::inputHeight - metrics::space8);
    // Written once here and left alone by refresh(), so a change in a store cannot overwrite what
    // the user is typing.
    if (_record)
        _noteField->setText(_record->description());
    column->addWidget(labelled(QStringLiteral("备注"), _noteField));

    _tagEditor = new TagEditor(this);
    _tagEditor->setObjectName(QStringLiteral("tagEditor"));
    _tagEditor->inputField()->edit()->setPlaceholderText(QStringLiteral("输入标签，如：餐饮、旅行"));
    if (_record)
        _tagEditor->setTags(_record->tags());
    column->addWidget(_tagEditor);
}

void TransactionFormSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Showing the page again, for instance after another page covered it, must not move the focus
    // or reload the lists.
    if (_started)
        return;
    _started = true;
    // Only a new entry starts in the amount field; an edited one opens without a field being
    // focused here.
    if (!_record)
        _amountField->edit()->setFocus(Qt::OtherFocusReason);
    // After the first frame: defaults from what the store holds, then fresh lists.
    QTimer::singleShot(0, this, [guard = QPointer(this)] {
        if (!guard || !guard->alive())
            return;
        // The store may already hold categories from earlier use, in which case a default shows
        // before the reload ends. If it holds none, loadReferenceData() tries again.
        guard->ensureDefaultCategory();
        guard->refresh();
        startDetached(
            [guard]() -> QCoro::Task<void> {
                if (guard)
                    co_await guard->loadReferenceData();
            },
            QStringLiteral("TransactionForm.reference"));
    });
}

QPushButton *TransactionFormSheet::directionButton(const QString &direction) const
{
    // Returns null for a direction that has no button, so callers must be ready for that.
    for (QPushButton *b : _directionButtons)
        if (b->property("direction").toString() == direction)
            return b;
    return nullptr;
}

void TransactionFormSheet::refresh()
{
    // Brings the widgets in line with the members and can be run at any time, also when a store
    // reports a change. It leaves amount, note and tags alone.
    for (QPushButton *b : _directionButtons)
        theme::setStyleState(b, "selected", b->property("direction").toString() == _direction);
    // Category and people give way to the receiving account in a transfer. Hiding a block does not
    // clear its value; selectDirection() and submit() deal with that.
    _categoryBlock->setVisible(!isTransfer());
    _peopleBlock->setVisible(!isTransfer());
    _targetBlock->setVisible(isTransfer());
    _accountField->setLabel(isTransfer() ? QStringLiteral("转出账户") : QStringLiteral("收支账户"));
    _categoryField->setValue(categoryDisplayName());
    _accountField->setValue(accountDisplayName());
    _targetField->setValue(targetAccountDisplayName());
    showBalances();
    _dateField->setValue(_date);
    // A choice made after a failed save takes its field's message away.
    for (const auto &[field, chosen] :
         {std::pair{_categoryField, _categoryId.has_value()}, std::pair{_accountField, _accountId.has_value()},
          std::pair{_targetField, _targetAccountId.has_value()}})
        if (chosen)
            errorLabelFor(field)->hide();

    // The chips are rebuilt from scratch, so names that arrive later replace the placeholder from
    // personName().
    _personChips->clear();
    for (const QString &id : _personIds)
        _personChips->addChip(id, personName(id), false);
    _personChips->setVisible(!_personIds.isEmpty());
    _noPeople->setVisible(_personIds.isEmpty());

    // While a parse runs, the button is disabled and its caption makes room for the spinner.
    _aiButton->setEnabled(!_parsing);
    _aiButton->setText(_parsing ? QString() : QStringLiteral("识别"));
    _aiSpinner->setVisible(_parsing);
    if (_parsing)
        _aiSpinner->move((_aiButton->width() - _aiSpinner->width()) / 2,
                         (_aiButton->height() - _aiSpinner->height()) / 2);
}

QStringList TransactionFormSheet::tags() const
{
    return _tagEditor->tags();
}

// --- Direction, category and the legacy type ---------------------------------------

void TransactionFormSheet::selectDirection(const QString &direction)
{
    _direction = direction;
    // Income and expense draw on different category lists, so the old choice cannot be carried
    // over. Clearing it first also lets ensureDefaultCategory() pick a new one.
    _categoryId.reset();
    if (direction != QLatin1String("transfer")) {
        // The receiving account has a meaning in transfers alone; without this, switching back to
        // a transfer would bring up a stale one.
        _targetAccountId.reset();
        ensureDefaultCategory();
    }
    refresh();
}

void TransactionFormSheet::ensureDefaultCategory()
{
    // An existing choice is never replaced, which makes this harmless to call again after a
    // reload.
    if (isTransfer() || _categoryId)
        return;
    const TransactionProvider &store = _stores.transactions();
    const QList<TransactionCategory> candidates =
        _direction == QLatin1String("expense") ? store.expenseCategories() : store.incomeCategories();
    // With no categories loaded yet, the choice stays empty and validate() asks for one.
    if (candidates.isEmpty())
        return;
    const QString first = candidates.first().id();
    const QList<TransactionCategory> children = store.childrenOf(first);
    // Prefers the first child of the first category and falls back to the category itself when it
    // has no children.
    _categoryId = children.isEmpty() ? first : children.first().id();
}

QString TransactionFormSheet::legacyTypeFor() const
{
    // Derives the older `type` value from direction and category. Transfers keep their own type;
    // income, a missing category and an unknown one give "daily".
    if (_direction == QLatin1String("transfer"))
        return QStringLiteral("transfer");
    if (_direction == QLatin1String("income") || !_categoryId)
        return QStringLiteral("daily");
    const QList<TransactionCategory> &all = _stores.transactions().categories();
    const auto find = [&all](const QString &id) -> const TransactionCategory * {
        for (const TransactionCategory &c : all)
            if (c.id() == id)
                return &c;
        return nullptr;
    };
    const TransactionCategory *category = find(*_categoryId);
    if (!category)
        return QStringLiteral("daily");
    QString name = category->name();
    // A subcategory is judged by its parent's name: one under 医疗 gives "business", whatever it is
    // called itself. If the parent is not in the list, the name becomes empty and the result is
    // "daily".
    if (const std::optional<QString> parent = category->parentId()) {
        const TransactionCategory *p = find(*parent);
        name = p ? p->name() : QString();
    }
    // Matched by the category's displayed name, so a renamed category falls through to "daily".
    if (name == QStringLiteral("人情") || name == QStringLiteral("娱乐"))
        return QStringLiteral("social");
    if (name == QStringLiteral("医疗") || name == QStringLiteral("教育"))
        return QStringLiteral("business");
    if (name == QStringLiteral("其他"))
        return QStringLiteral("other");
    return QStringLiteral("daily");
}

void TransactionFormSheet::setCategoryId(const std::optional<QString> &id)
{
    _categoryId = id;
    refresh();
}

void TransactionFormSheet::chooseAccount(const QString &id)
{
    _accountId = id;
    // A transfer cannot go to the account it comes from, so choosing the receiving account as the
    // source clears the receiving side.
    if (_targetAccountId == id)
        _targetAccountId.reset();
    refresh();
}

void TransactionFormSheet::chooseTargetAccount(const QString &id)
{
    _targetAccountId = id;
    refresh();
}

void TransactionFormSheet::setPersonIds(const QStringList &ids)
{
    _personIds = ids;
    refresh();
}

void TransactionFormSheet::setDate(const QDate &date)
{
    // Expects a valid date, as an invalid QDate formats to an empty text that submit() could not
    // read back.
    _date = date.toString(kDateFormat);
    refresh();
}

void TransactionFormSheet::setQuickDate(bool yesterday)
{
    // The day is taken from the clock at the moment of the click, and addDays() handles month and
    // year ends.
    setDate(yesterday ? today().addDays(-1) : today());
}

// --- Display texts -------------------------------------------------------------------

QString TransactionFormSheet::categoryDisplayName() const
{
    if (!_categoryId)
        return {};
    const QList<TransactionCategory> &all = _stores.transactions().categories();
    for (const TransactionCategory &c : all) {
        if (c.id() != *_categoryId)
            continue;
        // A subcategory is shown with its parent, such as "餐饮 · 早餐". If the parent is not in the
        // list, its own name stands alone.
        if (const std::optional<QString> parent = c.parentId()) {
            for (const TransactionCategory &p : all)
                if (p.id() == *parent)
                    return p.name() + QStringLiteral(" · ") + c.name();
        }
        return c.name();
    }
    // An id the store does not know gives an empty text, so the field looks blank although
    // _categoryId is still set.
    return {};
}

namespace {

// The result points into the list passed in, so use it at once and never keep it across a wait or
// a reload of the store.
const Account *accountById(const QList<Account> &accounts, const std::optional<QString> &id)
{
    if (!id)
        return nullptr;
    for (const Account &a : accounts)
        if (a.id() == *id)
            return &a;
    return nullptr;
}

QString balanceText(const Account *account)
{
    // Without an account or a known balance the text is empty, so that an unknown balance is not
    // mistaken for zero.
    if (!account || !account->balance())
        return {};
    return QStringLiteral("余额 ¥") + formatMoneyCents(account->knownBalanceCents());
}

// Shows an account's balance in its label: green, red below zero.
void showBalance(QLabel *label, const Account *account)
{
    label->setText(balanceText(account));
    const std::optional<qint64> cents = account ? account->knownBalanceCents() : std::nullopt;
    // Minus one cent takes the below-zero colour; exactly zero and an unknown balance keep the
    // ordinary one.
    theme::setTextColor(label, (cents && *cents < 0 ? kSt.balanceBelowZero : kSt.balance.color).color());
}

}  // namespace

QString TransactionFormSheet::accountDisplayName() const
{
    const Account *a = accountById(_stores.transactions().accounts(), _accountId);
    return a ? a->name() : QString();
}

QString TransactionFormSheet::targetAccountDisplayName() const
{
    const Account *a = accountById(_stores.transactions().accounts(), _targetAccountId);
    return a ? a->name() : QString();
}

void TransactionFormSheet::showBalances()
{
    const QList<Account> &accounts = _stores.transactions().accounts();
    showBalance(_accountBalance, accountById(accounts, _accountId));
    showBalance(_targetBalance, accountById(accounts, _targetAccountId));
}

QString TransactionFormSheet::accountBalanceText() const
{
    return balanceText(accountById(_stores.transactions().accounts(), _accountId));
}

QString TransactionFormSheet::targetAccountBalanceText() const
{
    return balanceText(accountById(_stores.transactions().accounts(), _targetAccountId));
}

QString TransactionFormSheet::personName(const QString &id) const
{
    // Of everyone the user has, not only the people a list loaded.
    const QString name = _stores.persons().namesById().value(id);
    // Also stands in while the names are still loading; the chips are drawn again when the person
    // store reports a change.
    return name.isEmpty() ? QStringLiteral("未知") : name;
}

// --- Loads and pickers -----------------------------------------------------------------

QCoro::Task<void> TransactionFormSheet::loadReferenceData()
{
    // Runs the loads one after the other. The form can disappear during either wait, so `self` is
    // tested before members are touched again.
    QPointer<TransactionFormSheet> self(this);
    AppStores &stores = _stores;
    if (stores.auth().isSignedIn()) {
        // Started on its own and not awaited, so the people do not hold up categories and
        // accounts.
        PersonProvider *persons = &stores.persons();
        startDetachedFor(
            this, [persons]() { return persons->loadPersons(); }, QStringLiteral("TransactionForm.persons"));
    }
    TransactionProvider &money = stores.transactions();
    auto categories = RequestScope::call(this, [&] { return money.loadCategories(); });
    co_await std::move(categories);
    if (!self)
        co_return;
    auto accounts = RequestScope::call(this, [&] { return money.loadAccounts(); });
    co_await std::move(accounts);
    if (!self || !self->alive())
        co_return;
    // The second attempt at a default, now with fresh categories. A category picked during the
    // load stays.
    ensureDefaultCategory();
    refresh();
}

QCoro::Task<void> TransactionFormSheet::pickCategory()
{
    QPointer<TransactionFormSheet> self(this);
    const TransactionProvider &store = _stores.transactions();
    // The lists, direction and selection are copied before the wait, because store and form may
    // change while the picker is open.
    QList<TransactionCategory> offered =
        _direction == QLatin1String("expense") ? store.expenseCategories() : store.incomeCategories();
    QList<TransactionCategory> all = store.categories();
    QString direction = _direction;
    std::optional<QString> selected = _categoryId;
    const std::optional<TransactionCategory> chosen =
        co_await CategoryPickerSheet::pick(this, _stores, std::move(offered), std::move(all), direction, selected);
    // A dismissed picker gives no value and leaves the category as it was. The pickers below
    // follow the same pattern.
    if (!self || !self->alive() || !chosen)
        co_return;
    setCategoryId(chosen->id());
}

QCoro::Task<void> TransactionFormSheet::pickAccount()
{
    QPointer<TransactionFormSheet> self(this);
    QList<Account> offered = _stores.transactions().accounts();
    // Fixed before the wait, so title and options describe the direction the user saw when opening
    // the picker.
    const bool transfer = isTransfer();
    QString title = transfer ? QStringLiteral("选择转出账户") : QStringLiteral("选择收支账户");
    std::optional<QString> selected = _accountId;
    const std::optional<Account> chosen =
        co_await AccountPickerSheet::pick(this, _stores, std::move(offered), selected, !transfer, title);
    if (!self || !self->alive() || !chosen)
        co_return;
    chooseAccount(chosen->id());
}

QCoro::Task<void> TransactionFormSheet::pickTargetAccount()
{
    QPointer<TransactionFormSheet> self(this);
    QList<Account> offered;
    // The source account is left out of the offer, which complements the reset in chooseAccount().
    for (const Account &a : _stores.transactions().accounts())
        if (!_accountId || a.id() != *_accountId)
            offered.append(a);
    QString title = QStringLiteral("选择转入账户");
    std::optional<QString> selected = _targetAccountId;
    const std::optional<Account> chosen =
        co_await AccountPickerSheet::pick(this, _stores, std::move(offered), selected, false, title);
    if (!self || !self->alive() || !chosen)
        co_return;
    chooseTargetAccount(chosen->id());
}

QCoro::Task<void> TransactionFormSheet::pickPersons()
{
    QPointer<TransactionFormSheet> self(this);
    QStringList selected = _personIds;
    QString title = QStringLiteral("选择关联人");
    const std::optional<QStringList> picked = co_await PersonPicker::pickMulti(this, _stores, selected, title);
    // Nothing returned keeps the people as they are, whereas an empty list counts as a choice and
    // clears them.
    if (!self || !self->alive() || !picked)
        co_return;
    setPersonIds(*picked);
}

QCoro::Task<void> TransactionFormSheet::pickDate()
{
    QPointer<TransactionFormSheet> self(this);
    const std::optional<QDate> picked = co_await showDatePicker(this, today(), QDate(2020, 1, 1), QDate(2030, 1, 1));
    if (!self || !self->alive() || !picked)
        co_return;
    setDate(*picked);
}

// --- One-line AI entry -----------------------------------------------------------------

void TransactionFormSheet::applyParse(const TransactionDraft &draft)
{
    // Takes over just the parts the draft contains; the rest of the form keeps its values. A
    // direction other than income or expense is passed over.
    const std::optional<QString> direction = draft.direction();
    if (direction == QLatin1String("income") || direction == QLatin1String("expense")) {
        _direction = *direction;  // the receiving account stays, unlike the buttons
        _categoryId.reset();
        ensureDefaultCategory();
    }
    // A missing, zero or negative amount keeps the one already entered.
    if (const std::optional<double> amount = draft.amount(); amount && *amount > 0) {
        _amount = *amount;
        // The text has to change too, because submit() parses the field again and would otherwise
        // save the old amount.
        _amountField->setText(amountFieldText(_amount));
    }
    // Comes after the direction step, so a category named by the draft wins over the default set
    // there.
    if (const std::optional<QString> categoryId = draft.categoryId(); categoryId && !categoryId->isEmpty())
        _categoryId = categoryId;
    if (const QStringList personIds = draft.personIds(); !personIds.isEmpty())
        _personIds = personIds;
    if (const std::optional<QString> accountId = draft.accountId(); accountId && !accountId->isEmpty())
        _accountId = accountId;
    // The day as the server wrote it, whatever zone it named.
    if (const std::optional<QDate> day = draft.day())
        _date = day->toString(kDateFormat);
    if (const QString note = draft.note(); !note.isEmpty())
        _noteField->setText(note);
    refresh();
}

QCoro::Task<void> TransactionFormSheet::aiParse()
{
    const QString line = _aiField->text().trimmed();
    // The button is disabled during a parse, but Return in the field still arrives here; the flag
    // stops a second request.
    if (line.isEmpty() || _parsing)
        co_return;
    if (!_stores.auth().isSignedIn())
        co_return;
    QPointer<TransactionFormSheet> self(this);
    _parsing = true;
    // Shows the spinner before the wait begins.
    refresh();
    std::optional<TransactionDraft> reply;
    QString failure;
    try {
        auto parsing = RequestScope::call(this, [&] { return _stores.transactions().parseTransaction(line); });
        auto parsed = co_await std::move(parsing);
        reply = std::move(parsed);
    } catch (const std::exception &e) {
        // The message is only kept here and shown further down, after the checks that the form is
        // still there.
        failure = AppError::from(e);
    }
    if (!self)
        co_return;
    if (!alive()) {
        _parsing = false;  // the page has gone: a late reply changes nothing
        co_return;
    }
    if (reply) {
        applyParse(*reply);
        showSnackBar(this,
                     QStringLiteral("AI 已识别（")
                         + (reply->readByModel() ? QStringLiteral("AI") : QStringLiteral("规则"))
                         + QStringLiteral("），请确认后保存"));
    }
    if (!failure.isEmpty())
        showSnackBar(this, QStringLiteral("识别失败：") + failure);
    // Cleared before refresh(), which reads the flag to bring back the button's caption and hide
    // the spinner.
    _parsing = false;
    refresh();
}

// --- Saving --------------------------------------------------------------------------

bool TransactionFormSheet::validate()
{
    // The checks do not stop at the first failure, so a single press on save marks everything that
    // is missing.
    bool ok = _amountField->validate();
    const auto check = [&ok, this](QWidget *field, bool valid, const QString &message) {
        QLabel *error = errorLabelFor(field);
        error->setText(message);
        error->setVisible(!valid);
        // Once false, `ok` stays false, whatever the later checks find.
        ok = ok && valid;
    };
    if (!isTransfer())
        check(_categoryField, _categoryId.has_value(), QStringLiteral("请选择收支项目"));
    else
        errorLabelFor(_categoryField)->hide();
    check(_accountField, _accountId.has_value(),
          isTransfer() ? QStringLiteral("请选择转出账户") : QStringLiteral("请选择收支账户"));
    if (isTransfer())
        check(_targetField, _targetAccountId.has_value(), QStringLiteral("请选择转入账户"));
    else
        errorLabelFor(_targetField)->hide();
    return ok;
}

QCoro::Task<void> TransactionFormSheet::submit()
{
    if (!validate())
        co_return;
    // Typing does not update _amount, so the field's text is read here, after validate() has
    // accepted it.
    _amount = parseAmountText(_amountField->text()).value_or(0.0);
    AppStores &stores = _stores;
    if (!stores.auth().isSignedIn())
        co_return;

    TransactionFields fields;
    fields.amount = _amount;
    fields.direction = _direction;
    fields.type = legacyTypeFor();
    fields.description = _noteField->text().trimmed();
    // A transaction carries a day and no time, so it is stamped with the start of that day in
    // local time.
    fields.date = QDate::fromString(_date, kDateFormat).startOfDay();
    if (!_personIds.isEmpty()) {
        // The first person chosen also fills the single personId, which makes the order of
        // _personIds matter. With nobody chosen, both stay unset.
        fields.personId = _personIds.first();
        fields.personIds = _personIds;
    }
    fields.accountId = _accountId;
    // Just one of the two is sent, so a leftover value of the side hidden in the form never
    // reaches the store.
    if (isTransfer())
        fields.targetAccountId = _targetAccountId;
    else
        fields.categoryId = _categoryId;
    const QStringList tagList = tags();
    if (!tagList.isEmpty())
        fields.tags = tagList;

    QPointer<TransactionFormSheet> self(this);
    // Noted before the wait, like the guard above, for choosing the message afterwards.
    const bool edit = isEdit();
    bool ok = false;
    if (edit) {
        // Every field of the form: an emptied one clears the server's value.
        TransactionChanges changes = TransactionChanges::replacing(fields);
        const QString id = _record->id();
        ok = co_await stores.transactions().updateTransaction(id, changes);
    } else {
        ok = co_await stores.transactions().createTransaction(fields);
    }
    // If the form is gone by now, the store has still done its work; only the message and the
    // signal are dropped.
    if (!self || !self->alive())
        co_return;
    if (ok) {
        showAppToast(this, edit ? QStringLiteral("已保存") : QStringLiteral("记账成功"), {.success = true});
        // Marked closed before saved() goes out, so a picker or parse still waiting drops its
        // reply. TransactionFormPage then leaves the page.
        markClosed();
        Q_EMIT saved();
        co_return;
    }
    // The form stays open with its input for another try. The store's own error text is preferred,
    // and the general one fills in when there is none.
    showAppToast(this, stores.transactions().error().value_or(QStringLiteral("保存失败，请检查网络后重试")),
                 {.error = true});
}
