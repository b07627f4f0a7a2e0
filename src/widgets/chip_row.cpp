/*
 * Lays out chips through a FlowLayout and keeps a parallel list of key and chip pairs for lookup,
 * selection and signals. Input chips forward their own signals under the key given to addChip(),
 * while setChoices() replaces the whole row with filter chips whose clicks update the selection.
 * Widgets added through addWidget() join the layout but not the list, so chips() and chip() don't
 * see them.
 */
#include "widgets/chip_row.h"

#include "widgets/flow_layout.h"

ChipRow::ChipRow(QWidget *parent, const theme::ChipRowStyle &st)
    : QWidget(parent), _flow(new FlowLayout(this, st.spacing, st.lineSpacing))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

InputChip *ChipRow::addChip(const QString &key, const QString &label, bool deletable, const theme::ChipStyle &style)
{
    auto *chip = new InputChip(label, InputChip::Kind::Input, this, style);
    chip->setDeletable(deletable);
    _flow->addWidget(chip);
    _chips.append({key, chip});
    connect(chip, &InputChip::deleteRequested, this, [this, key] { Q_EMIT deleteRequested(key); });
    connect(chip, &QAbstractButton::clicked, this, [this, key] { Q_EMIT chipClicked(key); });
    return chip;
}

void ChipRow::addWidget(QWidget *widget)
{
    widget->setParent(this);
    _flow->addWidget(widget);
    widget->show();
}

void ChipRow::clear()
{
    while (QLayoutItem *item = _flow->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater() acts when control returns to the event loop, so a chip can clear the
            // row from its own signal; hiding it takes it off the screen meanwhile.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    _chips.clear();
    updateGeometry();
}

QList<InputChip *> ChipRow::chips() const
{
    QList<InputChip *> list;
    for (const auto &entry : _chips)
        list << entry.second;
    return list;
}

InputChip *ChipRow::chip(const QString &key) const
{
    for (const auto &entry : _chips)
        if (entry.first == key)
            return entry.second;
    return nullptr;
}

void ChipRow::setChoices(const QList<Choice> &choices, const QStringList &selected, bool multiple)
{
    clear();
    _multiple = multiple;
    for (const Choice &choice : choices) {
        auto *chip = new InputChip(choice.label, InputChip::Kind::Filter, this);
        chip->setChecked(selected.contains(choice.value));
        _flow->addWidget(chip);
        _chips.append({choice.value, chip});
        connect(chip, &QAbstractButton::clicked, this, [this, chip, value = choice.value] {
            if (_multiple) {
                _selected = selectedValues();
            } else {
                // A tap on the selected choice keeps it selected.
                const bool same = _selected == QStringList{value};
                // The click has already toggled the tapped chip, so every check is set again;
                // otherwise a second tap would leave nothing selected.
                for (const auto &entry : _chips)
                    entry.second->setChecked(entry.second == chip);
                _selected = QStringList{value};
                if (same)
                    return;
            }
            Q_EMIT selectionChanged(_selected);
        });
    }
    // Read back from the chips, so values in `selected` that match no choice drop out.
    _selected = selectedValues();
    updateGeometry();
}

QStringList ChipRow::selectedValues() const
{
    QStringList values;
    for (const auto &entry : _chips)
        if (entry.second->kind() == InputChip::Kind::Filter && entry.second->isChecked())
            values << entry.first;
    return values;
}

QSize ChipRow::sizeHint() const
{
    // A width of 0 gives no line length to wrap at, so the flow's preferred width stands in.
    const int w = width() > 0 ? width() : _flow->sizeHint().width();
    return QSize(_flow->sizeHint().width(), _flow->heightForWidth(w));
}

QSize ChipRow::minimumSizeHint() const
{
    return _flow->minimumSize();
}
