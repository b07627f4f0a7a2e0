/*
 * Edits the list of relation types in a dialog where each action follows the same path: check the
 * input, save the whole new list through store(), reread `_types` from the store, set `_changed`,
 * then refresh(). A failed save stops before `_types` changes and leaves its text in `_message`.
 * refresh() redraws the message line and the rows from `_message`, `_types` and the loaded people,
 * so it has to run after a change to these. A rename also waits for a prompt and for the people to
 * be moved.
 */
#include "screens/people/relation_types_editor.h"

#include "models/relation_types.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/relation_type_store.h"
#include "screens/people/people_styles.h"
#include "screens/people/relation_type_glyph.h"
#include "services/request_scope.h"
#include "utils/detached_task.h"
#include "widgets/icon_view.h"
#include "widgets/scroll_column.h"
#include "widgets/text_prompt_dialog.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const theme::RelationTypesEditorStyle &kSt = st::relationTypesEditor;
const QString kSaveFailed = QStringLiteral("保存失败，请稍后重试");

// The button shows only an icon, so the tooltip text doubles as its accessible name.
QToolButton *smallButton(icons::Icon icon, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(icons::icon(icon, palette::textSecondary));
    button->setIconSize(QSize(kSt.buttonIcon, kSt.buttonIcon));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setProperty("variant", QStringLiteral("icon"));
    button->setFixedSize(kSt.button, kSt.button);
    return button;
}

}  // namespace

RelationTypesEditor::RelationTypesEditor(QWidget *context, AppStores &stores)
    : AppDialog(context, QStringLiteral("关系类型")), _stores(stores), _types(stores.relationTypes().all())
{
    using namespace theme;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _messageLabel = new QLabel(content);
    _messageLabel->setTextFormat(Qt::PlainText);
    _messageLabel->setObjectName(QStringLiteral("relationTypesMessage"));
    _messageLabel->setWordWrap(true);
    _messageLabel->setFont(theme::font(kSt.message));
    theme::setTextColor(_messageLabel, kSt.message.color);
    column->addWidget(_messageLabel);
    column->addSpacing(metrics::space8);

    _list = new QWidget(content);
    _listLayout = new QVBoxLayout(_list);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(0);
    column->addWidget(_list);
    column->addSpacing(metrics::space8);

    auto *addRow = new QHBoxLayout;
    addRow->setSpacing(metrics::space8);
    _field = new QLineEdit(content);
    _field->setObjectName(QStringLiteral("newRelationTypeField"));
    _field->setPlaceholderText(QStringLiteral("新增类型，如：供应商"));
    addRow->addWidget(_field, 1);
    _addButton = new QPushButton(QStringLiteral("添加"), content);
    setButtonVariant(_addButton, ButtonVariant::Filled);
    addRow->addWidget(_addButton);
    column->addLayout(addRow);
    column->addStretch(1);
    auto *scroll = new ScrollColumn(content, {}, panel());
    scroll->setFixedWidth(kSt.contentWidth);
    scroll->setMinimumHeight(kSt.minHeight);
    body()->addWidget(scroll);

    _reset = addAction(QStringLiteral("恢复预设"));
    _done = addAction(QStringLiteral("完成"));
    connect(_addButton, &QPushButton::clicked, this, &RelationTypesEditor::addType);
    connect(_field, &QLineEdit::returnPressed, this, &RelationTypesEditor::addType);
    connect(_reset, &QPushButton::clicked, this, &RelationTypesEditor::resetToDefault);
    // Closing with this button is what edit() reads as accepted; the changes themselves were saved
    // as they were made.
    connect(_done, &QPushButton::clicked, this, &QDialog::accept);
    // Usage counts follow the loaded people.
    connect(&_stores.persons(), &PersonProvider::changed, this, &RelationTypesEditor::refresh);
    refresh();
}

