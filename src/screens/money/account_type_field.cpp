/*
 * Shows a drop-down of account types whose value belongs to the parent. setValue and setOptions
 * store their input and run rebuild, which works out the list on offer and pushes it, with the
 * selection, into the inner field. A choice, picked or typed, is only announced through changed;
 * _value moves when the parent answers with setValue.
 */
#include "screens/money/account_type_field.h"

#include "models/account_types.h"
#include "utils/detached_task.h"
#include "widgets/text_prompt_dialog.h"
#include "widgets/theme/icons.h"
#include "widgets/type_field.h"

#include <QPointer>
#include <QVBoxLayout>

AccountTypeField::AccountTypeField(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _field = new TypeField(this);
    _field->setObjectName(QStringLiteral("accountTypeField"));
    _field->setLabel(QStringLiteral("账户类型"));
    _field->setIcon(icons::glyph(icons::Icon::Label));
    _field->setAction(icons::glyph(icons::Icon::Add), QStringLiteral("新增类型"));
    column->addWidget(_field);
    connect(_field, &TypeField::changed, this, [this](const QString &type) { Q_EMIT changed(type); });
    // addType returns a task and a signal cannot await one, so it is started detached.
    connect(_field, &TypeField::actionTriggered, this,
            [this] { startDetached([this] { return addType(); }, QStringLiteral("account type prompt")); });
    rebuild();
}

void AccountTypeField::setValue(const QString &value)
{
    _value = value;
    rebuild();
}

void AccountTypeField::setOptions(const QStringList &options)
{
    _options = options;
    rebuild();
}

void AccountTypeField::setLabel(const QString &label)
{
    _field->setLabel(label);
}

QString AccountTypeField::selectedType() const
{
    return _shown.contains(_value) ? _value : _shown.value(0);
}

void AccountTypeField::rebuild()
{
    _shown = _options;
    // Without this a value outside the options could not be shown as selected. Options cash and
    // bank, value fund and added fund and gold give cash, bank, fund, gold.
    if (!_value.isEmpty() && !_shown.contains(_value))
        _shown.append(_value);
    for (const QString &type : std::as_const(_added))
        if (!_shown.contains(type))
            _shown.append(type);
    if (_shown.isEmpty())
        _shown.append(QStringLiteral("cash"));
    QList<TypeOption> options;
    for (const QString &type : std::as_const(_shown))
        options.append({type, accountTypeLabel(type), QIcon(), std::nullopt});
    _field->setOptions(options);
    _field->setValue(selectedType());
}

QCoro::Task<void> AccountTypeField::addType()
{
    // The widget may be destroyed while the prompt is open, so self is tested before any member is
    // used.
    QPointer<AccountTypeField> self(this);
    const std::optional<QString> text = co_await showTextPrompt(
        this, QStringLiteral("新增账户类型"), QStringLiteral("类型名称，如：投资"), QStringLiteral("创建"));
    if (!self || !text)
        co_return;
    if (!_shown.contains(*text))
        _added.append(*text);
    // The list must hold the new type before changed goes out, or a parent that answers at once
    // would select from the old one.
    rebuild();
    Q_EMIT changed(*text);
}
