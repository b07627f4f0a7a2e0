#pragma once

#include "widgets/chip_style.h"
#include "widgets/input_chip.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class FlowLayout;

// Chips wrapped over lines. Either input chips, each standing for a key (a
// person id, a tag) and reporting its delete mark and clicks by that key, or a
// set of filter-chip choices with one or several selected.
class ChipRow : public QWidget {
    Q_OBJECT
public:
    struct Choice {
        QString value;
        QString label;
    };

    explicit ChipRow(QWidget *parent = nullptr, const theme::ChipRowStyle &st = st::chipRow);

    // Input chips. The chip belongs to the row.
    InputChip *addChip(const QString &key, const QString &label, bool deletable = true,
                       const theme::ChipStyle &style = st::chip);
    // Any other widget in the flow (an "add" chip, say).
    void addWidget(QWidget *widget);
    // Removes every chip and widget.
    void clear();
    QList<InputChip *> chips() const;
    InputChip *chip(const QString &key) const;

    // Filter-chip choices: with single selection a tap selects its chip (the
    // selected one stays selected); with multiple selection a tap toggles it.
    void setChoices(const QList<Choice> &choices, const QStringList &selected, bool multiple = false);
    QStringList selectedValues() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void deleteRequested(const QString &key);
    void chipClicked(const QString &key);
    // The user changed the selected choices.
    void selectionChanged(const QStringList &selected);

private:
    FlowLayout *_flow;
    QList<QPair<QString, InputChip *>> _chips;
    QStringList _selected;
    bool _multiple = false;
};