QCoro::Task<std::optional<bool>>
RelationTypesEditor::edit(QWidget *context, AppStores &stores,
                          std::function<void(const QString &, const QString &)> onRenamed)
{
    auto *dialog = new RelationTypesEditor(context, stores);
    // An empty function is not connected, because calling one throws std::bad_function_call.
    if (onRenamed)
        connect(dialog, &RelationTypesEditor::renamed, dialog, onRenamed);
    std::optional<bool> result;
    // Connected before run() starts, so the closing cannot be missed. `result` sits in this
    // coroutine's frame and is written only for Accepted, which leaves it empty after any other
    // way of closing.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, &result](int code) {
        if (code == QDialog::Accepted)
            result = dialog->hasChanged();
    });
    co_await AppDialog::run(dialog);
    co_return result;
}

QHash<QString, int> RelationTypesEditor::usageOf(const QList<Person> &people)
{
    QHash<QString, int> usage;
    for (const Person &person : people) {
        const QString type = person.myRelationType();
        if (!type.isEmpty())
            ++usage[type];
    }
    return usage;
}

QString RelationTypesEditor::usageText(const QString &name) const
{
    const int n = usageOf(_stores.persons().loadedPersons()).value(name);
    return n >= 1 ? QStringLiteral("%1 个联系人").arg(n) : QString();
}

bool RelationTypesEditor::store(const QStringList &types)
{
    // The exception ends here and becomes a message. Callers leave `_types` alone until this
    // returns true, so after a failure the rows still show the last saved list.
    try {
        _stores.relationTypes().save(types);
        return true;
    } catch (const std::exception &e) {
        qWarning().noquote() << "RelationTypesEditor: save failed:" << e.what();
        _message = kSaveFailed;
        refresh();
        return false;
    }
}

void RelationTypesEditor::addType()
{
    const QString name = _field->text().trimmed();
    if (name.isEmpty())
        return;
    // The comparison is exact and runs on the trimmed text, so " A " counts as a repeat of A.
    if (_types.contains(name)) {
        _message = QStringLiteral("已存在同名类型");
        _field->clear();
        refresh();
        return;
    }
    // On failure the typed text stays in the field, ready for another try.
    if (!store(_types + QStringList{name}))
        return;
    // Read back from the store instead of appended here, so the dialog shows the list the store
    // now holds.
    _types = _stores.relationTypes().all();
    _field->clear();
    _changed = true;
    _message.reset();
    refresh();
}

// Asks for the new name, saves the list, moves the people, and only then refreshes and emits.
// `oldName` is taken by value because the row that supplied it can be deleted by a refresh() while
// this coroutine waits.
QCoro::Task<void> RelationTypesEditor::renameType(QString oldName)
{
    QPointer<RelationTypesEditor> self(this);
    const std::optional<QString> answer = co_await showTextPrompt(
        this, QStringLiteral("重命名自定义类型"), QStringLiteral("新名称"), QStringLiteral("保存"), oldName);
    // `self` is tested first, since the dialog may have gone while the prompt was open. A
    // cancelled prompt or an unchanged name ends here without a message.
    if (!self || !answer || *answer == oldName)
        co_return;
    const QString newName = *answer;
    if (_types.contains(newName)) {
        _message = QStringLiteral("已存在同名类型：") + newName;
        refresh();
        co_return;
    }
    QStringList renamedTypes = _types;
    // Looked up after the prompt, because the list may have changed in the meantime. Replacing in
    // place keeps the order: renaming B to D turns A, B, C into A, D, C.
    const qsizetype at = renamedTypes.indexOf(oldName);
    if (at < 0)
        co_return;
    renamedTypes.replace(at, newName);
    if (!store(renamedTypes))
        co_return;

    // The people who carry the old name move to the new one, one update each.
    AppStores &stores = _stores;
    // Gathered as copies before the first await, so the moves do not depend on the provider's list
    // staying the same. `stores` is a local reference for the same reason: it stays usable if the
    // dialog goes.
    QList<Person> carriers;
    for (const Person &person : stores.persons().loadedPersons())
        if (person.myRelationType() == oldName)
            carriers.append(person);
    int failures = 0;
    if (stores.auth().hasToken() && !carriers.isEmpty()) {
        failures = co_await stores.persons().moveToRelationType(carriers, newName);
        auto reload = RequestScope::call(self.data(), [&] { return stores.persons().loadPersons(true); });
        co_await std::move(reload);
    }
    if (!self)
        co_return;
    _types = _stores.relationTypes().all();
    _changed = true;
    // The list keeps its new name even when some people could not be moved; the message then says
    // how many failed.
    if (failures == 0)
        _message.reset();
    else
        _message = QStringLiteral("%1 个联系人迁移失败，请检查网络后重试").arg(failures);
    refresh();
    // Sent last, when the store already holds the new name, so a listener can reread the list from
    // there.
    Q_EMIT renamed(oldName, newName);
}

