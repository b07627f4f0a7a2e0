#pragma once

#include "widgets/type_field_style.h"
#include "widgets/type_option.h"

#include <QIcon>
#include <QList>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QToolButton;
class IconView;

// A labelled drop-down of options in an outlined frame, with an icon button
// beside it (the type editors open from there). It shows a value as selected
// only when an option carries exactly that value, else nothing and the hint.
class TypeField : public QWidget {
    Q_OBJECT
public:
    // No style record: the list's look is a sheet rule built from st::typeField.
    explicit TypeField(QWidget *parent = nullptr);

    void setOptions(const QList<TypeOption> &options);
    QList<TypeOption> options() const { return _options; }
    void setValue(const std::optional<QString> &value);
    // The value of the selected option; none while nothing is selected.
    std::optional<QString> value() const;

    void setLabel(const QString &label);
    void setIcon(const QIcon &icon);
    void setHint(const QString &hint);
    void setAction(const QIcon &icon, const QString &tooltip);

    QComboBox *comboBox() const { return _combo; }
    QToolButton *actionButton() const { return _action; }

Q_SIGNALS:
    // The user chose an option.
    void changed(const QString &value);
    void actionTriggered();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void selectValue();

    const theme::TypeFieldStyle &_st;
    QList<TypeOption> _options;
    std::optional<QString> _value;
    QWidget *_frame;
    IconView *_prefix;
    QLabel *_label;
    QComboBox *_combo;
    QToolButton *_action;
};
