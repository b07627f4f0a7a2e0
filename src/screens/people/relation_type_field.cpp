/*
 * Offers the relation types in a drop-down, with a button that opens the editor for the list
 * itself. `_value` is the person's type as given and `_types` a copy of the stored list. rebuild()
 * derives both the options and the shown name from these two, so it has to follow a change to
 * either. setValue() updates the field silently, while a pick by the user, or a rename or removal
 * in the editor, also emits changed().
 */
#include "screens/people/relation_type_field.h"

#include "models/relation_types.h"
#include "providers/app_stores.h"
#include "providers/relation_type_store.h"
#include "screens/people/relation_type_glyph.h"
#include "screens/people/relation_types_editor.h"
#include "utils/detached_task.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"
#include "widgets/type_field.h"

#include <QDebug>
#include <QPointer>
#include <QVBoxLayout>

RelationTypeField::RelationTypeField(AppStores &stores, QWidget *parent)
    : QWidget(parent), _stores(stores), _types(stores.relationTypes().all())
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _field = new TypeField(this);
    _field->setObjectName(QStringLiteral("relationTypeField"));
    _field->setLabel(QStringLiteral("我与TA的关系"));
    _field->setIcon(icons::glyph(icons::Icon::Handshake));
    _field->setHint(QStringLiteral("选择关系"));
    _field->setAction(icons::glyph(icons::Icon::Edit), QStringLiteral("编辑关系类型"));
    column->addWidget(_field);
    connect(_field, &TypeField::changed, this, [this](const QString &name) {
        _value = name;
        rebuild();
        Q_EMIT changed(name);
    });
    connect(_field, &TypeField::actionTriggered, this,
            [this] { startDetached([this] { return editTypes(); }, QStringLiteral("relation types editor")); });
    rebuild();
}

void RelationTypeField::setValue(const QString &value)
{
    _value = value;
    rebuild();
}

QString RelationTypeField::currentName() const
{
    return _value.trimmed().isEmpty() ? RelationTypeStore::kNoRelation : _value;
}

QStringList RelationTypeField::optionNames() const
{
    // With types A and B, a value C gives A, B, C. A blank value stands for kNoRelation, which is
    // appended the same way when the list lacks it.
    QStringList names = _types;
    if (!names.contains(currentName()))
        names.append(currentName());
    return names;
}

void RelationTypeField::rebuild()
{
    QList<TypeOption> options;
    for (const QString &name : optionNames())
        options.append(
            {name, name, relationTypeGlyph(name), QColor::fromRgba(relationTypeColor(name, palette::primary.argb))});
    _field->setOptions(options);
    _field->setValue(currentName());
}

void RelationTypeField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_loaded)
        return;
    // Set before the read, so a load that throws is not tried again on the next show; the field
    // then works with the list the store already holds.
    _loaded = true;
    try {
        _types = _stores.relationTypes().load();
    } catch (const std::exception &e) {
        qWarning().noquote() << "RelationTypeField: the stored relation types cannot be read:" << e.what();
        _types = _stores.relationTypes().all();
    }
    rebuild();
}

QCoro::Task<void> RelationTypeField::editTypes()
{
    // The field can be destroyed while the editor is open, so the callback and the code after the
    // await both check `self` before touching a member.
    QPointer<RelationTypeField> self(this);
    // Named first: g++ 12 mishandles temporaries built inside a co_await expression.
    std::function<void(const QString &, const QString &)> onRenamed =
        [self](const QString &oldName, const QString &newName) {
        // Only a field that holds the renamed type follows the rename. It updates `_value` here,
        // so the removal check after the editor closes finds the new name in the list.
        if (self && self->_value == oldName) {
            self->_value = newName;
            self->_types = self->_stores.relationTypes().all();
            self->rebuild();
            Q_EMIT self->changed(newName);
        }
    };
    const std::optional<bool> changedTypes = co_await RelationTypesEditor::edit(this, _stores, std::move(onRenamed));
    if (!self || !changedTypes.value_or(false))
        co_return;
    _types = _stores.relationTypes().all();
    rebuild();
    if (!_value.isEmpty() && !_types.contains(_value)) {
        _value = RelationTypeStore::kNoRelation;
        rebuild();
        Q_EMIT changed(_value);
    }
}