void RelationTypesEditor::deleteType(const QString &name)
{
    // Counted afresh at the time of deletion, over the loaded people only.
    const int n = usageOf(_stores.persons().loadedPersons()).value(name);
    if (n >= 1) {
        // The name is filled in last, so a "%1" inside a user's type name is not taken for a place
        // marker.
        _message = QStringLiteral("有 %1 个联系人在使用「%2」，请先改名或改掉后再删除").arg(n).arg(name);
        refresh();
        return;
    }
    if (_types.size() <= 1) {
        _message = QStringLiteral("至少保留一个关系类型");
        refresh();
        return;
    }
    QStringList kept = _types;
    kept.removeAll(name);
    if (!store(kept))
        return;
    _types = _stores.relationTypes().all();
    _changed = true;
    _message.reset();
    refresh();
}

void RelationTypesEditor::resetToDefault()
{
    // The presets come first in their own order, then the user's other types in theirs. With
    // presets A and B, the list X, B becomes A, B, X, so no custom type is lost.
    QStringList restored = RelationTypeStore::defaults();
    for (const QString &name : std::as_const(_types))
        if (!RelationTypeStore::defaults().contains(name))
            restored.append(name);
    if (!store(restored))
        return;
    _types = _stores.relationTypes().all();
    _changed = true;
    _message = QStringLiteral("已恢复预设关系类型");
    refresh();
}

void RelationTypesEditor::refresh()
{
    using namespace theme;
    _messageLabel->setText(_message.value_or(QString()));
    _messageLabel->setVisible(_message.has_value());

    // takeAt() returns null once the layout is empty. A layout item does not own its widget, so
    // both are deleted, and at once: a row must not be in the middle of its own signal when this
    // runs.
    while (QLayoutItem *item = _listLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Counted once for all rows; usageText() would go through the people again for each name.
    const QHash<QString, int> usage = usageOf(_stores.persons().loadedPersons());
    for (const QString &name : std::as_const(_types)) {
        auto *row = new QWidget(_list);
        row->setObjectName(QStringLiteral("relationTypeRow"));
        row->setProperty("typeName", name);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, metrics::space4, 0, metrics::space4);
        line->setSpacing(metrics::space12);
        const QColor color = QColor::fromRgba(relationTypeColor(name, palette::primary.argb));
        line->addWidget(new IconView(relationTypeGlyph(name), metrics::iconSize, color, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *label = new QLabel(name, row);
        // Type names are typed by the user, and plain text keeps markup in them from being
        // rendered.
        label->setTextFormat(Qt::PlainText);
        label->setFont(theme::font(kSt.name));
        texts->addWidget(label);
        if (const int n = usage.value(name); n >= 1) {
            auto *count = new QLabel(QStringLiteral("%1 个联系人").arg(n), row);
            count->setTextFormat(Qt::PlainText);
            count->setFont(theme::font(kSt.usage));
            theme::setTextColor(count, kSt.usage.color);
            texts->addWidget(count);
        }
        line->addLayout(texts, 1);
        QToolButton *rename = smallButton(icons::Icon::Edit, QStringLiteral("重命名"), row);
        QToolButton *remove = smallButton(icons::Icon::Delete, QStringLiteral("删除"), row);
        line->addWidget(rename);
        line->addWidget(remove);
        // This click needs no deferral, because renameType() waits for its prompt before it
        // reaches a refresh().
        connect(rename, &QToolButton::clicked, this, [this, name] {
            startDetached([this, name] { return renameType(name); }, QStringLiteral("rename relation type"));
        });
        // Deferred: the row that asked goes with the rebuild.
        connect(remove, &QToolButton::clicked, this, [this, name] {
            QMetaObject::invokeMethod(
                this, [this, name] { deleteType(name); }, Qt::QueuedConnection);
        });
        _listLayout->addWidget(row);
    }
}
