#pragma once

#include "widgets/bottom_sheet.h"
#include "widgets/option_sheet_style.h"
#include "widgets/type_option.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>

#include <optional>

// One row of an option sheet: icon, label and a check when it is the current one.
class OptionRow : public QAbstractButton {
    Q_OBJECT
public:
    OptionRow(const TypeOption &option, bool selected, QWidget *parent = nullptr,
              const theme::OptionSheetStyle &st = st::optionSheet);

    const TypeOption &option() const { return _option; }
    bool isSelected() const { return _selected; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    const theme::OptionSheetStyle &_st;
    TypeOption _option;
    bool _selected;
    bool _hovered = false;
};

// A bottom sheet listing options in the given order; the option whose value is
// the current one carries a check. A tap closes it with that option's value.
class OptionSheet : public BottomSheet {
    Q_OBJECT
public:
    OptionSheet(QWidget *context, const QString &title, const QList<TypeOption> &options,
                const std::optional<QString> &current, const theme::OptionSheetStyle &st = st::optionSheet);

    QList<OptionRow *> rows() const { return _rows; }

    // The chosen value, or none when the sheet was dismissed.
    static QCoro::Task<std::optional<QString>> pick(QWidget *context, QString title, QList<TypeOption> options,
                                                    std::optional<QString> current);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<OptionRow *> _rows;
};
