/*
 * Edits a list of contact methods as rows of widgets. _contacts is the data and _rows mirrors it
 * index by index; rebuild() recreates the rows from the data whenever an entry is added, removed
 * or changes its kind, while typing updates the entry in place. User edits are written to
 * _contacts first and then announced with changed(). Because rebuild() deletes widgets at once,
 * handlers started by a row's own widgets queue it instead of calling it directly.
 */
#include "screens/people/contact_editor.h"

#include "widgets/field_combo_box.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *iconButton(const QIcon &icon, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(icon);
    button->setIconSize(QSize(theme::metrics::iconSize, theme::metrics::iconSize));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setProperty("variant", QStringLiteral("icon"));
    button->setFixedSize(theme::metrics::iconButton, theme::metrics::iconButton);
    return button;
}

}  // namespace

ContactEditor::ContactEditor(QWidget *parent) : QWidget(parent)
{
    using namespace theme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics::space8);

    _add = new QPushButton(icons::icon(icons::Icon::Add, palette::primary), QStringLiteral("添加联系方式"), this);
    _add->setObjectName(QStringLiteral("addContactButton"));
    setButtonVariant(_add, ButtonVariant::Text);
    connect(_add, &QPushButton::clicked, this, &ContactEditor::addContact);
    column->addWidget(_add, 0, Qt::AlignLeft);

    _empty = new QLabel(QStringLiteral("暂无联系方式，点击上方添加"), this);
    _empty->setTextFormat(Qt::PlainText);
    _empty->setObjectName(QStringLiteral("noContactsLabel"));
    theme::setTextColor(_empty, palette::textSecondary.color());
    column->addWidget(_empty);

    _rowsLayout = new QVBoxLayout;
    _rowsLayout->setContentsMargins(0, 0, 0, 0);
    _rowsLayout->setSpacing(metrics::space8);
    column->addLayout(_rowsLayout);
    rebuild();
}

// Replaces the data without emitting changed(), so filling the editor from code is not reported as
// an edit.
void ContactEditor::setContacts(const QList<ContactEntry> &contacts)
{
    _contacts = contacts;
    rebuild();
}

void ContactEditor::addContact()
{
    _contacts.append({QStringLiteral("phone"), QString()});
    rebuild();
    Q_EMIT changed();
}

// An index out of range is ignored and emits nothing. The rebuild deletes the row's widgets
// immediately, so a row's own button must reach this through a queued call.
void ContactEditor::removeContact(int index)
{
    if (index < 0 || index >= _contacts.size())
        return;
    _contacts.removeAt(index);
    rebuild();
    Q_EMIT changed();
}

void ContactEditor::rebuild()
{
    // Deleting the container also deletes the menu, field and buttons inside it and takes it out
    // of the layout. The pointers left in _rows are dead from here until the list is cleared.
    for (const Row &row : std::as_const(_rows))
        delete row.widget;
    _rows.clear();
    for (int i = 0; i < _contacts.size(); ++i) {
        // The row has to be in _rows before refreshCall(), which looks up its button there by
        // index.
        _rows.append(makeRow(i));
        _rowsLayout->addWidget(_rows.last().widget);
        refreshCall(i);
    }
    _empty->setVisible(_contacts.isEmpty());
}

// Builds the widgets for _contacts[index] but does not add them to _rows or the layout; rebuild()
// does both. The call button's visibility is also left to refreshCall().
ContactEditor::Row ContactEditor::makeRow(int index)
{
    using namespace theme;
    const ContactEntry &entry = _contacts.at(index);
    Row row{};
    row.widget = new QWidget(this);
    auto *line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(metrics::space8);

    row.kind = new FieldComboBox(row.widget);
    row.kind->setAccessibleName(QStringLiteral("联系方式类型"));
    for (const ContactKind &kind : contactKinds())
        row.kind->addItem(kind.label, kind.type);
    // A kind the menu does not offer shows as the first one, and stays until picked.
    const int shown = row.kind->findData(entry.type);
    // Selecting an index from code does not emit activated, the signal _connectRow() listens to,
    // so an unlisted type stays untouched in _contacts.
    row.kind->setCurrentIndex(shown >= 0 ? shown : 0);
    line->addWidget(row.kind);

    row.value = new QLineEdit(entry.value, row.widget);
    row.value->setPlaceholderText(contactTypeHint(entry.type));
    row.value->setAccessibleName(contactTypeHint(entry.type));
    const std::optional<ContactKind> kind = contactKind(entry.type);
    // A type that contactKind() does not know gets no keyboard hints.
    row.value->setInputMethodHints(kind ? kind->keyboard : Qt::ImhNone);
    line->addWidget(row.value, 1);

    row.call = iconButton(icons::icon(icons::Icon::Phone, palette::primary), QStringLiteral("拨打"), row.widget);
    line->addWidget(row.call);
    row.remove = iconButton(icons::icon(icons::Icon::Close, palette::error), QStringLiteral("删除"), row.widget);
    line->addWidget(row.remove);

    _connectRow(row);
    return row;
}

// The row's edits go to its contact, found by the row's place when they come.
void ContactEditor::_connectRow(const Row &row)
{
    QWidget *self = row.widget;
    // The row is recognised by its container widget, not by a number fixed at creation. A result
    // of -1 means _rows no longer holds it, and the handlers then do nothing.
    const auto indexOf = [this, self] {
        for (int i = 0; i < _rows.size(); ++i)
            if (_rows.at(i).widget == self)
                return i;
        return -1;
    };
    // activated: picking the kind that is already shown still sets it.
    connect(row.kind, &QComboBox::activated, this, [this, indexOf](int item) {
        const int i = indexOf();
        if (i < 0)
            return;
        // Only the type changes; the typed value is carried over. The rebuild that follows brings
        // the placeholder, keyboard hints and call button in line with the new type.
        _contacts[i] = {_rows.at(i).kind->itemData(item).toString(), _contacts.at(i).value};
        // Deferred: the menu that reported the pick goes with the old row.
        QMetaObject::invokeMethod(
            this,
            [this] {
            rebuild();
            Q_EMIT changed();
            },
            Qt::QueuedConnection);
    });
    // Typing keeps the row (and its focus); only the call button follows.
    connect(row.value, &QLineEdit::textEdited, this, [this, indexOf](const QString &text) {
        const int i = indexOf();
        if (i < 0)
            return;
        // The entry is updated before refreshCall(), which reads the value back from _contacts.
        _contacts[i].value = text;
        refreshCall(i);
        Q_EMIT changed();
    });
    connect(row.call, &QToolButton::clicked, this, [this, indexOf] {
        const int i = indexOf();
        if (i >= 0)
            Q_EMIT dialRequested(_contacts.at(i).value);
    });
    connect(row.remove, &QToolButton::clicked, this, [this, indexOf] {
        const int i = indexOf();
        // Queued because removeContact() deletes the button whose click is still being handled
        // here.
        if (i >= 0)
            QMetaObject::invokeMethod(
                this, [this, i] { removeContact(i); }, Qt::QueuedConnection);
    });
}

void ContactEditor::refreshCall(int index)
{
    const ContactEntry &entry = _contacts.at(index);
    const std::optional<ContactKind> kind = contactKind(entry.type);
    // The button needs a known, callable kind and a value that is not blank: a phone row holding
    // only spaces shows none, and it appears with the first other character typed.
    _rows.at(index).call->setVisible(kind && kind->callable && !entry.value.trimmed().isEmpty());
}
