/*
 * Edits a list of tags held in _tags, with the chips and the typing row drawn from it. User
 * actions and setTags() change _tags or _inputShown and then call refresh(), which brings the
 * widgets into line. Edits emit changed() after that, and so does opening the typing row, so the
 * signal does not prove that the tags differ.
 */
#include "widgets/tag_editor.h"

#include "widgets/chip_row.h"
#include "widgets/text_form_field.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TagEditor::TagEditor(QWidget *parent) : QWidget(parent)
{
    using namespace theme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics::space8);

    _add = new QPushButton(icons::icon(icons::Icon::Add, palette::primary), QStringLiteral("添加标签"), this);
    _add->setObjectName(QStringLiteral("addTagButton"));
    setButtonVariant(_add, ButtonVariant::Text);
    connect(_add, &QPushButton::clicked, this, &TagEditor::showInput);
    column->addWidget(_add, 0, Qt::AlignLeft);

    _chips = new ChipRow(this);
    _chips->setObjectName(QStringLiteral("tagChips"));
    // Deferred: the chip that asked goes with the rebuild.
    connect(_chips, &ChipRow::deleteRequested, this, [this](const QString &key) {
        QMetaObject::invokeMethod(
            this, [this, key] { removeTag(key); }, Qt::QueuedConnection);
    });
    column->addWidget(_chips);

    _inputRow = new QWidget(this);
    auto *row = new QHBoxLayout(_inputRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(metrics::space8);
    _input = new TextFormField(QStringLiteral("添加标签"), icons::Icon::Label, _inputRow);
    _input->setObjectName(QStringLiteral("newTagField"));
    _input->edit()->setPlaceholderText(QStringLiteral("如：重要客户、同学"));
    row->addWidget(_input, 1);
    _confirm = new QToolButton(_inputRow);
    _confirm->setObjectName(QStringLiteral("confirmTagButton"));
    _confirm->setIcon(icons::icon(icons::Icon::Check, palette::primary));
    _confirm->setIconSize(QSize(metrics::iconSize, metrics::iconSize));
    _confirm->setProperty("variant", QStringLiteral("icon"));
    _confirm->setFixedSize(metrics::iconButton, metrics::iconButton);
    _confirm->setToolTip(QStringLiteral("添加"));
    row->addWidget(_confirm, 0, Qt::AlignTop);
    column->addWidget(_inputRow);

    connect(_input, &TextFormField::submitted, this, [this] { addTag(_input->text()); });
    connect(_confirm, &QToolButton::clicked, this, [this] { addTag(_input->text()); });
    refresh();
}

void TagEditor::setTags(const QStringList &tags)
{
    // Taken as given: duplicates are not dropped, the typing row stays as it was, and changed() is
    // not emitted.
    _tags = tags;
    refresh();
}

void TagEditor::showInput()
{
    _inputShown = true;
    refresh();
    // Comes after refresh(), which makes the row visible; a hidden field could not take the focus
    // at once.
    _input->edit()->setFocus(Qt::OtherFocusReason);
    Q_EMIT changed();
}

void TagEditor::addTag(const QString &text)
{
    const QString tag = text.trimmed();
    if (tag.isEmpty())
        return;
    // The comparison is exact and minds case: " VIP " is trimmed and matches "VIP", while "vip"
    // becomes a second tag.
    if (!_tags.contains(tag))
        _tags.append(tag);
    _input->setText(QString());
    _inputShown = false;
    refresh();
    Q_EMIT changed();
}

void TagEditor::removeTag(const QString &tag)
{
    // Removal from a chip arrives queued, so the tag may be gone by then; in that case nothing is
    // emitted.
    if (!_tags.removeOne(tag))
        return;
    refresh();
    Q_EMIT changed();
}

void TagEditor::refresh()
{
    _chips->clear();
    // The tag serves as both key and label, so the key that comes back with a delete request is
    // the text removeTag() looks for.
    for (const QString &tag : std::as_const(_tags))
        _chips->addChip(tag, tag, true);
    _chips->setVisible(!_tags.isEmpty());
    _inputRow->setVisible(_inputShown);
}
